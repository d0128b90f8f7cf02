#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>

#include "trust/temporary_file.h"
#include "trust/trust-private.h"

namespace util {

bool IsAbsoluteFolder(const std::string& folder) {
    return !folder.empty() && folder[0] == '/';
}

bool WriteFileAtomically(const std::string& folder, const std::string& name,
                         const std::string& contents) {
    TemporaryFile temp = TemporaryFile::Create("." + name + ".", contents, folder);
    if (temp.Empty()) {
        return false;
    }
    if (::rename(temp.Path().c_str(), (folder + "/" + name).c_str()) != 0) {
        return false;  // temp removes its file
    }
    temp.Release();  // it lives on under its final name
    return true;
}

bool MakePrivateFolder(const std::string& folder) {
    std::error_code error;
    const std::filesystem::path path(folder);
    if (path.has_parent_path()) {
        std::filesystem::create_directories(path.parent_path(), error);
    }
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        return false;
    }
    struct stat info;
    if (::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        return false;
    }
    // A folder that already existed with wider permissions would expose the
    // keys' names and let others replace files; it holds private keys only.
    if ((info.st_mode & 077) != 0 && ::chmod(folder.c_str(), 0700) != 0) {
        return false;
    }
    return true;
}

FolderLock::FolderLock(const std::string& folder) {
    const int fd =
        ::open((folder + "/lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd >= 0) {
        while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
        }
        handle_ = fd;
        held_ = true;
    }
}

FolderLock::~FolderLock() {
    if (held_) {
        ::close(static_cast<int>(handle_));
    }
}

}  // namespace util
