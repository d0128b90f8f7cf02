// Storing the changed tail of an INI file in place.
#pragma once

#include <cstddef>
#include <string>

namespace portability {

// Positioned writes and truncation of an open file: what storing a tail
// needs (IniFile gives it; tests put a failing truncation in between).
class IniFileAccess {
  public:
    virtual ~IniFileAccess() = default;
    // Writes all of data at offset `at`; false when a write fails.
    virtual bool WriteAt(const char* data, std::size_t length, std::size_t at) = 0;
    // Cuts the file to length bytes; false on failure.
    virtual bool Truncate(std::size_t length) = 0;
};

// Writes tail at offset `from` of the open file, whose length was oldLength.
// A file that became shorter is truncated; when that fails the stale end is
// overwritten with a line end ("\r\n", or "\n" when tail stops inside a line)
// and blanks, so that it reads as one blank line. Returns false when a write
// fails.
bool StoreIniTail(IniFileAccess& file, std::size_t from, const std::string& tail,
                  std::size_t oldLength);

}  // namespace portability
