// The field reader: every field kind, the bounds of the data and the position
// after success and failure.
#include <gtest/gtest.h>

#include <climits>
#include <functional>

#include "util/buffer.h"
#include "util/codec_test_helpers.h"
#include "util/text_encoding.h"

namespace {

using util::BufferReader;
using util_test::Bytes;
using util_test::MakeFrame;

template <typename T>
void ExpectInteger(const Bytes& bytes, T expected) {
    const wxMemoryBuffer frame = MakeFrame(bytes);
    BufferReader reader(frame);
    T value{};
    ASSERT_TRUE(reader.GetInteger(&value));
    EXPECT_EQ(value, expected);
    EXPECT_EQ(reader.GetPosition(), sizeof(T));
}

TEST(BufferReaderTest, IntegersAreBigEndianAndSignedAsTwosComplement) {
    ExpectInteger<unsigned char>({0xFE}, 0xFE);
    ExpectInteger<unsigned short>({0x12, 0x34}, 0x1234);
    ExpectInteger<unsigned short>({0xFF, 0xFF}, 0xFFFF);
    ExpectInteger<short>({0xFF, 0xFE}, -2);
    ExpectInteger<short>({0x80, 0x00}, SHRT_MIN);
    ExpectInteger<unsigned int>({0x01, 0x02, 0x03, 0x04}, 0x01020304u);
    ExpectInteger<unsigned int>({0xFF, 0xFF, 0xFF, 0xFF}, 0xFFFFFFFFu);
    ExpectInteger<int>({0xFF, 0xFF, 0xFF, 0xFF}, -1);
    ExpectInteger<int>({0x80, 0x00, 0x00, 0x00}, INT_MIN);
    ExpectInteger<int>({0x7F, 0xFF, 0xFF, 0xFE}, INT_MAX - 1);
}

TEST(BufferReaderTest, FieldsFollowOneAnotherWithoutPadding) {
    const wxMemoryBuffer frame = MakeFrame({0x00, 0x02,                            // command
                                            0x01,                                  // bool
                                            0x00, 0x03, 'o',  'k',  0x00,          // string
                                            0xFF, 0xFF, 0xFF, 0x9C,                // int
                                            0x03, 'a',  'b',  0x00,                // extended
                                            0x00, 0x00, 0x00, 0x02, 0xCA, 0xFE});  // large buffer
    BufferReader reader(frame);
    unsigned short command = 0;
    bool flag = false;
    wxString text;
    int number = 0;
    wxString extended;
    wxMemoryBuffer raw;
    ASSERT_TRUE(reader.GetInteger(&command));
    ASSERT_TRUE(reader.GetBool(&flag));
    ASSERT_TRUE(reader.GetString(&text, 0));
    ASSERT_TRUE(reader.GetInteger(&number));
    ASSERT_TRUE(reader.GetStringEx(&extended, util::kCodePageUtf8));
    ASSERT_TRUE(reader.GetLargeBuffer(&raw));
    EXPECT_EQ(command, 2);
    EXPECT_TRUE(flag);
    EXPECT_EQ(text, "ok");
    EXPECT_EQ(number, -100);
    EXPECT_EQ(extended, "ab");
    EXPECT_EQ(util_test::BytesOf(raw), (Bytes{0xCA, 0xFE}));
    EXPECT_EQ(reader.GetRemaining(), 0u);
    EXPECT_FALSE(reader.GetBool(&flag));
}

TEST(BufferReaderTest, BoolIsTrueForAnyNonZeroByte) {
    const wxMemoryBuffer frame = MakeFrame({0x00, 0x01, 0x7F, 0xFF});
    BufferReader reader(frame);
    bool values[4] = {true, false, false, false};
    for (bool& value : values) {
        ASSERT_TRUE(reader.GetBool(&value));
    }
    EXPECT_FALSE(values[0]);
    EXPECT_TRUE(values[1]);
    EXPECT_TRUE(values[2]);
    EXPECT_TRUE(values[3]);
}

TEST(BufferReaderTest, ReadsStopAtTheDataLengthNotTheCapacity) {
    wxMemoryBuffer frame(4096);
    frame.AppendByte(0x12);
    BufferReader reader(frame);
    unsigned short value = 7;
    EXPECT_FALSE(reader.GetInteger(&value));
    EXPECT_EQ(value, 7);
    EXPECT_EQ(reader.GetPosition(), 0u);
}

// What one string read does, by kind.
enum class Kind { kString, kStringEx, kLargeString };

bool ReadText(BufferReader& reader, Kind kind, wxString* text, int codePage) {
    switch (kind) {
        case Kind::kString:
            return reader.GetString(text, codePage);
        case Kind::kStringEx:
            return reader.GetStringEx(text, codePage);
        case Kind::kLargeString:
            return reader.GetLargeString(text, codePage);
    }
    return false;
}

struct StringCase {
    const char* name;
    Kind kind;
    Bytes wire;
    int codePage;
    wxString expected;  // "<untouched>" when the target must keep its value
    unsigned int consumed;
};

const wxString kUntouched = "<untouched>";

TEST(BufferReaderTest, StringKinds) {
    const StringCase cases[] = {
        {"string abc", Kind::kString, {0x00, 0x04, 'a', 'b', 'c', 0x00}, 0, "abc", 6},
        {"string with only the terminator", Kind::kString, {0x00, 0x01, 0x00}, 0, "", 3},
        {"string prefix 0", Kind::kString, {0x00, 0x00, 'x'}, 0, kUntouched, 2},
        {"string utf-8",
         Kind::kString,
         {0x00, 0x03, 0xC3, 0xA8, 0x00},
         65001,
         wxString::FromUTF8("\xC3\xA8"),
         5},
        {"terminator not examined", Kind::kString, {0x00, 0x03, 'a', 'b', 'X'}, 0, "ab", 5},
        {"embedded zero ends the text",
         Kind::kString,
         {0x00, 0x05, 'a', 0x00, 'b', 'c', 0x00},
         0,
         "a",
         7},
        {"extended short form", Kind::kStringEx, {0x04, 'a', 'b', 'c', 0x00}, 0, "abc", 5},
        {"extended prefix 0", Kind::kStringEx, {0x00, 'x'}, 0, kUntouched, 1},
        {"extended escaped form",
         Kind::kStringEx,
         {0xFF, 0x00, 0x00, 0x00, 0x04, 'a', 'b', 'c', 0},
         0,
         "abc",
         9},
        {"extended escaped prefix 0",
         Kind::kStringEx,
         {0xFF, 0x00, 0x00, 0x00, 0x00},
         0,
         kUntouched,
         5},
        {"large string",
         Kind::kLargeString,
         {0x00, 0x00, 0x00, 0x04, 'a', 'b', 'c', 0x00},
         65001,
         "abc",
         8},
        {"large string prefix 0", Kind::kLargeString, {0x00, 0x00, 0x00, 0x00}, 0, kUntouched, 4},
    };
    for (const StringCase& c : cases) {
        SCOPED_TRACE(c.name);
        const wxMemoryBuffer frame = MakeFrame(c.wire);
        BufferReader reader(frame);
        wxString text = kUntouched;
        EXPECT_TRUE(ReadText(reader, c.kind, &text, c.codePage));
        EXPECT_EQ(text, c.expected);
        EXPECT_EQ(reader.GetPosition(), c.consumed);
    }
}

TEST(BufferReaderTest, ExtendedStringLengthByteBoundary) {
    // 253 text bytes: n = 254 = 0xFE travels in the single length byte.
    Bytes shortForm{0xFE};
    shortForm.insert(shortForm.end(), 253, 'a');
    shortForm.push_back(0x00);
    // 254 text bytes: n = 255 needs the escape 0xFF and four length bytes.
    Bytes escaped{0xFF, 0x00, 0x00, 0x00, 0xFF};
    escaped.insert(escaped.end(), 254, 'b');
    escaped.push_back(0x00);

    wxString text;
    const wxMemoryBuffer shortFrame = MakeFrame(shortForm);
    BufferReader shortReader(shortFrame);
    ASSERT_TRUE(shortReader.GetStringEx(&text, 0));
    EXPECT_EQ(text, wxString('a', 253));
    EXPECT_EQ(shortReader.GetPosition(), 255u);

    const wxMemoryBuffer escapedFrame = MakeFrame(escaped);
    BufferReader escapedReader(escapedFrame);
    ASSERT_TRUE(escapedReader.GetStringEx(&text, 0));
    EXPECT_EQ(text, wxString('b', 254));
    EXPECT_EQ(escapedReader.GetPosition(), 260u);
}

struct FailureCase {
    const char* name;
    Bytes wire;  // read from offset 1: the first byte is padding
    std::function<bool(BufferReader&)> read;
};

TEST(BufferReaderTest, FailedReadsLeaveThePositionAndTheTarget) {
    wxString text = "keep";
    wxMemoryBuffer raw;
    raw.AppendData("keep", 4);
    short s = 5;
    unsigned int u = 5;
    const auto string = [&text](BufferReader& r) { return r.GetString(&text, 0); };
    const auto stringEx = [&text](BufferReader& r) { return r.GetStringEx(&text, 0); };
    const auto large = [&text](BufferReader& r) { return r.GetLargeString(&text, 65001); };
    const auto buffer = [&raw](BufferReader& r) { return r.GetBuffer(&raw); };
    const auto largeBuffer = [&raw](BufferReader& r) { return r.GetLargeBuffer(&raw); };
    const FailureCase cases[] = {
        {"16-bit with one byte left",
         {0x00, 0x12},
         [&s](BufferReader& r) { return r.GetInteger(&s); }},
        {"32-bit with three bytes left",
         {0x00, 1, 2, 3},
         [&u](BufferReader& r) { return r.GetInteger(&u); }},
        {"bool at the end",
         {0x00},
         [](BufferReader& r) {
             bool b = false;
             return r.GetBool(&b);
         }},
        {"string prefix cut", {0x00, 0x00}, string},
        {"string body short by one", {0x00, 0x00, 0x04, 'a', 'b', 'c'}, string},
        {"extended with nothing left", {0x00}, stringEx},
        {"extended 0xFE is a length, not an escape",
         {0x00, 0xFE, 0xFF, 0x00, 0x00, 0x00, 0x01},
         stringEx},
        {"extended escape cut", {0x00, 0xFF, 0x00, 0x00, 0x00}, stringEx},
        {"extended escaped body short", {0x00, 0xFF, 0x00, 0x00, 0x01, 0x00, 'a'}, stringEx},
        {"large string prefix cut", {0x00, 0x00, 0x00, 0x01}, large},
        {"large string near 2^32", {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 'a', 0x00}, large},
        {"buffer body short", {0x00, 0x00, 0x03, 0xAA, 0xBB}, buffer},
        {"large buffer near 2^32", {0x00, 0xFF, 0xFF, 0xFF, 0xFE, 0xAA, 0xBB}, largeBuffer},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.name);
        const wxMemoryBuffer frame = MakeFrame(c.wire);
        BufferReader reader(frame, 1);
        EXPECT_FALSE(c.read(reader));
        EXPECT_EQ(reader.GetPosition(), 1u);
    }
    EXPECT_EQ(text, "keep");
    EXPECT_EQ(util_test::BytesOf(raw), (Bytes{'k', 'e', 'e', 'p'}));
    EXPECT_EQ(s, 5);
    EXPECT_EQ(u, 5u);
}

