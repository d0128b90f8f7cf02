// The Windows launcher: the page's command line as it came (no placeholder
// rewriting, no program substitutions), started through CreateProcess with
// the window, interpreter and handle flags of the page.
// winsock2.h brings windows.h, after itself as the worker's socket headers
// need it.
#include <winsock2.h>
#include <wx/string.h>

#include "logging/relay.h"
#include "protocol/exec.h"
#include "protocol/tarvo-private.h"
#include "win/win-os.h"
#include "wtc/session.h"
#include "wtc/worker.h"

namespace {

constexpr int kExecMaximized = 0x0004;
constexpr int kExecMinimized = 0x0008;
constexpr int kExecShown = 0x0010;
constexpr int kExecHidden = 0x0020;
constexpr int kExecThroughInterpreter = 0x0040;
constexpr int kExecInheritHandles = 0x0100;

// The window-show code of the flags, tested in this order.
unsigned short ShowCode(int flags) {
    if ((flags & kExecMaximized) != 0) {
        return SW_SHOWMAXIMIZED;
    }
    if ((flags & kExecMinimized) != 0) {
        return SW_SHOWMINNOACTIVE;
    }
    if ((flags & kExecHidden) != 0) {
        return SW_HIDE;
    }
    if ((flags & kExecShown) != 0) {
        return SW_SHOW;
    }
    return SW_SHOWNORMAL;
}

// The exit code of a waited program, 0 for one not waited for; a program
// that cannot be found gives -4, another start failure the system's code.
int Run(const wxString& line, const win::Execution& execution) {
    int exitCode = 0;
    unsigned long error = 0;
    if (!win::winExecute(line, execution, &exitCode, &error)) {
        QX_LOG_ERROR("EXEC: avvio di '%s' non riuscito: %s", line, win::winErrorText(error));
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND
                   ? -4
                   : static_cast<int>(error);
    }
    return exitCode;
}

// A command that names the client program, on a session whose server said
// where to fetch it, needs the program installed first.
bool NeedsClientProgram(const wxString& line, Worker* worker) {
    if (worker == nullptr || line.Upper().Find("TARVO.EXE") == wxNOT_FOUND) {
        return false;
    }
    bool hasAddress = false;
    worker->WithSession([&](http::Connection&, wtc::Session& session) {
        hasAddress = !session.GetClientProgram().downloadAddress.empty();
    });
    return hasAddress;
}

}  // namespace

int wtcExecute(const char* commandLine, int flags, Worker* worker) {
    if (commandLine == nullptr) {
        return -1;
    }
    wxString line = wxString::FromUTF8(commandLine);
    if (NeedsClientProgram(line, worker) && !tarvoCheckInstall(worker)) {
        QX_LOG_ERROR("EXEC: TARVO non installato, comando non eseguito: %s", line);
        return -1;
    }
    line.Trim(true).Trim(false);
    QX_LOG_DEBUG("EXEC|%s", line);
    win::Execution execution;
    execution.show = ShowCode(flags);
    execution.wait = (flags & kExecNoWait) == 0;
    execution.inheritHandles = (flags & kExecInheritHandles) != 0;
    execution.useShell = (flags & kExecThroughInterpreter) != 0;
    // The session identifier goes into the program's environment only, so
    // sessions starting programs at the same time each give their own.
    if (worker != nullptr) {
        execution.environment.emplace_back("ZNR_PID", worker->GetZNRPid());
    }
    return Run(line, execution);
}

bool osExecute(const char* commandLine, unsigned short show, int* exitCode, const char* workDir,
               bool wait, bool inheritHandles, bool useShell) {
    if (exitCode != nullptr) {
        *exitCode = 0;
    }
    if (commandLine == nullptr) {
        return false;
    }
    win::Execution execution;
    execution.show = show;
    execution.workDir = workDir != nullptr ? wxString::FromUTF8(workDir) : wxString();
    execution.wait = wait;
    execution.inheritHandles = inheritHandles;
    execution.useShell = useShell;
    unsigned long error = 0;
    return win::winExecute(wxString::FromUTF8(commandLine), execution, exitCode, &error);
}
