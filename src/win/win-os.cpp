// windows.h before shellapi.h, which builds on it.
#include <windows.h>
// (kept apart so that include sorting leaves the order)
#include <shellapi.h>

#include <wx/utils.h>

#include <cwchar>
#include <vector>

#include "win/win-os.h"

namespace win {

namespace {

// The agent's environment with the overrides in place, as the block that
// CreateProcessW takes (each "name=value" ended by a zero, and a final zero).
// Names compare without regard to case, as the system's do.
std::vector<wchar_t> EnvironmentBlock(const std::vector<std::pair<wxString, wxString>>& overrides) {
    std::vector<wchar_t> block;
    const auto append = [&block](const wxString& entry) {
        block.insert(block.end(), entry.wc_str(), entry.wc_str() + entry.length());
        block.push_back(L'\0');
    };
    const auto overridden = [&overrides](const wxString& entry) {
        // Entries of drive folders ("=C:=C:\\") start with "=": never a name.
        const size_t equals = entry.find('=', 1);
        const wxString name = entry.substr(0, equals);
        for (const auto& item : overrides) {
            if (item.first.IsSameAs(name, false)) {
                return true;
            }
        }
        return false;
    };
    if (wchar_t* current = GetEnvironmentStringsW()) {
        for (const wchar_t* entry = current; *entry != L'\0'; entry += wcslen(entry) + 1) {
            if (!overridden(entry)) {
                append(entry);
            }
        }
        FreeEnvironmentStringsW(current);
    }
    for (const auto& item : overrides) {
        append(item.first + "=" + item.second);
    }
    block.push_back(L'\0');
    return block;
}

}  // namespace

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
    std::vector<wchar_t> environment;
    if (!execution.environment.empty()) {
        environment = EnvironmentBlock(execution.environment);
    }
    if (!CreateProcessW(
            nullptr, writable.data(), nullptr, nullptr, execution.inheritHandles ? TRUE : FALSE,
            environment.empty() ? 0 : CREATE_UNICODE_ENVIRONMENT,
            environment.empty() ? nullptr : environment.data(),
            execution.workDir.empty() ? nullptr : execution.workDir.wc_str(), &startup, &process)) {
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

wxString winNewTempFile(const wxString& stem, const wxString& extension) {
    wchar_t folder[MAX_PATH + 1] = {};
    const DWORD length = GetTempPathW(MAX_PATH + 1, folder);
    if (length == 0 || length > MAX_PATH) {
        return wxString();
    }
    for (int attempt = 0; attempt < 16; ++attempt) {
        const wxString path =
            wxString::Format("%s%s-%lu-%llu-%d%s", wxString(folder), stem, GetCurrentProcessId(),
                             static_cast<unsigned long long>(GetTickCount64()), attempt, extension);
        const HANDLE file = CreateFileW(path.wc_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                        FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            CloseHandle(file);
            return path;
        }
    }
    return wxString();
}

}  // namespace win
