#include "service/mutex.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <thread>

#include "logging/relay.h"
#include "service/instance.h"
#include "service/service-private.h"

namespace {

// Pauses between attempts: short at first, since the lock is normally held
// for one read or write of a small file, then longer so that a lock held
// for good costs little.
constexpr std::chrono::milliseconds kFirstPause{1};
constexpr std::chrono::milliseconds kLongestPause{50};

// Opens the lock file; returns the descriptor or -1 with errno set. Read
// access is enough for flock, so agents of other users can share a lock file
// they did not create. O_NOFOLLOW and O_NONBLOCK because the folder is shared
// by every user: a planted link must not redirect the open and a planted FIFO
// must not block it; only a regular file will do.
int OpenLockFile(const std::string& path) {
    const int fd =
        ::open(path.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0666);
    if (fd < 0) {
        return -1;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        errno = EINVAL;
        return -1;
    }
    return fd;
}

}  // namespace

Mutex::Mutex(const std::string& name, std::chrono::milliseconds wait) : name_(name) {
    QX_LOG_DEBUG("Mutex::Mutex - ingresso, name: '%s'", name_);
    handle_ = OpenLockFile(_wtcInstancePath(name_ + ".lock"));
    if (handle_ < 0) {
        QX_LOG_DEBUG("Mutex::Mutex - Errore %d in open", errno);
        return;
    }

    const auto deadline = std::chrono::steady_clock::now() + wait;
    std::chrono::milliseconds pause = kFirstPause;
    for (;;) {
        if (::flock(static_cast<int>(handle_), LOCK_EX | LOCK_NB) == 0) {
            break;
        }
        if (errno == EINTR) {
            continue;
        }
        if (errno != EWOULDBLOCK) {
            QX_LOG_DEBUG("Mutex::Mutex - Errore %d in flock", errno);
            return;
        }
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline) {
            QX_LOG_DEBUG("Mutex::Mutex - blocco occupato oltre %ld ms",
                         static_cast<long>(wait.count()));
            return;
        }
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - now);
        std::this_thread::sleep_for(std::min(pause, left));
        pause = std::min(pause * 2, kLongestPause);
    }
    locked_ = true;
    QX_LOG_DEBUG("Mutex::Mutex - uscita, fd: %d", static_cast<int>(handle_));
}

Mutex::~Mutex() {
    QX_LOG_DEBUG("Mutex::~Mutex - ingresso, fd: %d", static_cast<int>(handle_));
    // The lock file stays: removing it would let a newcomer lock a fresh file
    // while an agent still waits on the old one.
    if (locked_ && ::flock(static_cast<int>(handle_), LOCK_UN) != 0) {
        QX_LOG_DEBUG("Mutex::~Mutex - Errore %d in flock", errno);
    }
    if (handle_ >= 0 && ::close(static_cast<int>(handle_)) != 0) {
        QX_LOG_DEBUG("Mutex::~Mutex - Errore %d in close", errno);
    }
    QX_LOG_DEBUG("Mutex::~Mutex - uscita");
}
