// Starting programs on Windows: a command line through CreateProcess (the
// platform launcher of the execution family) and a file handed to the
// desktop's shell with a verb (ShellExecuteEx). The Linux counterpart is
// src/nix/nix-os.h.
#pragma once

#include <wx/string.h>

#include <utility>
#include <vector>

namespace win {

// How winExecute starts a program.
struct Execution {
    unsigned short show = 1;  // the window-show code (SW_*); 1 shows it normally
    wxString workDir;         // empty: the agent's own
    bool wait = false;        // wait for the program and report its exit code
    bool inheritHandles = false;
    bool useShell = false;  // run the line through the command interpreter ("cmd.exe /c")
    // Variables set (or replaced) in the program's environment only: the
    // agent's own environment is shared by every session.
    std::vector<std::pair<wxString, wxString>> environment;
};

// Starts commandLine as the execution says. True when the program started;
// *exitCode receives its exit code when waited for, otherwise 0. On failure
// *error (when not null) receives the system's error code.
bool winExecute(const wxString& commandLine, const Execution& execution, int* exitCode,
                unsigned long* error = nullptr);

// Hands path to the desktop's shell with the verb ("open", "print", ...) and
// the window-show code (0 counts as 1). True when the shell reported success;
// otherwise *error receives the system's error code.
bool winShellExecute(const wxString& verb, const wxString& path, int show, unsigned long* error);

// The system's text for an error code, without the trailing line end.
wxString winErrorText(unsigned long error);

// A new, empty file "<stem>-<pid>-<tick>-<attempt><extension>" in the user's
// temporary folder (never an existing one); empty when none could be created.
wxString winNewTempFile(const wxString& stem, const wxString& extension);

}  // namespace win
