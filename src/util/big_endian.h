// Big-endian integers as the wire formats write them: command fields, frame
// headers, WebSocket lengths. Header-only, so that any layer can use it
// without linking anything.
#pragma once

#include <cstdint>
#include <string>

namespace util {

// Writes the low `size` bytes of value big-endian at out; bytes beyond the
// eighth are zero.
inline void PutBigEndian(void* out, std::uint64_t value, unsigned int size) {
    auto* bytes = static_cast<unsigned char*>(out);
    for (unsigned int i = 0; i < size; ++i) {
        bytes[size - 1 - i] = static_cast<unsigned char>(i < 8 ? value >> (8 * i) : 0);
    }
}

// Appends the low `size` bytes of value big-endian to text.
inline void AppendBigEndian(std::string& text, std::uint64_t value, unsigned int size) {
    const std::size_t at = text.size();
    text.resize(at + size);
    PutBigEndian(text.data() + at, value, size);
}

}  // namespace util
