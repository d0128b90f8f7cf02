// Block transfers through the page: uploads read a block afresh from the
// local file each time; downloads write into "<target>.part", which becomes
// the target only once all of it is on disk.
#include <wx/log.h>

#include "logging/relay.h"
#include "protocol/filesystem.h"
#include "protocol/fs-private.h"

namespace {

constexpr char kPartSuffix[] = ".part";
constexpr size_t kPartSuffixLength = sizeof kPartSuffix - 1;

// The last block's steps: everything written reaches the disk before the
// part file takes the target's name, and only a regular file is replaced.
bool Complete(wtcFileInfo* info, Worker* worker) {
    const int fd = info->fd;
    info->fd = -1;
    if (!_fsFlushAndClose(fd)) {
        QX_LOG_ERROR("Scrittura del file '%s' non riuscita", wxString::FromUTF8(info->path));
        return false;
    }
    const std::string target = info->path.substr(0, info->path.size() - kPartSuffixLength);
    if (!_fsReplaceable(target) || !_fsRenameOver(info->path, target)) {
        QX_LOG_ERROR("Impossibile rinominare '%s'", wxString::FromUTF8(info->path));
        return false;
    }
    info->path.clear();
    if (_fsIsInstructionFile(target, "webcopy.info")) {
        return fsWebCopy(target.c_str(), worker) == 1;
    }
    if (_fsIsInstructionFile(target, "webpost.info")) {
        return fsWebPost(target.c_str(), worker) == 1;
    }
    fsNotifyEndCopy(target, worker);
    return true;
}

}  // namespace

wtcFileInfo::~wtcFileInfo() {
    if (fd >= 0) {
        _fsClose(fd);
    }
}

std::unique_ptr<wtcFileInfo> fsUploadFile(const char* path, unsigned short blockSize,
                                          bool deleteSource) {
    std::uint64_t size = 0;
    if (blockSize == 0 || !_fsRegularFile(path, &size) || size > 0xFFFFFFFFu) {
        return nullptr;
    }
    auto upload = std::make_unique<wtcFileInfo>();
    upload->path = path;
    upload->size = static_cast<std::uint32_t>(size);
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
    data->resize(length);
    const auto offset =
        static_cast<std::uint64_t>(blockNumber - 1) * static_cast<std::uint64_t>(info->blockSize);
    if (!_fsReadAt(info->path, offset, length, data->data())) {
        data->clear();
        return -1;
    }
    ++info->blocksDone;
    if (last) {
        fsNotifyEndCopy(info->path, worker);
        if (info->deleteSource) {
            _fsRemoveFile(info->path);
        }
        info->path.clear();
    }
    return 1;
}

std::unique_ptr<wtcFileInfo> fsDownloadFile(const char* path, unsigned int size,
                                            unsigned short blockCount) {
    auto download = std::make_unique<wtcFileInfo>();
    download->path = std::string(path) + kPartSuffix;
    download->fd = _fsCreatePart(download->path);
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
        _fsClose(info->fd);
        info->fd = -1;
        return -1;
    }
    ++info->blocksDone;
    if (info->blocksDone >= info->blockCount) {
        return Complete(info, worker) ? 1 : -1;
    }
    return 1;
}
