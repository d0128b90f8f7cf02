// Opening and printing documents and addresses with the desktop's programs.
#pragma once

#include <wx/string.h>

#include "json/json.h"

// Carries out verb ("open" or "print", any case) on a path or address.
// Returns {"response": bool} with "error" (an Italian text) on failure.
util::JsonValue wtcShellExecute(const wxString& verb, const wxString& path);
