#include "protocol/download_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

namespace protocol {
namespace {

bool TargetReplaceable(const std::string& target) {
    struct stat info {};
    if (::lstat(target.c_str(), &info) != 0) {
        return errno == ENOENT;
    }
    return S_ISREG(info.st_mode);
}

// The mode the saved file gets: the target's own when it exists, otherwise
// what the user's file-creation mask leaves of rw-rw-rw- (mkstemp's 0600 would
// hide a saved document from the user's other accounts and programs).
mode_t SavedMode(const std::string& target) {
    struct stat info {};
    if (::stat(target.c_str(), &info) == 0) {
        return info.st_mode & 07777;
    }
    // Read from the kernel: umask() would change the mask of every thread.
    mode_t mask = 022;
    if (FILE* status = std::fopen("/proc/self/status", "r")) {
        char line[128];
        while (std::fgets(line, sizeof line, status) != nullptr) {
            unsigned int value = 0;
            if (std::sscanf(line, "Umask: %o", &value) == 1) {
                mask = static_cast<mode_t>(value);
                break;
            }
        }
        std::fclose(status);
    }
    return 0666 & ~mask;
}

bool FlushToDisk(const std::string& path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    const bool synced = ::fsync(fd) == 0;
    return ::close(fd) == 0 && synced;
}

}  // namespace

bool DownloadReplacing(const wxString& url, const wxString& target,
                       const http::client::Options& options) {
    const std::string targetPath(target.utf8_str());
    if (!TargetReplaceable(targetPath)) {
        return false;
    }
    const size_t slash = targetPath.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : targetPath.substr(0, slash);
    std::string temporary = folder + "/.quorix-download-XXXXXX";
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0) {
        return false;
    }
    const bool modeSet = ::fchmod(fd, SavedMode(targetPath)) == 0;
    ::close(fd);
    bool done = modeSet;
    done = done && http::client::Get(url.utf8_str(), nullptr, temporary.c_str(), options, 0) &&
           FlushToDisk(temporary);
    // The target is checked again just before the rename: it may have been
    // replaced by a link or a folder while the body travelled.
    done = done && TargetReplaceable(targetPath) &&
           ::rename(temporary.c_str(), targetPath.c_str()) == 0;
    if (!done) {
        ::unlink(temporary.c_str());
    }
    return done;
}

}  // namespace protocol
