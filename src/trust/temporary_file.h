// A file that belongs to one owner and disappears with it: created with mode
// 0600 under a name nobody else can predict, removed when the owner is
// destroyed (or earlier with Remove).
#pragma once

#include <string>

namespace util {

class TemporaryFile {
  public:
    TemporaryFile() = default;
    ~TemporaryFile();
    TemporaryFile(TemporaryFile&& other) noexcept;
    TemporaryFile& operator=(TemporaryFile&& other) noexcept;
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    // Creates "<folder>/<prefix>XXXXXX" (the system's temporary folder when
    // folder is empty) with mode 0600 and writes contents into it. On any
    // failure nothing is left on disk and the result is empty.
    static TemporaryFile Create(const std::string& prefix, const std::string& contents,
                                const std::string& folder = {});

    // The file's path; empty when there is no file.
    const std::string& Path() const { return path_; }
    bool Empty() const { return path_.empty(); }
    // Deletes the file now; the object becomes empty.
    void Remove();
    // Gives up ownership (the file stays, for example after it was renamed)
    // and returns the path.
    std::string Release();

  private:
    std::string path_;
};

}  // namespace util
