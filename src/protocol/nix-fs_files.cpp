// The file system family's disk operations on POSIX: descriptors opened
// without following links, copies flushed before they are renamed into place.
#include <wx/log.h>

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "logging/relay.h"
#include "protocol/fs-private.h"

namespace {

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

bool _fsReplaceable(const std::string& path) {
    struct stat info;
    if (::lstat(path.c_str(), &info) != 0) {
        return errno == ENOENT;
    }
    return S_ISREG(info.st_mode);
}

bool _fsRegularFile(const std::string& path, std::uint64_t* size) {
    struct stat info;
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return false;
    }
    *size = static_cast<std::uint64_t>(info.st_size);
    return true;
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

bool _fsRenameOver(const std::string& from, const std::string& to) {
    return std::rename(from.c_str(), to.c_str()) == 0;
}

bool _fsRemoveFile(const std::string& path) {
    return ::unlink(path.c_str()) == 0;
}

std::string _fsMakeTempFile(const std::string& prefix) {
    std::string path = _fsTempDir() + "/" + prefix + "XXXXXX";
    const int fd = ::mkostemp(path.data(), O_CLOEXEC);
    if (fd < 0) {
        return std::string();
    }
    ::close(fd);
    return path;
}

std::string _fsMakeTempPdf(const std::string& prefix) {
    // lpr reads the document's type from its bytes: no extension needed.
    return _fsMakeTempFile(prefix);
}

bool _fsMakeNewFolder(const std::string& path) {
    return ::mkdir(path.c_str(), 0700) == 0;
}

// A FIFO planted at path must not block the session: opened without waiting,
// then checked to be a regular file before it is cut and used.
int _fsCreatePart(const std::string& path) {
    const int fd =
        ::open(path.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0666);
    if (fd < 0) {
        return -1;
    }
    struct stat info;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || ::ftruncate(fd, 0) != 0 ||
        ::fcntl(fd, F_SETFL, 0) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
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

bool _fsFlushAndClose(int fd) {
    const bool flushed = ::fsync(fd) == 0;
    return ::close(fd) == 0 && flushed;
}

void _fsClose(int fd) {
    ::close(fd);
}

bool _fsReadAt(const std::string& path, std::uint64_t offset, size_t length, char* data) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    auto at = static_cast<off_t>(offset);
    bool ok = true;
    while (ok && length > 0) {
        const ssize_t n = ::pread(fd, data, length, at);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        ok = n > 0;
        if (ok) {
            data += n;
            length -= static_cast<size_t>(n);
            at += n;
        }
    }
    ::close(fd);
    return ok;
}
