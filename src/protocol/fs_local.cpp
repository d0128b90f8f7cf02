// Local file operations of the file system family: paths, the overwrite
// question, and copies that replace their destination only when complete.
#include <wx/defs.h>

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "logging/relay.h"
#include "protocol/filesystem.h"
#include "protocol/fs-private.h"
#include "wtc/desk.h"

namespace {

bool Exists(const char* path) {
    struct stat info;
    return ::lstat(path, &info) == 0;
}

// Copies every byte of in to out. False on a read or write failure.
bool CopyBytes(int in, int out) {
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n == 0) {
            return true;
        }
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        if (!_fsWriteAll(out, buffer, static_cast<size_t>(n))) {
            return false;
        }
    }
}

}  // namespace

std::string fsLocalPath(const wxString& path) {
    std::string bytes(path.utf8_str());
    for (char& c : bytes) {
        if (c == '\\') {
            c = '/';
        }
    }
    return bytes;
}

int fsAskOverWrite(const char* path, bool ask, wtc::Desk& desk) {
    if (!ask || !Exists(path)) {
        return wtc::kDeskYes;
    }
    return wtcPostMessageBox(desk,
                             wxString::Format("Vuoi sovrascrivere '%s'?", wxString::FromUTF8(path)),
                             "Quorix", wxYES_NO | wxICON_QUESTION);
}

bool fsCopyLocalFile(const char* source, const char* destination, int deleteSource,
                     bool askOverWrite, wtc::Desk& desk) {
    if (fsAskOverWrite(destination, askOverWrite, desk) != wtc::kDeskYes) {
        return false;
    }
    struct stat info;
    if (::stat(source, &info) != 0 || !S_ISREG(info.st_mode) || !_fsReplaceable(destination)) {
        return false;
    }
    if (deleteSource != 0) {
        if (std::rename(source, destination) == 0) {
            return true;
        }
        // Another file system: copy, then remove the source.
        return _fsReplaceWithCopy(source, destination) && std::remove(source) == 0;
    }
    return _fsReplaceWithCopy(source, destination);
}

bool _fsReplaceable(const std::string& path) {
    struct stat info;
    if (::lstat(path.c_str(), &info) != 0) {
        return errno == ENOENT;
    }
    return S_ISREG(info.st_mode);
}

bool _fsReplaceWithCopy(const std::string& source, const std::string& destination) {
    if (!_fsReplaceable(destination)) {
        return false;
    }
    const int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        return false;
    }
    struct stat info;
    if (::fstat(in, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(in);
        return false;
    }
    // The copy is made beside the destination (same file system), so that
    // the final rename cannot fail half-way.
    const size_t slash = destination.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : destination.substr(0, slash + 1);
    const std::string base =
        slash == std::string::npos ? destination : destination.substr(slash + 1);
    std::string temporary = folder + (folder.back() == '/' ? "" : "/") + "." + base + ".XXXXXX";
    const int out = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (out < 0) {
        ::close(in);
        return false;
    }
    bool ok = CopyBytes(in, out) && ::fchmod(out, info.st_mode & 07777) == 0 && ::fsync(out) == 0;
    ok = ::close(out) == 0 && ok;
    ::close(in);
    ok = ok && std::rename(temporary.c_str(), destination.c_str()) == 0;
    if (!ok) {
        ::unlink(temporary.c_str());
        QX_LOG_ERROR("Copia di '%s' su '%s' non riuscita", wxString::FromUTF8(source),
                     wxString::FromUTF8(destination));
    }
    return ok;
}

bool _fsWriteAll(int fd, const char* data, size_t length) {
    while (length > 0) {
        const ssize_t n = ::write(fd, data, length);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        data += n;
        length -= static_cast<size_t>(n);
    }
    return true;
}

std::string _fsJsonQuote(const std::string& bytes) {
    std::string quoted = "\"";
    for (const char c : bytes) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            quoted += '\\';
            quoted += c;
        } else if (u < 0x20) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", u);
            quoted += escape;
        } else {
            quoted += c;
        }
    }
    return quoted + "\"";
}

std::string _fsTempDir() {
    std::error_code error;
    std::string folder = std::filesystem::temp_directory_path(error).string();
    if (error || folder.empty()) {
        folder = "/tmp";
    }
    while (folder.size() > 1 && folder.back() == '/') {
        folder.pop_back();
    }
    return folder;
}
