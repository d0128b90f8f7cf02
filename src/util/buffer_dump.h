// Byte dumps for log records.
#pragma once

#include <wx/string.h>

namespace util {

// "NULL" for a null pointer, "EMPTY" for a zero length, otherwise every byte
// as a backslash, "x" and two lower-case hexadecimal digits ("\x41\x0a").
wxString wtcBufferToString(const void* data, unsigned int length);

}  // namespace util
