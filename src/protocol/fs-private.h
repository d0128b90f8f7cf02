// Declarations the file system family's files share.
#pragma once

#include <string>

// True when nothing is at path or it is a regular file (a symbolic link is
// neither): what a transfer may replace.
bool _fsReplaceable(const std::string& path);

// Writes a copy of the regular file source next to destination, flushes it to
// disk and renames it over destination, so that destination is either as it
// was or the complete copy. False (nothing left behind) on any failure.
bool _fsReplaceWithCopy(const std::string& source, const std::string& destination);

// Writes all bytes to fd, going on after short writes. False on any failure.
bool _fsWriteAll(int fd, const char* data, size_t length);

// The bytes as a JSON string with its quotes: quotes, backslashes and control
// characters escaped, every other byte passed as it is (the session's text
// encoding).
std::string _fsJsonQuote(const std::string& bytes);

// The system's temporary folder, without a trailing "/".
std::string _fsTempDir();
