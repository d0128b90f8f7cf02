#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "portability/read_only_file.h"

namespace portability {

ReadOnlyFile::Opening ReadOnlyFile::Open(const wxString& path) {
    Close();
    const int fd = ::open(path.fn_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        return Opening::Unreadable;
    }
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return Opening::NotRegular;
    }
    handle_ = fd;
    length_ = static_cast<uint64_t>(info.st_size);
    return Opening::Opened;
}

void ReadOnlyFile::Close() {
    if (handle_ >= 0) {
        ::close(static_cast<int>(handle_));
        handle_ = -1;
    }
}

long ReadOnlyFile::ReadAt(char* buffer, std::size_t capacity, uint64_t offset) const {
    for (;;) {
        const ssize_t n =
            pread(static_cast<int>(handle_), buffer, capacity, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        return static_cast<long>(n);
    }
}

}  // namespace portability
