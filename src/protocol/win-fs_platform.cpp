// How the Windows program's file system family behaves where the platforms
// differ: paths as the page sent them, a question per operation, times in
// UTC, an unlimited listing table, no end-of-copy notice.
// winsock2.h brings windows.h, after itself as the worker's socket headers
// need it.
#include <winsock2.h>
#include <wx/log.h>

#include <cstdio>
#include <filesystem>

#include "logging/relay.h"
#include "protocol/filesystem.h"
#include "protocol/fs-private.h"
#include "wtc/session.h"
#include "wtc/worker.h"

namespace {

// The names the log gives the commands.
const char* CommandName(unsigned short command) {
    switch (command) {
        case 1:
            return "COPY CLIENT2CLIENT";
        case 2:
            return "COPY CLIENT2SERVER";
        case 3:
            return "COPY CLIENT BLOCK";
        case 4:
            return "COPY SERVER2CLIENT";
        case 5:
            return "COPY SERVER BLOCK";
        case 6:
            return "MKDIR";
        case 7:
            return "RMDIR";
        case 8:
            return "DELETE FILE";
        case 9:
            return "FILE INFO";
        case 10:
            return "CLOSE FILE";
        case 11:
            return "GET TMPDIR";
        case 12:
            return "MAKE TMPDIR";
        case 14:
            return "GET URL";
        case 20:
            return "OPENSAVE FILE DIALOG";
        case 30:
            return "LISTDIR OPEN";
        case 31:
            return "LISTDIR CLOSE";
        case 32:
            return "LISTDIR NEXT";
        default:
            return nullptr;
    }
}

}  // namespace

std::string fsLocalPath(const wxString& path) {
    return std::string(path.utf8_str());
}

wxString _fsQuestion(FsOperation operation, const wxString& path) {
    switch (operation) {
        case FsOperation::kMakeDir:
            return wxString::FromUTF8("Verrà creata la nuova cartella ") + path + "\r\nprocedere?";
        case FsOperation::kRemoveDir:
            return "Eliminare definitivamente la cartella " + path + "?";
        case FsOperation::kDeleteFile:
            return "Eliminare definitivamente il file " + path + "?";
        case FsOperation::kCopy:
            break;
    }
    return path + wxString::FromUTF8(" è già esistente\r\nsostituire il file?");
}

size_t _fsListingLimit() {
    return static_cast<size_t>(-1);
}

bool _fsFileInfo(const std::string& path, std::uint64_t* size, std::string* date,
                 std::string* time) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    SYSTEMTIME utc;
    if (GetFileAttributesExW(_fsPath(path).wstring().c_str(), GetFileExInfoStandard, &data) == 0 ||
        FileTimeToSystemTime(&data.ftLastWriteTime, &utc) == 0) {
        return false;
    }
    char text[32];
    std::snprintf(text, sizeof text, "%04u%02u%02u", utc.wYear, utc.wMonth, utc.wDay);
    *date = text;
    std::snprintf(text, sizeof text, "%02u%02u%02u00", utc.wHour, utc.wMinute, utc.wSecond);
    *time = text;
    *size = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0
                ? 0
                : (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    return true;
}

// The folder goes with everything below it whatever recursive says, for
// good (no recycle bin).
bool _fsRemoveFolder(const std::string& path, bool) {
    namespace fs = std::filesystem;
    std::error_code error;
    if (!fs::is_directory(fs::symlink_status(_fsPath(path), error))) {
        return false;
    }
    return fs::remove_all(_fsPath(path), error) > 0 && !error;
}

// The large buffer kind: a 4-byte length, the body.
std::string _fsUrlBody(const wxMemoryBuffer& body) {
    const auto n = static_cast<std::uint32_t>(body.GetDataLen());
    std::string answer = {static_cast<char>(n >> 24), static_cast<char>(n >> 16),
                          static_cast<char>(n >> 8), static_cast<char>(n)};
    answer.append(static_cast<const char*>(body.GetData()), body.GetDataLen());
    return answer;
}

bool _fsIsInstructionFile(const std::string& target, const char* kind) {
    const std::string suffix = kind;
    if (target.size() < suffix.size()) {
        return false;
    }
    for (size_t i = 0; i < suffix.size(); ++i) {
        const char c = target[target.size() - suffix.size() + i];
        const char lower = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
        if (lower != suffix[i]) {
            return false;
        }
    }
    return true;
}

void _fsLogCommand(unsigned short command, Worker* worker) {
    const char* name = CommandName(command);
    if (name != nullptr) {
        // The connection the worker serves (null once it has gone).
        const void* connection = nullptr;
        worker->WithSession([&](http::Connection& c, wtc::Session&) { connection = &c; });
        QX_LOG_MESSAGE(wxString::FromUTF8("«b2 FS - %s» «5 [wrk:%p - id:%hu - con:%p]»"), name,
                       static_cast<void*>(worker), worker->GetId(), connection);
    }
}

void fsNotifyEndCopy(const std::string&, Worker*) {}