TEST(BufferReaderTest, InvalidUtf8ReadsAsEmptyAndTheNextFieldStillReads) {
    const Bytes invalidBodies[] = {
        {0xC3, 0x28},              // continuation byte missing
        {0xC0, 0x80},              // overlong zero
        {0xE0, 0x80, 0xAF},        // overlong slash
        {0xED, 0xA0, 0x80},        // surrogate
        {0xF4, 0x90, 0x80, 0x80},  // above U+10FFFF
        {0xFF},                    // never valid
        {'o', 'k', 0xC3},          // cut at the end
    };
    for (const Bytes& body : invalidBodies) {
        SCOPED_TRACE(::testing::PrintToString(body));
        Bytes wire{0x00, static_cast<unsigned char>(body.size() + 1)};
        // Room first: GCC 12 misreads the growing insert as out of bounds (-Warray-bounds).
        wire.reserve(wire.size() + body.size() + 5);
        wire.insert(wire.end(), body.begin(), body.end());
        wire.insert(wire.end(), {0x00, 0x00, 0x02, 'Z', 0x00});
        const wxMemoryBuffer frame = MakeFrame(wire);
        BufferReader reader(frame);
        wxString first = "stale";
        wxString second;
        EXPECT_TRUE(reader.GetString(&first, util::kCodePageUtf8));
        EXPECT_EQ(first, "");
        EXPECT_TRUE(reader.GetString(&second, util::kCodePageUtf8));
        EXPECT_EQ(second, "Z");
    }
}

