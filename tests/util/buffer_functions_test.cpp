// The C-heap answer builders and the byte dump for logs.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <string>

#include "util/buffer.h"
#include "util/buffer_dump.h"
#include "util/codec_test_helpers.h"

namespace {

namespace buffer = util::buffer;
using util_test::Bytes;
using util_test::BytesOf;

// Owns the block of one answer, as a family handler's caller does.
struct Answer {
    char* p = nullptr;
    unsigned int len = 0;
    ~Answer() { std::free(p); }
    Bytes bytes() const { return BytesOf(p, len); }
};

TEST(BufferFunctionsTest, IntegersAppendBigEndianFromAnEmptyBlock) {
    Answer a;
    ASSERT_NE(buffer::setByte(a.p, a.len, 0xAB), nullptr);
    ASSERT_NE(buffer::setShort(a.p, a.len, 0x1234), nullptr);
    ASSERT_NE(buffer::setInt(a.p, a.len, 0xDEADBEEFu), nullptr);
    char* const last = buffer::setLong(a.p, a.len, 0x0102030405060708ull);
    EXPECT_EQ(last, a.p);
    EXPECT_EQ(a.bytes(), (Bytes{0xAB, 0x12, 0x34, 0xDE, 0xAD, 0xBE, 0xEF, 1, 2, 3, 4, 5, 6, 7, 8}));
}

TEST(BufferFunctionsTest, ResizeThenSetNumericWritesTheLowBytes) {
    Answer a;
    ASSERT_NE(buffer::setByte(a.p, a.len, 0x01), nullptr);
    ASSERT_NE(buffer::resize(a.p, a.len, 3 + 8), nullptr);
    EXPECT_EQ(a.len, 1u);
    ASSERT_NE(buffer::setNumeric(a.p, a.len, 0xAABBCCDDu, 3), nullptr);
    ASSERT_NE(buffer::setNumeric(a.p, a.len, 0x0102030405060708ull, 8), nullptr);
    EXPECT_EQ(a.bytes(), (Bytes{0x01, 0xBB, 0xCC, 0xDD, 1, 2, 3, 4, 5, 6, 7, 8}));

    char* none = nullptr;
    unsigned int len = 0;
    EXPECT_EQ(buffer::setNumeric(none, len, 5, 2), nullptr);
    EXPECT_EQ(len, 0u);
}

TEST(BufferFunctionsTest, StringKindsTakeRawBytes) {
    Answer a;
    ASSERT_NE(buffer::setString(a.p, a.len, "abc", 3), nullptr);
    ASSERT_NE(buffer::setString(a.p, a.len, nullptr, 0), nullptr);
    ASSERT_NE(buffer::setStringEx(a.p, a.len, "x", 1), nullptr);
    // Socket data may hold zero bytes: they travel as they are.
    ASSERT_NE(buffer::setLargeString(a.p, a.len, "a\0b", 3), nullptr);
    EXPECT_EQ(a.bytes(), (Bytes{0x00, 0x04, 'a',  'b',  'c', 0x00,  //
                                0x00, 0x01, 0x00,                   //
                                0x02, 'x',  0x00,                   //
                                0x00, 0x00, 0x00, 0x04, 'a', 0x00, 'b', 0x00}));
}

TEST(BufferFunctionsTest, ExtendedStringBoundaryAndReadBack) {
    const std::string shortText(253, 's');
    const std::string longText(254, 'l');
    Answer a;
    ASSERT_NE(buffer::setStringEx(a.p, a.len, shortText.data(), 253), nullptr);
    ASSERT_NE(buffer::setStringEx(a.p, a.len, longText.data(), 254), nullptr);
    ASSERT_EQ(a.len, 255u + 260u);
    const Bytes bytes = a.bytes();
    EXPECT_EQ(bytes[0], 0xFE);
    EXPECT_EQ(Bytes(bytes.begin() + 255, bytes.begin() + 260), (Bytes{0xFF, 0, 0, 0, 0xFF}));

    wxMemoryBuffer frame;
    frame.AppendData(a.p, a.len);
    util::BufferReader reader(frame);
    wxString first;
    wxString second;
    ASSERT_TRUE(reader.GetStringEx(&first, 0));
    ASSERT_TRUE(reader.GetStringEx(&second, 0));
    EXPECT_EQ(first, shortText);
    EXPECT_EQ(second, longText);
}

TEST(BufferFunctionsTest, FieldsThatCannotBeAppendedLeaveTheBlock) {
    Answer a;
    ASSERT_NE(buffer::setShort(a.p, a.len, 0x0102), nullptr);
    char* const block = a.p;
    // A 65535-byte text needs n = 65536, which the 2-byte prefix cannot carry.
    const std::string big(0xFFFF, 'b');
    EXPECT_EQ(buffer::setString(a.p, a.len, big.data(), 0xFFFF), nullptr);
    EXPECT_EQ(buffer::setLargeString(a.p, a.len, big.data(), UINT_MAX), nullptr);
    EXPECT_EQ(buffer::setString(a.p, a.len, nullptr, 4), nullptr);
    // A length that would pass 2^32 cannot grow the block.
    unsigned int nearlyFull = UINT_MAX - 1;
    EXPECT_EQ(buffer::setShort(a.p, nearlyFull, 7), nullptr);
    EXPECT_EQ(nearlyFull, UINT_MAX - 1);
    EXPECT_EQ(a.p, block);
    EXPECT_EQ(a.bytes(), (Bytes{0x01, 0x02}));
}

TEST(BufferFunctionsTest, GetStringCopiesWhenEnoughIsAvailable) {
    const unsigned char source[] = {'a', 'b', 'c', 'd'};
    char* out = nullptr;
    EXPECT_EQ(buffer::getString(source, 4, 3, &out), source + 3);
    ASSERT_NE(out, nullptr);
    EXPECT_STREQ(out, "abc");
    std::free(out);

    out = nullptr;
    EXPECT_EQ(buffer::getString(source, 2, 3, &out), nullptr);
    EXPECT_EQ(out, nullptr);
}

TEST(BufferDumpTest, FormatsBytesForLogs) {
    const unsigned char bytes[] = {0x41, 0x0A, 0x00, 0xFF};
    EXPECT_EQ(util::wtcBufferToString(bytes, 2), "\\x41\\x0a");
    EXPECT_EQ(util::wtcBufferToString(bytes, 4), "\\x41\\x0a\\x00\\xff");
    EXPECT_EQ(util::wtcBufferToString(bytes, 0), "EMPTY");
    EXPECT_EQ(util::wtcBufferToString(nullptr, 4), "NULL");
}

}  // namespace
