#include "trust/temporary_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace util {

namespace {

bool WriteAll(int fd, const std::string& contents) {
    size_t done = 0;
    while (done < contents.size()) {
        const ssize_t n = ::write(fd, contents.data() + done, contents.size() - done);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

TemporaryFile::~TemporaryFile() {
    Remove();
}

TemporaryFile::TemporaryFile(TemporaryFile&& other) noexcept : path_(std::move(other.path_)) {
    other.path_.clear();
}

TemporaryFile& TemporaryFile::operator=(TemporaryFile&& other) noexcept {
    if (this != &other) {
        Remove();
        path_ = std::move(other.path_);
        other.path_.clear();
    }
    return *this;
}

TemporaryFile TemporaryFile::Create(const std::string& prefix, const std::string& contents,
                                    const std::string& folder) {
    std::string base = folder;
    if (base.empty()) {
        std::error_code error;
        base = std::filesystem::temp_directory_path(error).string();
        if (error) {
            base = "/tmp";
        }
    }
    // mkstemp creates the file with O_EXCL and mode 0600, so no other user can
    // read it or have planted it.
    std::string pattern = base + "/" + prefix + "XXXXXX";
    const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) {
        return {};
    }
    TemporaryFile file;
    file.path_ = pattern;
    const bool written = WriteAll(fd, contents);
    if (::close(fd) != 0 || !written) {
        file.Remove();
    }
    return file;
}

void TemporaryFile::Remove() {
    if (!path_.empty()) {
        ::unlink(path_.c_str());
        path_.clear();
    }
}

std::string TemporaryFile::Release() {
    std::string path = std::move(path_);
    path_.clear();
    return path;
}

}  // namespace util
