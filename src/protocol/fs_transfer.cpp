// Block transfers through the page: uploads read a block afresh from the
// local file each time; downloads write into "<target>.part", which becomes
// the target only once all of it is on disk.

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "logging/relay.h"
#include "protocol/exec.h"
#include "protocol/filesystem.h"
#include "protocol/fs-private.h"

namespace {

constexpr char kPartSuffix[] = ".part";
constexpr size_t kPartSuffixLength = sizeof kPartSuffix - 1;

// Reads exactly length bytes at offset. False on a failure or a short read.
bool ReadAt(int fd, char* data, size_t length, off_t offset) {
    while (length > 0) {
        const ssize_t n = ::pread(fd, data, length, offset);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        data += n;
        length -= static_cast<size_t>(n);
        offset += n;
    }
    return true;
}

// Opens path for writing from its start: never through a symbolic link, and
// only a regular file (a FIFO planted there must not block the session).
int CreatePartFile(const std::string& path) {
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

// The last block's steps: everything written reaches the disk before the
// part file takes the target's name, and only a regular file is replaced.
bool Complete(wtcFileInfo* info, Worker* worker) {
    const int fd = info->fd;
    info->fd = -1;
    const bool flushed = ::fsync(fd) == 0;
    if (::close(fd) != 0 || !flushed) {
        QX_LOG_ERROR("Scrittura del file '%s' non riuscita", wxString::FromUTF8(info->path));
        return false;
    }
    const std::string target = info->path.substr(0, info->path.size() - kPartSuffixLength);
    if (!_fsReplaceable(target) || std::rename(info->path.c_str(), target.c_str()) != 0) {
        QX_LOG_ERROR("Impossibile rinominare '%s'", wxString::FromUTF8(info->path));
        return false;
    }
    info->path.clear();
    if (target.find("webcopy.info") != std::string::npos) {
        return fsWebCopy(target.c_str(), worker) == 1;
    }
    if (target.find("webpost.info") != std::string::npos) {
        return fsWebPost(target.c_str(), worker) == 1;
    }
    fsNotifyEndCopy(target, worker);
    return true;
}

}  // namespace

wtcFileInfo::~wtcFileInfo() {
    if (fd >= 0) {
        ::close(fd);
    }
}

std::unique_ptr<wtcFileInfo> fsUploadFile(const char* path, unsigned short blockSize,
                                          bool deleteSource) {
    struct stat info;
    if (blockSize == 0 || ::stat(path, &info) != 0 || !S_ISREG(info.st_mode) ||
        static_cast<std::uint64_t>(info.st_size) > 0xFFFFFFFFu) {
        return nullptr;
    }
    auto upload = std::make_unique<wtcFileInfo>();
    upload->path = path;
    upload->size = static_cast<std::uint32_t>(info.st_size);
    upload->blockSize = blockSize;
    upload->blockCount = upload->size / blockSize + (upload->size % blockSize != 0 ? 1 : 0);
    upload->deleteSource = deleteSource;
    return upload;
}

int fsUploadBlock(wtcFileInfo* info, unsigned short blockNumber, std::string* data,
                  Worker* worker) {
    if (info == nullptr || info->path.empty() || blockNumber == 0 ||
        blockNumber > info->blockCount) {
        return -1;
    }
    const bool last = blockNumber == info->blockCount;
    const std::uint32_t remainder = info->size % info->blockSize;
    const size_t length = last && remainder != 0 ? remainder : info->blockSize;
    const int fd = ::open(info->path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return -1;
    }
    data->resize(length);
    const bool read =
        ReadAt(fd, data->data(), length,
               static_cast<off_t>(blockNumber - 1) * static_cast<off_t>(info->blockSize));
    ::close(fd);
    if (!read) {
        data->clear();
        return -1;
    }
    ++info->blocksDone;
    if (last) {
        fsNotifyEndCopy(info->path, worker);
        if (info->deleteSource) {
            std::remove(info->path.c_str());
        }
        info->path.clear();
    }
    return 1;
}

std::unique_ptr<wtcFileInfo> fsDownloadFile(const char* path, unsigned int size,
                                            unsigned short blockCount) {
    auto download = std::make_unique<wtcFileInfo>();
    download->path = std::string(path) + kPartSuffix;
    download->fd = CreatePartFile(download->path);
    if (download->fd < 0) {
        QX_LOG_ERROR("Impossibile creare il file '%s'", wxString::FromUTF8(download->path));
        return nullptr;
    }
    download->size = size;
    // An empty file is complete with its first, empty, block.
    download->blockCount = size == 0 ? 0 : blockCount;
    return download;
}

int fsDownloadBlock(wtcFileInfo* info, const void* data, unsigned short length, Worker* worker) {
    if (info == nullptr || info->fd < 0) {
        return -1;
    }
    if (!_fsWriteAll(info->fd, static_cast<const char*>(data), length)) {
        // A full disk: the part file stays as it is and can only be discarded.
        QX_LOG_ERROR("Scrittura del file '%s' non riuscita", wxString::FromUTF8(info->path));
        ::close(info->fd);
        info->fd = -1;
        return -1;
    }
    ++info->blocksDone;
    if (info->blocksDone >= info->blockCount) {
        return Complete(info, worker) ? 1 : -1;
    }
    return 1;
}
