// Session text encodings: the wire conversion by code page (UTF-8 or the C
// library's locale), the Worker's byte conversions and the base64 texts.
#include <gtest/gtest.h>

#include <string>

#include "util/buffer.h"
#include "util/codec_test_helpers.h"
#include "util/text_encoding.h"

namespace {

using util::kCodePageUtf8;
using util_test::MakeFrame;

const wxString kEGrave(L"\u00E8");
const wxString kEuro(L"\u20AC");

// Reads one string field "00 03 C3 A8 00" with the given code page.
wxString ReadEGraveBytes(int codePage) {
    const wxMemoryBuffer frame = MakeFrame({0x00, 0x03, 0xC3, 0xA8, 0x00, 0x00, 0x02, 'k', 0x00});
    util::BufferReader reader(frame);
    wxString text = "stale";
    wxString next;
    EXPECT_TRUE(reader.GetString(&text, codePage));
    EXPECT_TRUE(reader.GetString(&next, codePage));
    EXPECT_EQ(next, "k");
    return text;
}

TEST(TextEncodingTest, Utf8CodePageIgnoresTheLocale) {
    util_test::ScopedCtypeLocale locale;
    ASSERT_TRUE(locale.Set("C"));
    EXPECT_EQ(ReadEGraveBytes(kCodePageUtf8), kEGrave);
}

TEST(TextEncodingTest, LocalCodePageFollowsTheCLibraryLocale) {
    util_test::ScopedCtypeLocale locale;
    // The C locale's set is ASCII: the bytes do not convert and give "".
    ASSERT_TRUE(locale.Set("C"));
    EXPECT_EQ(ReadEGraveBytes(0), "");
    std::string bytes;
    EXPECT_FALSE(util::TextToWire(kEGrave, 0, &bytes));
    EXPECT_TRUE(util::TextToWire("plain", 0, &bytes));
    EXPECT_EQ(bytes, "plain");

    ASSERT_TRUE(locale.Set("C.UTF-8"));
    EXPECT_EQ(ReadEGraveBytes(0), kEGrave);
    EXPECT_EQ(ReadEGraveBytes(1252), kEGrave);  // any number but 65001 is local
    EXPECT_TRUE(util::TextToWire(kEuro, 0, &bytes));
    EXPECT_EQ(bytes, "\xE2\x82\xAC");
}

TEST(TextEncodingTest, LocalCodePageUnderLatin1ReadsOneCharacterPerByte) {
    util_test::ScopedCtypeLocale locale;
    if (!locale.SetLatin1()) {
        GTEST_SKIP() << "no ISO-8859-1 locale and no locale sources to build one";
    }
    EXPECT_EQ(ReadEGraveBytes(0), wxString(L"\u00C3\u00A8"));
    std::string bytes;
    EXPECT_TRUE(util::TextToWire(kEGrave, 0, &bytes));
    EXPECT_EQ(bytes, "\xE8");
    EXPECT_FALSE(util::TextToWire(kEuro, 0, &bytes));
    EXPECT_EQ(bytes, "");
}

TEST(TextEncodingTest, SessionStringsByCodePage) {
    struct Case {
        int codePage;
        wxString text;
        std::string bytes;
    };
    const Case cases[] = {
        {kCodePageUtf8, kEGrave, "\xC3\xA8"},
        {kCodePageUtf8, kEuro, "\xE2\x82\xAC"},
        {kCodePageUtf8, "abc", "abc"},
        {0, kEGrave, "\xE8"},
        {0, wxString(L"\u00FF\u0001"), "\xFF\x01"},
        {1252, kEGrave, "\xE8"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.bytes));
        EXPECT_EQ(util::EncodeSessionString(c.codePage, c.text), c.bytes);
        EXPECT_EQ(util::DecodeSessionString(c.codePage, c.bytes.c_str()), c.text);
    }
}

TEST(TextEncodingTest, SessionStringsThatCannotConvertAreEmpty) {
    EXPECT_EQ(util::EncodeSessionString(0, "a" + kEuro), "");
    EXPECT_EQ(util::EncodeSessionString(kCodePageUtf8, wxString(wxUniChar(0xDC00u))), "");
    EXPECT_EQ(util::DecodeSessionString(kCodePageUtf8, "ok\xC3"), "");
    EXPECT_EQ(util::DecodeSessionString(kCodePageUtf8, "\xED\xA0\x80"), "");
    EXPECT_EQ(util::DecodeSessionString(0, nullptr), "");
    // ISO-8859-1 has a character for every byte.
    EXPECT_EQ(util::DecodeSessionString(0, "ok\xC3"), wxString(L"ok\u00C3"));
}

TEST(TextEncodingTest, Base64TextsUseTheSessionEncoding) {
    EXPECT_EQ(util::StringToBase64(kEGrave, kCodePageUtf8), "w6g=");
    EXPECT_EQ(util::StringToBase64(kEGrave, 0), "6A==");
    EXPECT_EQ(util::StringToBase64(kEuro, 0), "");  // no Latin-1 byte for it

    EXPECT_EQ(util::Base64ToString("w6g=", kCodePageUtf8), kEGrave);
    EXPECT_EQ(util::Base64ToString("6A==", 0), kEGrave);
    EXPECT_EQ(util::Base64ToString("w6g=", 0), wxString(L"\u00C3\u00A8"));
    EXPECT_EQ(util::Base64ToString("6A==", kCodePageUtf8), "");  // not UTF-8
    // Strict: anything outside the alphabet and its padding empties the result.
    EXPECT_EQ(util::Base64ToString("w6g", kCodePageUtf8), "");
    EXPECT_EQ(util::Base64ToString("w6g=\n", kCodePageUtf8), "");
    EXPECT_EQ(util::Base64ToString(wxString(L"w6g\u00E8"), kCodePageUtf8), "");
    // The bytes are read as a zero-terminated text.
    EXPECT_EQ(util::Base64ToString("YQBi", 0), "a");
}

}  // namespace
