// The file system family fixture's POSIX parts: the desktop home, a disk
// that fills up, the process's open descriptors.
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>

#include "protocol/fs_fixture.h"

namespace protocol_tests {

FsHome::FsHome() {
    std::filesystem::create_directories(home.root.File("w"));
}

struct SmallDisk::Saved {
    struct rlimit limit = {};
    sighandler_t handler = SIG_DFL;
};

SmallDisk::SmallDisk(const std::string& folder, size_t bytes) : folder_(folder) {
    std::filesystem::create_directories(folder);
    const std::string options = "size=" + std::to_string(bytes);
    saved_ = std::make_unique<Saved>();
    mounted_ = ::mount("tmpfs", folder.c_str(), "tmpfs", 0, options.c_str()) == 0;
    if (!mounted_) {
        ::getrlimit(RLIMIT_FSIZE, &saved_->limit);
        saved_->handler = ::signal(SIGXFSZ, SIG_IGN);
        struct rlimit limited = saved_->limit;
        limited.rlim_cur = bytes;
        limited_ = ::setrlimit(RLIMIT_FSIZE, &limited) == 0;
    }
}

SmallDisk::~SmallDisk() {
    if (mounted_) {
        ::umount2(folder_.c_str(), MNT_DETACH);
    } else {
        ::setrlimit(RLIMIT_FSIZE, &saved_->limit);
        ::signal(SIGXFSZ, saved_->handler);
    }
}

bool ProcessHolds(const std::string& path) {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", error)) {
        std::error_code ignored;
        if (std::filesystem::read_symlink(entry.path(), ignored) == path) {
            return true;
        }
    }
    return false;
}

}  // namespace protocol_tests
