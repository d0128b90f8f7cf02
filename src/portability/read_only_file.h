// A regular file opened for reading at any offset, from several threads at
// once: nix-read_only_file.cpp (a descriptor and pread) and
// win-read_only_file.cpp (a handle and positioned ReadFile).
#pragma once

#include <wx/string.h>

#include <cstddef>
#include <cstdint>

namespace portability {

class ReadOnlyFile {
  public:
    enum class Opening { Opened, Unreadable, NotRegular };

    ReadOnlyFile() = default;
    ~ReadOnlyFile() { Close(); }
    ReadOnlyFile(const ReadOnlyFile&) = delete;
    ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

    // Opens path without waiting on it (a FIFO put there cannot hold the
    // caller); only a regular file is kept open.
    Opening Open(const wxString& path);
    void Close();
    // The size when opened.
    uint64_t Length() const { return length_; }
    // Up to capacity bytes at offset: the count read (0 at the end), -1 on error.
    long ReadAt(char* buffer, std::size_t capacity, uint64_t offset) const;

  private:
    intptr_t handle_ = -1;
    uint64_t length_ = 0;
};

}  // namespace portability
