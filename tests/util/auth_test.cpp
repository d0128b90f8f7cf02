// RC4 against published vectors, and the token wrapping round trip that pages
// and the agent share.
#include <gtest/gtest.h>

#include <cstring>

#include "util/auth.h"
#include "util/rc4.h"

namespace {

std::string Hex(const std::string& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

TEST(Rc4, PublishedTestVectors) {
    struct Case {
        const char* key;
        const char* plain;
        const char* cipherHex;
    } cases[] = {
        {"Key", "Plaintext", "bbf316e8d940af0ad3"},
        {"Wiki", "pedia", "1021bf0420"},
        {"Secret", "Attack at dawn", "45a01f645fc35b383552544b9bf5"},
    };
    for (const Case& c : cases) {
        std::string buffer = c.plain;
        util::rc4::State state;
        util::rc4::PrepareKey(reinterpret_cast<const uint8_t*>(c.key), strlen(c.key), state);
        util::rc4::_RC4(reinterpret_cast<uint8_t*>(buffer.data()), buffer.size(), state);
        EXPECT_EQ(Hex(buffer), c.cipherHex) << c.key;
    }
}

TEST(Rc4, KeyStreamContinuesAcrossCalls) {
    const std::string key = "Secret";
    std::string whole = "Attack at dawn";
    util::rc4::State a;
    util::rc4::PrepareKey(reinterpret_cast<const uint8_t*>(key.data()), key.size(), a);
    util::rc4::_RC4(reinterpret_cast<uint8_t*>(whole.data()), whole.size(), a);
    std::string split = "Attack at dawn";
    util::rc4::State b;
    util::rc4::PrepareKey(reinterpret_cast<const uint8_t*>(key.data()), key.size(), b);
    util::rc4::_RC4(reinterpret_cast<uint8_t*>(split.data()), 5, b);
    util::rc4::_RC4(reinterpret_cast<uint8_t*>(split.data()) + 5, split.size() - 5, b);
    EXPECT_EQ(whole, split);
}

TEST(Auth, EncodeIsUrlSafeBase64OfRc4AndDecodeReversesIt) {
    // RC4("Key", "Plaintext") = bb f3 16 e8 d9 40 af 0a d3 -> URL-safe base64.
    EXPECT_EQ(util::auth::Encode("Key", "Plaintext", 9), "u_MW6NlArwrT");
    const std::string binary("\x00\xff\xfe QRX1 client\x01", 16);
    const std::string token = util::auth::Encode("k3y", binary.data(), binary.size());
    EXPECT_EQ(token.find_first_of("+/"), std::string::npos);
    EXPECT_EQ(util::auth::Decode("k3y", token.data(), token.size()), binary);
    // The wrong key gives other bytes, not the plain text.
    EXPECT_NE(util::auth::Decode("k3z", token.data(), token.size()), binary);
}

}  // namespace
