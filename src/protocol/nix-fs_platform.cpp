// How the Linux build's file system family behaves where the platforms
// differ: "/" paths, one overwrite question, local times, the client
// program's end-of-copy notice.
#include <wx/log.h>

#include <sys/stat.h>

#include <cstdint>
#include <ctime>
#include <filesystem>

#include "logging/relay.h"
#include "protocol/exec.h"
#include "protocol/filesystem.h"
#include "protocol/fs-private.h"

std::string fsLocalPath(const wxString& path) {
    std::string bytes(path.utf8_str());
    for (char& c : bytes) {
        if (c == '\\') {
            c = '/';
        }
    }
    return bytes;
}

wxString _fsQuestion(FsOperation, const wxString& path) {
    return wxString::Format("Vuoi sovrascrivere '%s'?", path);
}

size_t _fsListingLimit() {
    return kListingSlots;
}

bool _fsFileInfo(const std::string& path, std::uint64_t* size, std::string* date,
                 std::string* time) {
    struct stat info;
    struct tm local;
    if (::stat(path.c_str(), &info) != 0 || localtime_r(&info.st_mtime, &local) == nullptr) {
        return false;
    }
    char text[16];
    std::strftime(text, sizeof text, "%Y%m%d", &local);
    *date = text;
    std::strftime(text, sizeof text, "%H%M%S00", &local);
    *time = text;
    *size = S_ISDIR(info.st_mode) ? 0 : static_cast<std::uint64_t>(info.st_size);
    return true;
}

bool _fsRemoveFolder(const std::string& path, bool recursive) {
    namespace fs = std::filesystem;
    std::error_code error;
    if (!fs::is_directory(fs::symlink_status(path, error))) {
        return false;
    }
    // Without recursive only empty folders may go: look before touching.
    bool onlyFolders = true;
    for (fs::recursive_directory_iterator it(path, error), end; !error && it != end;
         it.increment(error)) {
        if (!it->is_directory(error) || it->is_symlink(error)) {
            onlyFolders = false;
            break;
        }
    }
    return !error && (recursive || onlyFolders) && fs::remove_all(path, error) > 0 && !error;
}

// The large string kind: a 4-byte length counting a zero byte after the body.
std::string _fsUrlBody(const wxMemoryBuffer& body) {
    const auto n = static_cast<std::uint32_t>(body.GetDataLen() + 1);
    std::string answer = {static_cast<char>(n >> 24), static_cast<char>(n >> 16),
                          static_cast<char>(n >> 8), static_cast<char>(n)};
    answer.append(static_cast<const char*>(body.GetData()), body.GetDataLen());
    answer += '\0';
    return answer;
}

bool _fsIsInstructionFile(const std::string& target, const char* kind) {
    return target.find(kind) != std::string::npos;
}

void _fsLogCommand(unsigned short command, Worker*) {
    QX_LOG_DEBUG("FS|%hu", command);
}

void fsNotifyEndCopy(const std::string& path, Worker* worker) {
    if (tarvoEndCopyEnabled()) {
        tarvoNotifyEndCopy(path.c_str(), worker);
    }
}
