#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "portability/ini_io.h"

namespace portability {

void IniFile::NoteError() {
    error_ = std::strerror(errno);
}

bool IniFile::Open(const char* path, bool forWrite) {
    Close();
    const int fd = forWrite ? ::open(path, O_RDWR | O_CREAT | O_CLOEXEC, 0666)
                            : ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        NoteError();
        return false;
    }
    handle_ = fd;
    return true;
}

bool IniFile::ReadAll(std::string* contents) {
    char chunk[8192];
    for (;;) {
        const ssize_t got = ::read(static_cast<int>(handle_), chunk, sizeof chunk);
        if (got > 0) {
            contents->append(chunk, static_cast<std::size_t>(got));
        } else if (got == 0) {
            return true;
        } else if (errno != EINTR) {
            NoteError();
            return false;
        }
    }
}

bool IniFile::WriteAt(const char* data, std::size_t length, std::size_t at) {
    while (length > 0) {
        const ssize_t written =
            ::pwrite(static_cast<int>(handle_), data, length, static_cast<off_t>(at));
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            NoteError();
            return false;
        }
        data += written;
        length -= static_cast<std::size_t>(written);
        at += static_cast<std::size_t>(written);
    }
    return true;
}

bool IniFile::Truncate(std::size_t length) {
    if (::ftruncate(static_cast<int>(handle_), static_cast<off_t>(length)) != 0) {
        NoteError();
        return false;
    }
    return true;
}

void IniFile::Close() {
    if (handle_ >= 0) {
        ::close(static_cast<int>(handle_));
        handle_ = -1;
    }
}

}  // namespace portability
