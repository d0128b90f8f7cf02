#include "util/auth.h"

#include <cstring>

#include "util/base64.h"
#include "util/rc4.h"

namespace util::auth {

namespace {

void Apply(const char* key, std::string& bytes) {
    rc4::State state;
    rc4::PrepareKey(reinterpret_cast<const uint8_t*>(key), strlen(key), state);
    rc4::_RC4(reinterpret_cast<uint8_t*>(bytes.data()), bytes.size(), state);
}

}  // namespace

std::string Encode(const char* key, const void* data, size_t length) {
    std::string bytes(static_cast<const char*>(data), length);
    Apply(key, bytes);
    return base64::UrlSafeEncode(bytes.data(), bytes.size());
}

std::string Decode(const char* key, const void* text, size_t length) {
    std::string bytes = base64::UrlSafeDecode(static_cast<const char*>(text), length);
    Apply(key, bytes);
    return bytes;
}

}  // namespace util::auth
