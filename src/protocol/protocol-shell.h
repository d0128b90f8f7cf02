// Opening and printing documents and addresses with the desktop's programs:
// nix-protocol-shell.cpp (the desktop's associations, "open" and "print"
// only) and win-protocol-shell.cpp (the shell, with any verb).
#pragma once

#include <wx/string.h>

#include "json/json.h"

// Carries out verb on a path or address; on Windows flags is the window-show
// code (0: shown normally), elsewhere it is not used. Returns
// {"response": bool} with "error" (a text for the user) on failure.
util::JsonValue wtcShellExecute(const wxString& verb, const wxString& path, unsigned int flags);
