// Storing the changed tail of an INI file in place.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>

namespace portability {

using IniTruncate = int (*)(int fd, off_t length);

// Writes tail at offset `from` of the open file fd, whose length was
// oldLength. A file that became shorter is truncated with truncateFile; when
// that fails the stale end is overwritten with a line end ("\r\n", or "\n" when
// tail stops inside a line) and blanks, so that it reads as one blank line.
// Returns false when a write fails.
bool StoreIniTail(int fd, std::size_t from, const std::string& tail, std::size_t oldLength,
                  IniTruncate truncateFile);

}  // namespace portability
