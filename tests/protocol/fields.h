// The byte layout of command fields as pages send them (big-endian numbers,
// strings with a length prefix that counts their terminator), for building
// frames and expected answers in the family tests.
#pragma once

#include <initializer_list>
#include <string>

namespace protocol_tests {

std::string Bytes(std::initializer_list<int> values);
std::string U16(unsigned int value);
std::string U32(unsigned int value);
// A string field: 2-byte prefix counting the terminator, the bytes, a zero.
std::string Str(const std::string& bytes);
// A large string field: 4-byte prefix counting the terminator, the bytes, a
// zero.
std::string LargeStr(const std::string& bytes);
// A text answer as it travels: the text and its terminating zero.
std::string Text(const std::string& text);

}  // namespace protocol_tests