TEST(BufferReaderTest, BufferKindsCopyRawBytesAndGrowTheTarget) {
    const wxMemoryBuffer frame = MakeFrame({0x00, 0x03, 0x00, 0xFF, 0x00,  // buffer
                                            0x00, 0x00,                    // empty buffer
                                            0x00, 0x00, 0x00, 0x02, 'h', 'i'});
    BufferReader reader(frame);

    wxMemoryBuffer small(0);
    ASSERT_TRUE(reader.GetBuffer(&small));
    EXPECT_EQ(util_test::BytesOf(small), (Bytes{0x00, 0xFF, 0x00}));
    EXPECT_EQ(small.GetBufSize(), 3u + 1024u);

    wxMemoryBuffer kept;
    kept.AppendData("xy", 2);
    ASSERT_TRUE(reader.GetBuffer(&kept));
    EXPECT_EQ(util_test::BytesOf(kept), (Bytes{'x', 'y'}));

    // A target that is large enough is reused, its old data replaced.
    wxMemoryBuffer roomy(64);
    roomy.AppendData("abcdef", 6);
    const void* before = roomy.GetData();
    ASSERT_TRUE(reader.GetLargeBuffer(&roomy));
    EXPECT_EQ(util_test::BytesOf(roomy), (Bytes{'h', 'i'}));
    EXPECT_EQ(roomy.GetData(), before);
    EXPECT_EQ(reader.GetRemaining(), 0u);
}

TEST(BufferReaderTest, InternalGetStringReadsABodyAtThePosition) {
    const wxMemoryBuffer frame = MakeFrame({'h', 'e', 'y', 0x00, 'x'});
    BufferReader reader(frame);
    wxString text;
    ASSERT_TRUE(reader.InternalGetString(4, &text, 0));
    EXPECT_EQ(text, "hey");
    EXPECT_EQ(reader.GetPosition(), 4u);
    EXPECT_FALSE(reader.InternalGetString(2, &text, 0));
    EXPECT_EQ(reader.GetPosition(), 4u);
}

}  // namespace
