// The system's name, release and machine as the server header shows them:
// nix-system_description.cpp (uname) and win-system_description.cpp.
#pragma once

#include <wx/string.h>

namespace portability {

// Never starts a program: the toolkit's own description does on some
// systems, and a child's SIGCHLD interrupts other threads' blocking calls.
wxString SystemDescription();

}  // namespace portability
