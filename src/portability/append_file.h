// A file that is only ever written at its end, readable by its owner alone
// where the system has owners, and the folder it lives in:
// nix-append_file.cpp (a descriptor opened O_APPEND, mode 0600) and
// win-append_file.cpp (a handle opened for appending). Paths are UTF-8.
#pragma once

#include <cstdint>
#include <string>

namespace portability {

class AppendFile {
  public:
    AppendFile() = default;
    ~AppendFile() { Close(); }
    AppendFile(const AppendFile&) = delete;
    AppendFile& operator=(const AppendFile&) = delete;

    // Opens (creating it when missing) for appending; false when it cannot.
    bool Open(const std::string& path);
    bool IsOpen() const { return handle_ != -1; }
    // Writes all the bytes at the end; false when not all of them went.
    bool Append(const std::string& bytes);
    // The file's size when it was opened.
    std::uint64_t SizeWhenOpened() const { return size_; }
    void Close();

  private:
    std::intptr_t handle_ = -1;
    std::uint64_t size_ = 0;
};

// Creates the folder (its parent must exist) for its owner alone; an existing
// folder is left as it is.
void MakeOwnerFolder(const std::string& path);
// Moves from to to, replacing a file already there; false when it could not.
bool ReplaceFile(const std::string& from, const std::string& to);

}  // namespace portability
