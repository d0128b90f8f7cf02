// An INI file opened for reading, or for reading and writing in place:
// nix-ini_io.cpp (a descriptor, pwrite and ftruncate) and win-ini_io.cpp (a
// handle, positioned WriteFile and SetEndOfFile). Paths are UTF-8.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "portability/ini_store.h"

namespace portability {

class IniFile : public IniFileAccess {
  public:
    IniFile() = default;
    ~IniFile() override { Close(); }
    IniFile(const IniFile&) = delete;
    IniFile& operator=(const IniFile&) = delete;

    // Opens path for reading, or (forWrite) for reading and writing, creating
    // it empty when missing. False on failure: see ErrorText.
    bool Open(const char* path, bool forWrite);
    // Appends the whole file to *contents; false on failure.
    bool ReadAll(std::string* contents);
    bool WriteAt(const char* data, std::size_t length, std::size_t at) override;
    bool Truncate(std::size_t length) override;
    void Close();
    // The system's text for the last failure of this object.
    const std::string& ErrorText() const { return error_; }

  private:
    void NoteError();

    intptr_t handle_ = -1;
    std::string error_;
};

}  // namespace portability
