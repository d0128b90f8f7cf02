// The string writers: wire bytes of each kind, both code pages, the extended
// length boundary, texts that cannot be written, and reading back.
#include <gtest/gtest.h>

#include "util/buffer.h"
#include "util/codec_test_helpers.h"
#include "util/text_encoding.h"

namespace {

using util::BufferReader;
using util::BufferWriter;
using util_test::Bytes;
using util_test::BytesOf;

const wxString kEGrave = wxString::FromUTF8("\xC3\xA8");

TEST(BufferWriterTest, WireBytesOfEachKind) {
    struct Case {
        const char* name;
        bool (BufferWriter::*write)(const wxString&, int);
        wxString text;
        int codePage;
        Bytes wire;
    };
    const Case cases[] = {
        {"string", &BufferWriter::SetString, "abc", 0, {0x00, 0x04, 'a', 'b', 'c', 0x00}},
        {"empty string", &BufferWriter::SetString, "", 0, {0x00, 0x01, 0x00}},
        {"utf-8 string", &BufferWriter::SetString, kEGrave, 65001, {0x00, 0x03, 0xC3, 0xA8, 0x00}},
        {"extended", &BufferWriter::SetStringEx, "abc", 0, {0x04, 'a', 'b', 'c', 0x00}},
        {"empty extended", &BufferWriter::SetStringEx, "", 65001, {0x01, 0x00}},
        {"large", &BufferWriter::SetLargeString, "abc", 0, {0, 0, 0, 0x04, 'a', 'b', 'c', 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        wxMemoryBuffer out;
        out.AppendByte(0x7E);  // data already there stays in front
        BufferWriter writer(out);
        ASSERT_TRUE((writer.*c.write)(c.text, c.codePage));
        Bytes expected{0x7E};
        expected.insert(expected.end(), c.wire.begin(), c.wire.end());
        EXPECT_EQ(BytesOf(out), expected);
    }
}

TEST(BufferWriterTest, ExtendedStringSwitchesToTheEscapeAt254TextBytes) {
    wxMemoryBuffer out;
    BufferWriter writer(out);
    ASSERT_TRUE(writer.SetStringEx(wxString('a', 253), 0));
    ASSERT_TRUE(writer.SetStringEx(wxString('b', 254), 65001));
    const Bytes bytes = BytesOf(out);
    ASSERT_EQ(bytes.size(), 255u + 260u);
    EXPECT_EQ(bytes[0], 0xFE);
    EXPECT_EQ(bytes[254], 0x00);
    EXPECT_EQ(Bytes(bytes.begin() + 255, bytes.begin() + 260),
              (Bytes{0xFF, 0x00, 0x00, 0x00, 0xFF}));
    EXPECT_EQ(bytes.back(), 0x00);

    BufferReader reader(out);
    wxString first;
    wxString second;
    ASSERT_TRUE(reader.GetStringEx(&first, 0));
    ASSERT_TRUE(reader.GetStringEx(&second, 65001));
    EXPECT_EQ(first, wxString('a', 253));
    EXPECT_EQ(second, wxString('b', 254));
}

TEST(BufferWriterTest, RoundTripThroughTheReaderInUtf8) {
    const wxString texts[] = {"", "plain", wxString(L"\u00E8 citt\u00E0 \u20AC"),
                              wxString::FromUTF8("\xF0\x9F\x98\x80 emoji"), wxString('z', 70000)};
    wxMemoryBuffer out;
    BufferWriter writer(out);
    for (const wxString& text : texts) {
        if (text.length() < 0xFFFF) {
            ASSERT_TRUE(writer.SetString(text, 65001));
        }
        ASSERT_TRUE(writer.SetStringEx(text, 65001));
        ASSERT_TRUE(writer.SetLargeString(text, 65001));
    }
    BufferReader reader(out);
    for (const wxString& text : texts) {
        wxString read;
        if (text.length() < 0xFFFF) {
            ASSERT_TRUE(reader.GetString(&read, 65001));
            EXPECT_EQ(read, text);
        }
        ASSERT_TRUE(reader.GetStringEx(&read, 65001));
        EXPECT_EQ(read, text);
        ASSERT_TRUE(reader.GetLargeString(&read, 65001));
        EXPECT_EQ(read, text);
    }
    EXPECT_EQ(reader.GetRemaining(), 0u);
}

TEST(BufferWriterTest, TextsThatCannotBeWrittenAppendNothing) {
    util_test::ScopedCtypeLocale locale;
    ASSERT_TRUE(locale.Set("C"));
    wxString loneSurrogate;
    loneSurrogate += wxUniChar(0xD800u);

    wxMemoryBuffer out;
    out.AppendByte(0x01);
    BufferWriter writer(out);
    // 65534 text bytes still fit the 2-byte prefix, 65535 do not.
    EXPECT_TRUE(writer.SetString(wxString('x', 65534), 0));
    const Bytes before = BytesOf(out);
    EXPECT_FALSE(writer.SetString(wxString('x', 65535), 0));
    EXPECT_FALSE(writer.SetString(kEGrave, 0));  // not ASCII, the C locale's set
    EXPECT_FALSE(writer.SetStringEx(loneSurrogate, 65001));
    EXPECT_FALSE(writer.SetLargeString(wxString(wxUniChar(0x110000u)), 65001));
    EXPECT_EQ(BytesOf(out), before);
}

TEST(BufferWriterTest, GrowsToTheNeededSizePlus1024) {
    wxMemoryBuffer out(0);
    BufferWriter writer(out);
    ASSERT_TRUE(writer.SetLargeString(wxString('q', 3000), 0));
    EXPECT_EQ(out.GetDataLen(), 3005u);
    EXPECT_EQ(out.GetBufSize(), 3005u + 1024u);
    // The next small field fits in the reserve: no reallocation.
    const void* block = out.GetData();
    ASSERT_TRUE(writer.SetString("more", 0));
    EXPECT_EQ(out.GetData(), block);
    EXPECT_EQ(out.GetDataLen(), 3005u + 7u);
}

}  // namespace
