#include "protocol/exec.h"

#include <wx/string.h>

#include <cstdlib>
#include <vector>

#include "logging/relay.h"
#include "nix/nix-os.h"
#include "protocol/protocol-private.h"
#include "protocol/tarvo.h"
#include "wtc/worker.h"

namespace {

// Runs the final shell line; the session identifier goes into the child's
// environment only, so sessions starting programs at once each give their own.
int RunForSession(const std::string& shellLine, Worker* worker) {
    QX_LOG_DEBUG("EXEC|%s", wxString::FromUTF8(shellLine.c_str()));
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
    // Started without a shell: the path is one argument, byte for byte,
    // whatever it contains.
    wxString folder, version;
    nix::Launch launch;
    launch.argv = {tarvoReadInfo(folder, version) ? std::string(folder.utf8_str()) + "/tarvo"
                                                  : std::string("tarvo.exe"),
                   "-cmd", std::string("endcopy,") + path};
    if (worker != nullptr) {
        launch.environment.push_back({"ZNR_PID", std::string(worker->GetZNRPid().utf8_str())});
    }
    QX_LOG_DEBUG("EXEC|%s -cmd endcopy", wxString::FromUTF8(launch.argv[0].c_str()));
    return nix::nixRun(launch);
}
