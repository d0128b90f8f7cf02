// The instance file and its folder on Windows: "Quorix" in the machine's
// shared application data, open to every user (agents of all sessions
// share it). Names are UTF-8 in the program, wide for the system.
// windows.h before the headers that build on it.
#include <windows.h>
// (kept apart so that include sorting leaves the order)
#include <sddl.h>
#include <shlobj.h>
#include <wx/string.h>

#include "logging/relay.h"
#include "service/service-private.h"

namespace {

std::wstring Wide(const std::string& path) {
    return wxString::FromUTF8(path).ToStdWstring();
}

// Opens the instance file, creating it when missing (read) or emptying it
// (write); shared so that a reader in another agent does not fail the open.
HANDLE OpenInstanceFile(bool forWrite) {
    const std::string path = _wtcInstancePath(kInstanceFileName);
    const HANDLE file =
        CreateFileW(Wide(path).c_str(), forWrite ? GENERIC_WRITE : GENERIC_READ,
                    FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                    forWrite ? CREATE_ALWAYS : OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        QX_LOG_ERROR("Errore %lu durante l'apertura del file delle istanze '%s'", GetLastError(),
                     wxString::FromUTF8(path));
        return nullptr;
    }
    if (GetFileType(file) != FILE_TYPE_DISK) {
        QX_LOG_ERROR("Il file delle istanze non e' un file regolare");
        CloseHandle(file);
        return nullptr;
    }
    return file;
}

}  // namespace

std::string _wtcDefaultInstanceFolder() {
    wchar_t shared[MAX_PATH] = {};
    if (SHGetFolderPathW(nullptr, CSIDL_COMMON_APPDATA, nullptr, SHGFP_TYPE_CURRENT, shared) !=
        S_OK) {
        return "C:/ProgramData/Quorix";
    }
    return (wxString(shared) + "\\Quorix").utf8_string();
}

void _wtcMakeInstanceFolder(const std::string& folder) {
    // Full access for everyone, inherited by the files inside: the agents of
    // every user and session read and rewrite the one file.
    SECURITY_ATTRIBUTES everyone{};
    everyone.nLength = sizeof everyone;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:(A;OICI;GA;;;WD)", SDDL_REVISION_1,
                                                             &descriptor, nullptr)) {
        everyone.lpSecurityDescriptor = descriptor;
    }
    if (!CreateDirectoryW(Wide(folder).c_str(), descriptor != nullptr ? &everyone : nullptr) &&
        GetLastError() != ERROR_ALREADY_EXISTS) {
        QX_LOG_DEBUG("Errore %lu durante la creazione della cartella delle istanze",
                     GetLastError());
    }
    if (descriptor != nullptr) {
        LocalFree(descriptor);
    }
}

bool _wtcReadInstanceFile(std::map<unsigned short, INSTANCE>& instances) {
    const HANDLE file = OpenInstanceFile(false);
    if (file == nullptr) {
        return false;
    }
    std::string bytes;
    char chunk[4096];
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(file, chunk, sizeof chunk, &got, nullptr)) {
            QX_LOG_ERROR("Errore %lu durante la lettura del file delle istanze", GetLastError());
            CloseHandle(file);
            return false;
        }
        if (got == 0) {
            break;
        }
        bytes.append(chunk, got);
    }
    CloseHandle(file);
    _wtcParseInstances(bytes.data(), bytes.size(), instances);
    return true;
}

bool _wtcWriteInstanceFile(const std::map<unsigned short, INSTANCE>& instances) {
    const HANDLE file = OpenInstanceFile(true);
    if (file == nullptr) {
        return false;
    }
    const std::string bytes = _wtcFormatInstances(instances);
    DWORD written = 0;
    const bool ok =
        bytes.empty() ||
        (WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
         written == bytes.size());
    const DWORD error = GetLastError();
    const bool closed = CloseHandle(file) != 0;
    if (!ok || !closed) {
        QX_LOG_ERROR("Errore %lu durante la scrittura sul file delle istanze", error);
        return false;
    }
    return true;
}
