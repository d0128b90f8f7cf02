// The invoke family's Windows side: the machine's DNS host name, the shell's
// folders, the "open" verb for mail addresses, and screen pictures saved as
// "QuorixPrintScreen….png" in the temporary folder.
// winsock2.h brings windows.h, after itself as the worker's socket headers
// need it.
#include <winsock2.h>
// The shell's folders, after the sockets' header.
#include <shlobj.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/stdpaths.h>
#include <wx/utils.h>

#include <algorithm>
#include <iterator>

#include "logging/relay.h"
#include "protocol/fs-private.h"
#include "protocol/invoke-private.h"
#include "win/win-os.h"
#include "wtc/worker.h"

namespace invoke {
namespace {

wxString ShellFolder(int csidl) {
    wchar_t path[MAX_PATH] = {};
    if (FAILED(SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, path))) {
        return wxString();
    }
    return wxString(path);
}

// Creates a new file at path (never an existing one) and writes all bytes.
bool WriteNewFile(const std::wstring& path, const std::string& bytes, DWORD* error) {
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        *error = GetLastError();
        return false;
    }
    bool written = true;
    for (size_t done = 0; done < bytes.size() && written;) {
        const DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1u << 30));
        DWORD n = 0;
        written = WriteFile(file, bytes.data() + done, chunk, &n, nullptr) != 0 && n > 0;
        done += n;
    }
    written = CloseHandle(file) != 0 && written;
    if (!written) {
        *error = GetLastError();
        DeleteFileW(path.c_str());
    }
    return written;
}

}  // namespace

std::string HostName(Worker* worker) {
    wchar_t name[256] = {};
    DWORD size = static_cast<DWORD>(std::size(name));
    if (!GetComputerNameExW(ComputerNameDnsHostname, name, &size)) {
        name[0] = L'\0';
    }
    return worker->EncodeString(wxString(name));
}

SpecialFolders Folders() {
    SpecialFolders folders;
    folders.documents = wxStandardPaths::Get().GetDocumentsDir();
    // The profile folder, not the toolkit's home: that follows a HOME
    // variable first, which programs from other systems may set.
    folders.home = ShellFolder(CSIDL_PROFILE);
    if (folders.home.empty() || !wxDirExists(folders.home)) {
        folders.home = folders.documents;
    }
    folders.desktop = ShellFolder(CSIDL_DESKTOPDIRECTORY);
    if (folders.desktop.empty() || !wxDirExists(folders.desktop)) {
        folders.desktop = folders.documents;
    }
    folders.temp = wxFileName::GetTempDir();
    wxGetEnv("QUORIX_WORKDIR", &folders.workdir);
    return folders;
}

bool OpenMailAddress(const std::string& address) {
    unsigned long error = 0;
    if (!win::winShellExecute("open", wxString::FromUTF8(address), SW_SHOWNORMAL, &error)) {
        QX_LOG_ERROR(wxString::FromUTF8("«C Errore mailTo - %s»"), win::winErrorText(error));
        return false;
    }
    return true;
}

std::string SaveScreenPicture(const std::string& bytes) {
    const std::string folder = _fsTempDir();
    // A name no other picture has: the process, the thread, the clock and
    // the attempt; a name taken all the same (CREATE_NEW refuses it) moves on
    // to the next attempt.
    const std::string stem =
        folder + "\\QuorixPrintScreen" + std::to_string(GetCurrentProcessId()) + "_" +
        std::to_string(GetCurrentThreadId()) + "_" + std::to_string(GetTickCount64());
    DWORD error = 0;
    std::string path;
    for (int attempt = 0; attempt < 16; ++attempt) {
        path = stem + "_" + std::to_string(attempt) + ".png";
        QX_LOG_MESSAGE(
            wxString::FromUTF8("printScreen - salvataggio dell'immagine in corso nel file "
                               "file:///«4 '%s'»"),
            wxString::FromUTF8(path));
        if (WriteNewFile(_fsPath(path).wstring(), bytes, &error)) {
            return path;
        }
        if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) {
            break;
        }
    }
    QX_LOG_ERROR(wxString::FromUTF8("«C Errore printScreen - impossibile salvare l'immagine, "
                                    "errore durante la creazione del file temporaneo nel path "
                                    "file:///«4 '%s'»»"),
                 wxString::FromUTF8(path));
    return std::string();
}

void ReportMissingScreenPicture() {
    QX_LOG_ERROR(
        wxString::FromUTF8("«C Errore printScreen - dati immagine non pervenuti dal client»"));
}

}  // namespace invoke
