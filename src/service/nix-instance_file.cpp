// The instance file and its folder on Linux: "/var/tmp/Quorix", shared by
// every user of the machine.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "logging/relay.h"
#include "service/service-private.h"

namespace {

// Opens the instance file; returns the descriptor or -1 (logged). O_NOFOLLOW
// and O_NONBLOCK because the folder is shared by every user: a planted link
// must not redirect the open and a planted FIFO must not block it; only a
// regular file will do.
int OpenInstanceFile(int flags) {
    const std::string path = _wtcInstancePath(kInstanceFileName);
    const int fd =
        ::open(path.c_str(), flags | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0666);
    if (fd < 0) {
        QX_LOG_ERROR("Errore %d durante l'apertura del file delle istanze", errno);
        return -1;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        QX_LOG_ERROR("Il file delle istanze non e' un file regolare");
        ::close(fd);
        return -1;
    }
    return fd;
}

// Writes the whole buffer; returns false on failure with errno set.
bool WriteAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        const ssize_t put = ::write(fd, data, size);
        if (put < 0 && errno == EINTR) {
            continue;
        }
        if (put <= 0) {
            return false;
        }
        data += put;
        size -= static_cast<size_t>(put);
    }
    return true;
}

}  // namespace

std::string _wtcDefaultInstanceFolder() {
    return "/var/tmp/Quorix";
}

void _wtcMakeInstanceFolder(const std::string& folder) {
    // Every agent of the machine shares the folder: whoever comes first makes it.
    if (::mkdir(folder.c_str(), 0777) != 0 && errno != EEXIST) {
        QX_LOG_DEBUG("Errore %d durante la creazione della cartella delle istanze", errno);
    }
}

bool _wtcReadInstanceFile(std::map<unsigned short, INSTANCE>& instances) {
    const int fd = OpenInstanceFile(O_RDONLY);
    if (fd < 0) {
        return false;
    }
    std::string bytes;
    char chunk[4096];
    for (;;) {
        const ssize_t got = ::read(fd, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            QX_LOG_ERROR("Errore %d durante la lettura del file delle istanze", errno);
            ::close(fd);
            return false;
        }
        if (got == 0) {
            break;
        }
        bytes.append(chunk, static_cast<size_t>(got));
    }
    ::close(fd);
    _wtcParseInstances(bytes.data(), bytes.size(), instances);
    return true;
}

bool _wtcWriteInstanceFile(const std::map<unsigned short, INSTANCE>& instances) {
    const int fd = OpenInstanceFile(O_WRONLY | O_TRUNC);
    if (fd < 0) {
        return false;
    }
    const std::string bytes = _wtcFormatInstances(instances);
    const bool written = WriteAll(fd, bytes.data(), bytes.size());
    const int error = errno;
    const bool closed = ::close(fd) == 0;
    if (!written || !closed) {
        QX_LOG_ERROR("Errore %d durante la scrittura del file delle istanze",
                     written ? errno : error);
        return false;
    }
    return true;
}
