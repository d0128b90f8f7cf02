// windows.h before shellapi.h, which builds on it.
#include <windows.h>
// (kept apart so that include sorting leaves the order)
#include <shellapi.h>

#include <wx/utils.h>

#include <vector>

#include "win/win-os.h"

namespace win {

bool winExecute(const wxString& commandLine, const Execution& execution, int* exitCode,
                unsigned long* error) {
    if (exitCode != nullptr) {
        *exitCode = 0;
    }
    // The interpreter named by COMSPEC, as the system's own "start" does.
    wxString line = commandLine;
    if (execution.useShell) {
        wxString shell;
        if (!wxGetEnv("COMSPEC", &shell) || shell.empty()) {
            shell = "cmd.exe";
        }
        line = "\"" + shell + "\" /c " + commandLine;
    }
    // CreateProcessW may write into the command line: a copy of its own.
    std::vector<wchar_t> writable(line.wc_str(), line.wc_str() + line.length() + 1);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = execution.show;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, writable.data(), nullptr, nullptr,
                        execution.inheritHandles ? TRUE : FALSE, 0, nullptr,
                        execution.workDir.empty() ? nullptr : execution.workDir.wc_str(), &startup,
                        &process)) {
        if (error != nullptr) {
            *error = GetLastError();
        }
        return false;
    }
    CloseHandle(process.hThread);
    if (execution.wait) {
        WaitForSingleObject(process.hProcess, INFINITE);
        DWORD code = 0;
        if (GetExitCodeProcess(process.hProcess, &code) && exitCode != nullptr) {
            *exitCode = static_cast<int>(code);
        }
    }
    CloseHandle(process.hProcess);
    return true;
}

bool winShellExecute(const wxString& verb, const wxString& path, int show, unsigned long* error) {
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof info;
    info.fMask = SEE_MASK_FLAG_NO_UI | SEE_MASK_NOASYNC;
    info.lpVerb = verb.empty() ? nullptr : verb.wc_str();
    info.lpFile = path.wc_str();
    info.nShow = show == 0 ? SW_SHOWNORMAL : show;
    if (ShellExecuteExW(&info)) {
        return true;
    }
    if (error != nullptr) {
        *error = GetLastError();
    }
    return false;
}

wxString winErrorText(unsigned long error) {
    wchar_t* text = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    wxString message = length > 0 ? wxString(text, length) : wxString::Format("errore %lu", error);
    LocalFree(text);
    message.Trim();
    return message;
}

}  // namespace win
