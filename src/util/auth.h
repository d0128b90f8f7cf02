// Token wrapping of the session-opening handshake: RC4 with a text key, then
// URL-safe base64 (padded with "=").
#pragma once

#include <cstddef>
#include <string>

namespace util::auth {

// The URL-safe base64 text of RC4(key, data); key is zero-terminated.
std::string Encode(const char* key, const void* data, size_t length);
// RC4(key, base64-decoded text): the reverse of Encode.
std::string Decode(const char* key, const void* text, size_t length);

}  // namespace util::auth
