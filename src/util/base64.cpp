#include "util/base64.h"

#include <array>

namespace util::base64 {

const char _BASE64_TABLE[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
const char _BASE64_URL_SAFE_TABLE[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

namespace {

constexpr unsigned char kNoValue = 0xFF;

// Character -> 6-bit value for one alphabet; kNoValue outside it.
std::array<unsigned char, 256> ReverseTable(const char* table) {
    std::array<unsigned char, 256> values;
    values.fill(kNoValue);
    for (unsigned char i = 0; i < 64; ++i) {
        values[static_cast<unsigned char>(table[i])] = i;
    }
    return values;
}

}  // namespace

std::string InternalEncode(const void* data, std::size_t length, const char* table) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    std::string text;
    text.reserve((length + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 3 <= length; i += 3) {
        const unsigned long group = (static_cast<unsigned long>(bytes[i]) << 16) |
                                    (static_cast<unsigned long>(bytes[i + 1]) << 8) | bytes[i + 2];
        text.push_back(table[(group >> 18) & 0x3F]);
        text.push_back(table[(group >> 12) & 0x3F]);
        text.push_back(table[(group >> 6) & 0x3F]);
        text.push_back(table[group & 0x3F]);
    }
    const std::size_t rest = length - i;
    if (rest > 0) {
        unsigned long group = static_cast<unsigned long>(bytes[i]) << 16;
        if (rest == 2) {
            group |= static_cast<unsigned long>(bytes[i + 1]) << 8;
        }
        text.push_back(table[(group >> 18) & 0x3F]);
        text.push_back(table[(group >> 12) & 0x3F]);
        text.push_back(rest == 2 ? table[(group >> 6) & 0x3F] : '=');
        text.push_back('=');
    }
    return text;
}

std::string InternalDecode(const char* text, std::size_t length, const char* table) {
    std::array<unsigned char, 256> values = ReverseTable(table);
    // The scan accepts both alphabets' last two characters; give the ones this
    // alphabet lacks the value of their counterpart, so that a text in the
    // other variant still decodes to the same bytes.
    const auto alias = [&values](unsigned char a, unsigned char b) {
        if (values[a] == kNoValue) {
            values[a] = values[b];
        }
        if (values[b] == kNoValue) {
            values[b] = values[a];
        }
    };
    alias('+', '-');
    alias('/', '_');

    std::string bytes;
    if (text == nullptr) {
        return bytes;
    }
    bytes.reserve(length / 4 * 3 + 2);
    unsigned long group = 0;
    int count = 0;
    for (std::size_t i = 0; i < length; ++i) {
        const unsigned char value = values[static_cast<unsigned char>(text[i])];
        if (value == kNoValue) {
            break;  // "=", the end of the text or any other character
        }
        group = (group << 6) | value;
        if (++count == 4) {
            bytes.push_back(static_cast<char>((group >> 16) & 0xFF));
            bytes.push_back(static_cast<char>((group >> 8) & 0xFF));
            bytes.push_back(static_cast<char>(group & 0xFF));
            group = 0;
            count = 0;
        }
    }
    if (count == 2) {
        bytes.push_back(static_cast<char>((group >> 4) & 0xFF));
    } else if (count == 3) {
        bytes.push_back(static_cast<char>((group >> 10) & 0xFF));
        bytes.push_back(static_cast<char>((group >> 2) & 0xFF));
    }
    return bytes;
}

std::string Encode(const void* data, std::size_t length) {
    return InternalEncode(data, length, _BASE64_TABLE);
}

std::string Decode(const char* text, std::size_t length) {
    return InternalDecode(text, length, _BASE64_TABLE);
}

std::string UrlSafeEncode(const void* data, std::size_t length) {
    return InternalEncode(data, length, _BASE64_URL_SAFE_TABLE);
}

std::string UrlSafeDecode(const char* text, std::size_t length) {
    return InternalDecode(text, length, _BASE64_URL_SAFE_TABLE);
}

bool DecodeStrict(const char* text, std::size_t length, std::string* bytes) {
    bytes->clear();
    if (length % 4 != 0 || (length > 0 && text == nullptr)) {
        return false;
    }
    static const std::array<unsigned char, 256> values = ReverseTable(_BASE64_TABLE);
    std::size_t padding = 0;
    while (padding < 2 && padding < length && text[length - 1 - padding] == '=') {
        ++padding;
    }
    const std::size_t body = length - padding;
    for (std::size_t i = 0; i < body; ++i) {
        if (values[static_cast<unsigned char>(text[i])] == kNoValue) {
            return false;
        }
    }
    *bytes = InternalDecode(text, body, _BASE64_TABLE);
    return true;
}

}  // namespace util::base64
