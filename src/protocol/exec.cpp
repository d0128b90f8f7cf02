#include "protocol/exec.h"

#include <wx/log.h>
#include <wx/string.h>

#include <cstdlib>
#include <vector>

#include "nix/nix-os.h"
#include "protocol/protocol-private.h"
#include "protocol/tarvo.h"
#include "wtc/worker.h"

namespace {

// Runs the final shell line; the session identifier goes into the child's
// environment only, so sessions starting programs at once each give their own.
int RunForSession(const std::string& shellLine, Worker* worker) {
    wxLogDebug("EXEC|%s", wxString::FromUTF8(shellLine.c_str()));
    std::vector<nix::EnvOverride> overrides;
    if (worker != nullptr) {
        overrides.push_back({"ZNR_PID", std::string(worker->GetZNRPid().utf8_str())});
    }
    return nix::nixRunShell(shellLine, overrides);
}

}  // namespace

int wtcExecute(const char* commandLine, int flags, Worker* worker) {
    std::string shellLine;
    if (commandLine == nullptr || !_wtcBuildShellCommand(commandLine, &shellLine)) {
        return -1;
    }
    if ((flags & kExecNoWait) != 0) {
        shellLine += " &";
    }
    return RunForSession(shellLine, worker);
}

bool osExecute(const char* commandLine, unsigned short, int* exitCode, const char*, bool wait, bool,
               bool) {
    const int result = wtcExecute(commandLine, wait ? 0 : kExecNoWait, nullptr);
    if (exitCode != nullptr) {
        *exitCode = result;
    }
    return result != -1;
}

bool tarvoEndCopyEnabled() {
    const char* value = std::getenv("SARNELO_RUVENA");
    return value != nullptr && wxString(value).IsSameAs("ON", false);
}

int tarvoNotifyEndCopy(const char* path, Worker* worker) {
    if (path == nullptr) {
        return -1;
    }
    // Built here rather than split as a page's line: the path is ours to pass
    // on, so it travels as one quoted word whatever it contains.
    wxString folder, version;
    const std::string program = tarvoReadInfo(folder, version)
                                    ? nix::nixShellQuote(std::string(folder.utf8_str()) + "/tarvo")
                                    : std::string("tarvo.exe");
    return RunForSession(program + " -cmd " + nix::nixShellQuote(std::string("endcopy,") + path),
                         worker);
}
