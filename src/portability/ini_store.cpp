#include "portability/ini_store.h"

#include <unistd.h>

#include <cerrno>

namespace portability {

namespace {

bool WriteAt(int fd, const char* data, std::size_t length, std::size_t at) {
    while (length > 0) {
        const ssize_t written = ::pwrite(fd, data, length, static_cast<off_t>(at));
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return false;
        }
        data += written;
        length -= static_cast<std::size_t>(written);
        at += static_cast<std::size_t>(written);
    }
    return true;
}

}  // namespace

bool StoreIniTail(int fd, std::size_t from, const std::string& tail, std::size_t oldLength,
                  IniTruncate truncateFile) {
    if (!WriteAt(fd, tail.data(), tail.size(), from)) {
        return false;
    }
    const std::size_t newLength = from + tail.size();
    if (newLength >= oldLength || truncateFile(fd, static_cast<off_t>(newLength)) == 0) {
        return true;
    }
    // The old end is still there: turn it into a blank line so that no stale
    // text reads as an entry. A tail that ends inside a line only gets the
    // feed, so that no carriage return joins the value of an entry there.
    const bool lineEnded = !tail.empty() && tail.back() == '\n';
    const std::string filler =
        (lineEnded ? "\r\n" : "\n") + std::string(oldLength - newLength, ' ');
    return WriteAt(fd, filler.data(), filler.size(), newLength);
}

}  // namespace portability
