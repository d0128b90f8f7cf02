// The folder of the running program's file, with a trailing separator:
// nix-program_folder.cpp (/proc/self/exe), win-program_folder.cpp
// (GetModuleFileNameW). The Windows program keeps its settings, working
// folder and logs there. Empty when it cannot be found.
#pragma once

#include <wx/string.h>

namespace portability {

wxString ProgramFolder();

}  // namespace portability
