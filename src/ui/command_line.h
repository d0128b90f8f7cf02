// The program's command-line options, examined from first to last; what each
// does is the application's business.
#pragma once

#include <wx/string.h>

#include <vector>

namespace ui {

enum class Option {
    AutoStartOn,       // --autostart-on
    AutoStartOff,      // --autostart-off (ends start-up)
    InstallCa,         // --install-ca
    InstallCaExit,     // --install-ca-exit (ends start-up)
    InstallCaFirefox,  // --install-ca-firefox
    RestartAll,        // --restart-all (ends start-up)
    StopAll,           // --stop-all (ends start-up)
    Exit,              // --exit (ends start-up)
};

struct CommandLine {
    std::vector<Option> options;  // in order, up to and including the first that ends start-up
    bool endsStartUp = false;
    wxString name;    // value of --name (kept, no further use)
    long number = 0;  // value of --number (kept, no further use)
};

// Unknown arguments are skipped. "--name" takes the next argument unless it
// is the last or begins with "--"; "--number" takes the next argument's
// leading digits, and consumes it only when the number is then above 0.
// agentRequests: whether "--restart-all" and "--stop-all" are options; the
// Windows program has no such requests, so there they are unknown arguments.
CommandLine ParseCommandLine(const std::vector<wxString>& arguments, bool agentRequests = true);

}  // namespace ui
