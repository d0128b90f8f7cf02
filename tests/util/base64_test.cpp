// Base64: both alphabets, the lenient decoder's stopping rules and the strict
// decoder of the session's base64 texts.
#include <gtest/gtest.h>

#include <string>

#include "util/base64.h"

namespace {

namespace base64 = util::base64;

std::string Encode(const std::string& bytes) {
    return base64::Encode(bytes.data(), bytes.size());
}
std::string UrlSafeEncode(const std::string& bytes) {
    return base64::UrlSafeEncode(bytes.data(), bytes.size());
}
std::string Decode(const std::string& text) {
    return base64::Decode(text.data(), text.size());
}
std::string UrlSafeDecode(const std::string& text) {
    return base64::UrlSafeDecode(text.data(), text.size());
}

TEST(Base64Test, EncodesTheStandardVectorsWithBothAlphabets) {
    struct Vector {
        std::string bytes;
        std::string standard;
        std::string urlSafe;
    };
    const Vector vectors[] = {
        {"", "", ""},
        {"f", "Zg==", "Zg=="},
        {"fo", "Zm8=", "Zm8="},
        {"foo", "Zm9v", "Zm9v"},
        {"foob", "Zm9vYg==", "Zm9vYg=="},
        {"fooba", "Zm9vYmE=", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy", "Zm9vYmFy"},
        {"abc", "YWJj", "YWJj"},
        {"\xFB\xFF", "+/8=", "-_8="},
        {"\xFB\xEF\xBE", "++++", "----"},
        {"\xFF\xFF\xFF", "////", "____"},
        {std::string("\0\0", 2), "AAA=", "AAA="},
    };
    for (const Vector& v : vectors) {
        SCOPED_TRACE(v.standard);
        EXPECT_EQ(Encode(v.bytes), v.standard);
        EXPECT_EQ(UrlSafeEncode(v.bytes), v.urlSafe);
        EXPECT_EQ(Decode(v.standard), v.bytes);
        EXPECT_EQ(UrlSafeDecode(v.urlSafe), v.bytes);
    }
    EXPECT_STREQ(base64::_BASE64_TABLE,
                 "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/");
    EXPECT_STREQ(base64::_BASE64_URL_SAFE_TABLE,
                 "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_");
}

TEST(Base64Test, EveryByteValueRoundTrips) {
    std::string all;
    for (int i = 0; i < 256; ++i) {
        all.push_back(static_cast<char>(i));
    }
    for (std::size_t cut = 0; cut < 4; ++cut) {
        const std::string bytes = all.substr(cut);
        EXPECT_EQ(Decode(Encode(bytes)), bytes);
        EXPECT_EQ(UrlSafeDecode(UrlSafeEncode(bytes)), bytes);
    }
}

TEST(Base64Test, LenientDecodingStopsWithoutError) {
    struct Case {
        std::string text;
        std::string bytes;
    };
    const Case cases[] = {
        {"YWJj=garbage", "abc"},
        {"YWJj garbage", "abc"},
        {"YWJj\nYWJj", "abc"},
        {std::string("YWJj\0YWJj", 9), "abc"},
        {"YWJj\xC3\xA8YWJj", "abc"},
        {"YWI", "ab"},     // partial group of three
        {"YQ", "a"},       // partial group of two
        {"YWJjZ", "abc"},  // a single leftover character gives nothing
        {"Y", ""},
        {"=YWJj", ""},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.text));
        EXPECT_EQ(Decode(c.text), c.bytes);
        EXPECT_EQ(UrlSafeDecode(c.text), c.bytes);
    }
    EXPECT_EQ(base64::Decode(nullptr, 0), "");
}

TEST(Base64Test, EachDecoderAlsoReadsTheOtherAlphabetsLastTwoCharacters) {
    EXPECT_EQ(Decode("-_8="), "\xFB\xFF");
    EXPECT_EQ(UrlSafeDecode("+/8="), "\xFB\xFF");
    EXPECT_EQ(Decode("+_-/"), UrlSafeDecode("+_-/"));
}

TEST(Base64Test, StrictDecodingRejectsAnythingButCanonicalText) {
    struct Case {
        std::string text;
        bool valid;
        std::string bytes;
    };
    const Case cases[] = {
        {"", true, ""},
        {"YWJj", true, "abc"},
        {"YWI=", true, "ab"},
        {"YQ==", true, "a"},
        {"+/8=", true, "\xFB\xFF"},
        {"YWJ", false, ""},  // not a whole group
        {"YQ", false, ""},
        {"YWJj\n", false, ""},  // no white space
        {" YWJj", false, ""},
        {"-_8=", false, ""},      // URL-safe characters
        {"Y===", false, ""},      // three padding characters
        {"YW=j", false, ""},      // padding in the middle
        {"YQ==YWJj", false, ""},  // text after the padding
        {"====", false, ""},
        {std::string("YW\0j", 4), false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.text));
        std::string bytes = "stale";
        EXPECT_EQ(base64::DecodeStrict(c.text.data(), c.text.size(), &bytes), c.valid);
        EXPECT_EQ(bytes, c.bytes);
    }
}

}  // namespace
