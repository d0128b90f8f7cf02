// Base64 of byte blocks, with the standard and the URL-safe alphabet.
#pragma once

#include <cstddef>
#include <string>

namespace util::base64 {

extern const char _BASE64_TABLE[];           // "A-Za-z0-9+/"
extern const char _BASE64_URL_SAFE_TABLE[];  // "A-Za-z0-9-_"

// Encodes length bytes with the given 64-character alphabet, padded with "=".
std::string InternalEncode(const void* data, std::size_t length, const char* table);

// Decodes leniently with the given alphabet: the scan stops without error at
// the end, at "=" or at the first character that is not an ASCII letter, digit,
// "+", "/", "-" or "_". A complete group of four characters gives three bytes,
// a final group of two or three gives one or two, a single leftover nothing.
// "+" and "-" both mean 62, "/" and "_" both mean 63, whichever the alphabet.
std::string InternalDecode(const char* text, std::size_t length, const char* table);

// Standard alphabet.
std::string Encode(const void* data, std::size_t length);
std::string Decode(const char* text, std::size_t length);

// URL-safe alphabet (still padded with "=").
std::string UrlSafeEncode(const void* data, std::size_t length);
std::string UrlSafeDecode(const char* text, std::size_t length);

// Strict decoding with the standard alphabet: the text must be groups of four
// alphabet characters, the last one possibly ending in "=" or "==". Returns
// false, with empty bytes, for anything else.
bool DecodeStrict(const char* text, std::size_t length, std::string* bytes);

}  // namespace util::base64
