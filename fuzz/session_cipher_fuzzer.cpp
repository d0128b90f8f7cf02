// Wraps and unwraps session tokens with a fuzz-chosen key. The first byte
// gives the key length (0-31), the key bytes follow (a zero byte ends the
// key, as for the callers), the rest is the data. Checks, besides memory
// safety: the wrapped text is padded URL-safe base64 of the data's length
// and unwraps to the data; unwrapping arbitrary text equals the reference
// cipher over the decoded bytes; unwrapping and wrapping again gives the
// canonical base64 of the decoded bytes, since the cipher cancels itself.
#include "fuzz_check.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include "util/auth.h"
#include "util/base64.h"

namespace {

// The stream cipher written out plainly from its definition, to compare
// with; an empty key leaves the identity permutation.
std::string ReferenceCipher(const std::string& key, std::string bytes) {
    uint8_t s[256];
    for (int n = 0; n < 256; ++n) {
        s[n] = static_cast<uint8_t>(n);
    }
    if (!key.empty()) {
        unsigned j = 0;
        for (unsigned n = 0; n < 256; ++n) {
            j = (j + s[n] + static_cast<uint8_t>(key[n % key.size()])) % 256;
            std::swap(s[n], s[j]);
        }
    }
    unsigned i = 0;
    unsigned j = 0;
    for (char& c : bytes) {
        i = (i + 1) % 256;
        j = (j + s[i]) % 256;
        std::swap(s[i], s[j]);
        c = static_cast<char>(static_cast<uint8_t>(c) ^ s[(s[i] + s[j]) % 256]);
    }
    return bytes;
}

bool UrlSafeBase64Char(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_';
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0 || size > 1u << 16) {
        return 0;
    }
    const size_t keyLength = std::min<size_t>(data[0] % 32, size - 1);
    const std::string keyBytes(reinterpret_cast<const char*>(data) + 1, keyLength);
    const char* key = keyBytes.c_str();
    const std::string effectiveKey(key);  // up to the first zero byte
    const std::string rest(reinterpret_cast<const char*>(data) + 1 + keyLength,
                           size - 1 - keyLength);
    namespace auth = util::auth;

    // Wrapping: padded URL-safe base64 of the cipher text, and back.
    const std::string wrapped = auth::Encode(key, rest.data(), rest.size());
    Check(wrapped.size() == (rest.size() + 2) / 3 * 4);
    const size_t padding = rest.size() % 3 == 0 ? 0 : 3 - rest.size() % 3;
    for (size_t n = 0; n < wrapped.size(); ++n) {
        Check(n < wrapped.size() - padding ? UrlSafeBase64Char(wrapped[n]) : wrapped[n] == '=');
    }
    Check(auth::Decode(key, wrapped.data(), wrapped.size()) == rest);
    Check(util::base64::UrlSafeDecode(wrapped.data(), wrapped.size()) ==
          ReferenceCipher(effectiveKey, rest));

    // Unwrapping arbitrary text.
    const std::string decoded = util::base64::UrlSafeDecode(rest.data(), rest.size());
    const std::string unwrapped = auth::Decode(key, rest.data(), rest.size());
    Check(unwrapped == ReferenceCipher(effectiveKey, decoded));
    Check(auth::Encode(key, unwrapped.data(), unwrapped.size()) ==
          util::base64::UrlSafeEncode(decoded.data(), decoded.size()));
    return 0;
}
