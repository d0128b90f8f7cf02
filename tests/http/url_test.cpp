// URL decoding and encoding, and the conversions of peer bytes to text.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "http/utility.h"

namespace {

using http::Utility;

TEST(UrlDecodeTest, EscapesPlusAndBrokenEscapes) {
    struct Case {
        std::wstring in;
        std::wstring out;
    };
    const Case cases[] = {
        {L"", L""},
        {L"abc", L"abc"},
        {L"a+b", L"a b"},
        {L"+++", L"   "},
        {L"%20", L" "},
        {L"%2f%2F", L"//"},
        {L"%4", L"%4"},
        {L"%", L"%"},
        {L"%zz", L"%zz"},
        {L"%4g", L"%4g"},
        {L"%%41", L"%A"},
        {L"a%", L"a%"},
        {L"%2B", L"+"},
        // Each escaped byte is one character: UTF-8 sequences stay split.
        {L"%C3%A9", L"\u00C3\u00A9"},
        {L"%00x", std::wstring(L"\0x", 2)},
        {L"%FF", L"\u00FF"},
        // Characters beyond ASCII are copied.
        {L"\u00E9+\u20AC", L"\u00E9 \u20AC"},
    };
    for (const Case& c : cases) {
        const wxString in(c.in);
        EXPECT_EQ(Utility::UrlDecode(in), wxString(c.out)) << in.utf8_string();
    }
}

TEST(UrlEncodeTest, Utf8BytesSpaceAndUnsafeBytes) {
    struct Case {
        const wchar_t* in;
        const char* out;
    };
    const Case cases[] = {
        {L"", ""},
        {L"abc", "abc"},
        {L"AZaz09!()*-._", "AZaz09!()*-._"},
        {L"a b/\u00E9", "a+b%2F%C3%A9"},
        {L" ", "+"},
        {L"~", "%7E"},
        {L"a+b", "a%2Bb"},
        {L"%", "%25"},
        {L"\u20AC", "%E2%82%AC"},
        {L"\t\r\n", "%09%0D%0A"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Utility::UrlEncode(c.in), c.out) << c.out;
    }
}

TEST(UrlEncodeTest, DecodeUndoesEncodeForAscii) {
    std::string all;
    for (char c = 0x20; c < 0x7F; ++c) {
        all += c;
    }
    const wxString text(all);
    const wxString encoded = Utility::UrlEncode(text);
    for (wxUniChar c : encoded) {
        EXPECT_TRUE(c == '%' || c == '+' || Utility::IsUrlSafeChar(static_cast<char>(c.GetValue())))
            << static_cast<char>(c.GetValue());
    }
    EXPECT_EQ(Utility::UrlDecode(encoded), text);
}

TEST(IsUrlSafeCharTest, LettersDigitsAndSevenMarksOnly) {
    const char* const safe =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789!()*-._";
    for (int b = 0; b < 256; ++b) {
        const char c = static_cast<char>(b);
        const bool expected = b != 0 && std::strchr(safe, c) != nullptr;
        EXPECT_EQ(Utility::IsUrlSafeChar(c), expected) << "byte " << b;
    }
}

TEST(HtmlEscapeTest, MarkupCharactersBecomeEntities) {
    EXPECT_EQ(Utility::HtmlEscape("<a href=\"x\">O'K & co</a>"),
              "&lt;a href=&quot;x&quot;&gt;O&#39;K &amp; co&lt;/a&gt;");
    EXPECT_EQ(Utility::HtmlEscape(L"caff\u00E8 /x?y=1"), wxString(L"caff\u00E8 /x?y=1"));
}

TEST(DecodeWireTest, Utf8WhenValidElseOneCharacterPerByte) {
    EXPECT_EQ(Utility::DecodeWire("caf\xC3\xA9", 5), wxString(L"caf\u00E9"));
    EXPECT_EQ(Utility::DecodeWire("caf\xE9", 4), wxString(L"caf\u00E9"));
    EXPECT_EQ(Utility::DecodeWire("\xC3", 1), wxString(L"\u00C3"));
    EXPECT_TRUE(Utility::DecodeWire("ignored", 0).empty());
    EXPECT_EQ(Utility::ToUtf8(L"\u00E9\u20AC"), "\xC3\xA9\xE2\x82\xAC");
}

}  // namespace
