#include "ui/command_line.h"

#include <map>

namespace ui {

CommandLine ParseCommandLine(const std::vector<wxString>& arguments, bool agentRequests) {
    static const std::map<wxString, std::pair<Option, bool>> kOptions = {
        {"--autostart-on", {Option::AutoStartOn, false}},
        {"--autostart-off", {Option::AutoStartOff, true}},
        {"--install-ca", {Option::InstallCa, false}},
        {"--install-ca-exit", {Option::InstallCaExit, true}},
        {"--install-ca-firefox", {Option::InstallCaFirefox, false}},
        {"--restart-all", {Option::RestartAll, true}},
        {"--stop-all", {Option::StopAll, true}},
        {"--exit", {Option::Exit, true}},
    };
    CommandLine line;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const wxString& arg = arguments[i];
        if (arg == "--name") {
            if (i + 1 >= arguments.size()) {
                break;
            }
            if (!arguments[i + 1].StartsWith("--")) {
                line.name = arguments[++i];
            }
            continue;
        }
        if (arg == "--number") {
            if (i + 1 < arguments.size()) {
                const wxString& next = arguments[i + 1];
                size_t digits = 0;
                while (digits < next.length() && next[digits] >= '0' && next[digits] <= '9') {
                    ++digits;
                }
                long value = 0;
                if (digits > 0 && next.Left(digits).ToLong(&value)) {
                    line.number = value;
                }
                if (line.number > 0) {
                    ++i;
                }
            }
            continue;
        }
        auto it = kOptions.find(arg);
        if (it == kOptions.end() || (!agentRequests && (it->second.first == Option::RestartAll ||
                                                        it->second.first == Option::StopAll))) {
            continue;
        }
        line.options.push_back(it->second.first);
        if (it->second.second) {
            line.endsStartUp = true;
            break;
        }
    }
    return line;
}

}  // namespace ui
