#include <cstdlib>
#include <cstring>
#include <limits>

#include "util/big_endian.h"
#include "util/buffer.h"

namespace util::buffer {

namespace {

constexpr std::uint64_t kMaxLength = std::numeric_limits<unsigned int>::max();

// Grows p to len + extra bytes; null, with p unchanged, when the size does not
// fit the 32-bit length or realloc fails.
char* Grow(char*& p, unsigned int len, std::uint64_t extra) {
    const std::uint64_t size = std::uint64_t{len} + extra;
    if (size > kMaxLength) {
        return nullptr;
    }
    // realloc of 0 bytes may free the block and answer null: keep one byte.
    void* grown = std::realloc(p, size == 0 ? 1 : static_cast<std::size_t>(size));
    if (grown == nullptr) {
        return nullptr;
    }
    p = static_cast<char*>(grown);
    return p;
}

char* AppendInteger(char*& p, unsigned int& len, std::uint64_t value, unsigned int size) {
    if (Grow(p, len, size) == nullptr) {
        return nullptr;
    }
    PutBigEndian(p + len, value, size);
    len += size;
    return p;
}

// Appends a string field: the prefix of prefixSize bytes, b bytes of text and
// a zero byte.
char* AppendString(char*& p, unsigned int& len, const char* prefix, unsigned int prefixSize,
                   const char* text, std::uint64_t b) {
    if (text == nullptr && b > 0) {
        return nullptr;
    }
    const std::uint64_t size = prefixSize + b + 1;
    if (Grow(p, len, size) == nullptr) {
        return nullptr;
    }
    char* out = p + len;
    std::memcpy(out, prefix, prefixSize);
    if (b > 0) {
        std::memcpy(out + prefixSize, text, static_cast<std::size_t>(b));
    }
    out[prefixSize + b] = '\0';
    len += static_cast<unsigned int>(size);
    return p;
}

}  // namespace

char* setByte(char*& p, unsigned int& len, unsigned char value) {
    return AppendInteger(p, len, value, 1);
}

char* setShort(char*& p, unsigned int& len, unsigned short value) {
    return AppendInteger(p, len, value, 2);
}

char* setInt(char*& p, unsigned int& len, unsigned int value) {
    return AppendInteger(p, len, value, 4);
}

char* setLong(char*& p, unsigned int& len, std::uint64_t value) {
    return AppendInteger(p, len, value, 8);
}

char* resize(char*& p, unsigned int& len, unsigned int extra) {
    return Grow(p, len, extra);
}

char* setNumeric(char*& p, unsigned int& len, std::uint64_t value, unsigned int k) {
    if (p == nullptr || std::uint64_t{len} + k > kMaxLength) {
        return nullptr;
    }
    PutBigEndian(p + len, value, k);
    len += k;
    return p;
}

char* setString(char*& p, unsigned int& len, const char* text, unsigned short b) {
    // n = b + 1 must fit the 2-byte prefix.
    if (b == 0xFFFF) {
        return nullptr;
    }
    char prefix[2];
    PutBigEndian(prefix, std::uint64_t{b} + 1, 2);
    return AppendString(p, len, prefix, 2, text, b);
}

char* setStringEx(char*& p, unsigned int& len, const char* text, unsigned int b) {
    const std::uint64_t n = std::uint64_t{b} + 1;
    if (n > kMaxLength) {
        return nullptr;
    }
    char prefix[5];
    if (n <= 0xFE) {
        prefix[0] = static_cast<char>(n);
        return AppendString(p, len, prefix, 1, text, b);
    }
    prefix[0] = static_cast<char>(0xFF);
    PutBigEndian(prefix + 1, n, 4);
    return AppendString(p, len, prefix, 5, text, b);
}

char* setLargeString(char*& p, unsigned int& len, const char* text, unsigned int b) {
    const std::uint64_t n = std::uint64_t{b} + 1;
    if (n > kMaxLength) {
        return nullptr;
    }
    char prefix[4];
    PutBigEndian(prefix, n, 4);
    return AppendString(p, len, prefix, 4, text, b);
}

const unsigned char* getString(const unsigned char* src, unsigned int available, unsigned int n,
                               char** out) {
    if (src == nullptr || n > available) {
        return nullptr;
    }
    auto* copy = static_cast<char*>(std::malloc(std::size_t{n} + 1));
    if (copy == nullptr) {
        return nullptr;
    }
    if (n > 0) {
        std::memcpy(copy, src, n);
    }
    copy[n] = '\0';
    *out = copy;
    return src + n;
}

}  // namespace util::buffer
