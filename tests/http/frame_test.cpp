// WebSocket frame headers on plain bytes: the three length forms, masking,
// every split of a frame, the payload limit, and outgoing frames.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "http/frame.h"

namespace {

using http::BuildFrame;
using http::FrameHeader;
using http::FrameParse;
using http::ParseFrameHeader;
using Bytes = std::vector<uint8_t>;

constexpr uint64_t kNoLimit = std::numeric_limits<uint64_t>::max();

// RFC 6455, 5.7: a masked text frame carrying "Hello".
const Bytes kMaskedHello = {0x81, 0x85, 0x37, 0xFA, 0x21, 0x3D, 0x7F, 0x9F, 0x4D, 0x51, 0x58};

FrameParse Parse(const Bytes& bytes, uint64_t limit, FrameHeader& header) {
    return ParseFrameHeader(bytes.data(), bytes.size(), limit, header);
}

Bytes WithPayload(Bytes head, size_t payload) {
    head.resize(head.size() + payload, 'p');
    return head;
}

TEST(ParseFrameHeaderTest, LengthFormsAndMasking) {
    struct Case {
        const char* what;
        Bytes bytes;
        bool final;
        uint8_t opcode;
        bool masked;
        Bytes mask;
        uint64_t payloadLength;
        size_t headerLength;
    };
    const Case cases[] = {
        {"7-bit unmasked", WithPayload({0x81, 0x05}, 5), true, 1, false, {0, 0, 0, 0}, 5, 2},
        {"7-bit masked", kMaskedHello, true, 1, true, {0x37, 0xFA, 0x21, 0x3D}, 5, 6},
        {"empty ping", {0x89, 0x00}, true, 9, false, {0, 0, 0, 0}, 0, 2},
        {"125 bytes", WithPayload({0x82, 0x7D}, 125), true, 2, false, {0, 0, 0, 0}, 125, 2},
        {"16-bit unmasked",
         WithPayload({0x02, 0x7E, 0x01, 0x00}, 256),
         false,
         2,
         false,
         {0, 0, 0, 0},
         256,
         4},
        {"16-bit masked",
         WithPayload({0x82, 0xFE, 0xFF, 0xFF, 1, 2, 3, 4}, 65535),
         true,
         2,
         true,
         {1, 2, 3, 4},
         65535,
         8},
        {"64-bit unmasked",
         WithPayload({0x82, 0x7F, 0, 0, 0, 0, 0, 1, 0, 0}, 65536),
         true,
         2,
         false,
         {0, 0, 0, 0},
         65536,
         10},
        {"64-bit masked",
         WithPayload({0x80, 0xFF, 0, 0, 0, 0, 0, 1, 0, 1, 9, 8, 7, 6}, 65537),
         true,
         0,
         true,
         {9, 8, 7, 6},
         65537,
         14},
        // The three reserved bits are ignored.
        {"reserved bits", {0x7A, 0x00}, false, 10, false, {0, 0, 0, 0}, 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FrameHeader header;
        ASSERT_EQ(Parse(c.bytes, kNoLimit, header), FrameParse::Complete);
        EXPECT_EQ(header.final, c.final);
        EXPECT_EQ(header.opcode, c.opcode);
        EXPECT_EQ(header.masked, c.masked);
        if (c.masked) {
            EXPECT_EQ(Bytes(header.mask, header.mask + 4), c.mask);
        }
        EXPECT_EQ(header.payloadLength, c.payloadLength);
        EXPECT_EQ(header.headerLength, c.headerLength);
        EXPECT_EQ(header.headerLength + header.payloadLength, c.bytes.size());
    }
}

TEST(ParseFrameHeaderTest, EverySplitOfAMaskedFrameNeedsMoreUntilComplete) {
    for (size_t n = 0; n < kMaskedHello.size(); ++n) {
        FrameHeader header;
        EXPECT_EQ(ParseFrameHeader(kMaskedHello.data(), n, kNoLimit, header), FrameParse::NeedMore)
            << n << " bytes";
    }
    // The same for the 64-bit form with its header cut anywhere.
    const Bytes big = WithPayload({0x82, 0xFF, 0, 0, 0, 0, 0, 1, 0, 0, 1, 2, 3, 4}, 65536);
    for (size_t n = 0; n < 20; ++n) {
        FrameHeader header;
        EXPECT_EQ(ParseFrameHeader(big.data(), n, kNoLimit, header), FrameParse::NeedMore) << n;
    }
    FrameHeader header;
    EXPECT_EQ(ParseFrameHeader(big.data(), big.size() - 1, kNoLimit, header), FrameParse::NeedMore);
    EXPECT_EQ(Parse(big, kNoLimit, header), FrameParse::Complete);
}

TEST(ParseFrameHeaderTest, LengthAboveTheLimitIsRefusedBeforeThePayload) {
    // 2^63 announced, masked, with neither the mask nor any payload present.
    const Bytes huge = {0x82, 0xFF, 0x80, 0, 0, 0, 0, 0, 0, 0};
    FrameHeader header;
    EXPECT_EQ(Parse(huge, 256ULL * 1024 * 1024, header), FrameParse::TooLarge);
    EXPECT_EQ(header.payloadLength, 1ULL << 63);
    EXPECT_EQ(Parse(huge, kNoLimit - 1, header), FrameParse::NeedMore);

    // The largest length with no limit at all must not overflow "have we got it all".
    const Bytes largest = {0x82, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 1, 2, 3, 4};
    EXPECT_EQ(Parse(largest, kNoLimit, header), FrameParse::NeedMore);
    EXPECT_EQ(header.payloadLength, kNoLimit);

    // A limit of 0 still lets empty control frames through.
    EXPECT_EQ(Parse({0x88, 0x00}, 0, header), FrameParse::Complete);
    EXPECT_EQ(Parse({0x88, 0x01}, 0, header), FrameParse::TooLarge);
}

TEST(ParseFrameHeaderTest, LimitBoundaryInEachForm) {
    struct Case {
        const char* what;
        Bytes head;
        uint64_t length;
    };
    const Case cases[] = {
        {"7-bit", {0x82, 0x7D}, 125},
        {"16-bit", {0x82, 0x7E, 0x01, 0x2C}, 300},
        {"64-bit", {0x82, 0x7F, 0, 0, 0, 0, 0, 1, 0, 0}, 65536},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Bytes frame = WithPayload(c.head, static_cast<size_t>(c.length));
        FrameHeader header;
        EXPECT_EQ(Parse(frame, c.length, header), FrameParse::Complete);
        EXPECT_EQ(Parse(frame, c.length - 1, header), FrameParse::TooLarge);
        // Refused from the header alone, before any payload has arrived.
        EXPECT_EQ(Parse(c.head, c.length - 1, header), FrameParse::TooLarge);
        EXPECT_EQ(Parse(c.head, c.length, header), FrameParse::NeedMore);
    }
}

TEST(ParseFrameHeaderTest, ConsumesFrameAfterFrame) {
    Bytes stream = kMaskedHello;
    const std::string pong = BuildFrame(0x0A, nullptr, 0);
    stream.insert(stream.end(), pong.begin(), pong.end());
    const std::string binary = BuildFrame(0x02, "\x01\x02\x03", 3);
    stream.insert(stream.end(), binary.begin(), binary.end());

    std::vector<std::pair<uint8_t, std::string>> seen;
    size_t pos = 0;
    for (;;) {
        FrameHeader header;
        const FrameParse state =
            ParseFrameHeader(stream.data() + pos, stream.size() - pos, kNoLimit, header);
        if (state != FrameParse::Complete) {
            EXPECT_EQ(state, FrameParse::NeedMore);
            break;
        }
        Bytes payload(
            stream.begin() + static_cast<long>(pos + header.headerLength),
            stream.begin() + static_cast<long>(pos + header.headerLength + header.payloadLength));
        if (header.masked) {
            http::UnmaskPayload(payload.data(), payload.size(), header.mask);
        }
        seen.emplace_back(header.opcode, std::string(payload.begin(), payload.end()));
        pos += header.headerLength + static_cast<size_t>(header.payloadLength);
    }
    EXPECT_EQ(pos, stream.size());
    const std::vector<std::pair<uint8_t, std::string>> expected = {
        {1, "Hello"}, {10, ""}, {2, "\x01\x02\x03"}};
    EXPECT_EQ(seen, expected);
}

TEST(UnmaskPayloadTest, Rfc6455ExampleAndInverse) {
    const uint8_t mask[4] = {0x37, 0xFA, 0x21, 0x3D};
    Bytes payload = {0x7F, 0x9F, 0x4D, 0x51, 0x58};
    http::UnmaskPayload(payload.data(), payload.size(), mask);
    EXPECT_EQ(std::string(payload.begin(), payload.end()), "Hello");
    http::UnmaskPayload(payload.data(), payload.size(), mask);
    EXPECT_EQ(payload, (Bytes{0x7F, 0x9F, 0x4D, 0x51, 0x58}));
    http::UnmaskPayload(nullptr, 0, mask);
}

TEST(BuildFrameTest, ShortestLengthFormFinalAndUnmasked) {
    struct Case {
        size_t length;
        Bytes head;
    };
    const Case cases[] = {
        {0, {0x82, 0x00}},
        {125, {0x82, 0x7D}},
        {126, {0x82, 0x7E, 0x00, 0x7E}},
        {65535, {0x82, 0x7E, 0xFF, 0xFF}},
        {65536, {0x82, 0x7F, 0, 0, 0, 0, 0, 0x01, 0x00, 0x00}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        std::string payload(c.length, '\0');
        for (size_t i = 0; i < c.length; ++i) {
            payload[i] = static_cast<char>(i * 7);
        }
        const std::string frame = BuildFrame(0x02, payload.data(), payload.size());
        ASSERT_EQ(frame.size(), c.head.size() + c.length);
        EXPECT_EQ(Bytes(frame.begin(), frame.begin() + static_cast<long>(c.head.size())), c.head);
        EXPECT_EQ(frame.substr(c.head.size()), payload);

        FrameHeader header;
        ASSERT_EQ(ParseFrameHeader(reinterpret_cast<const uint8_t*>(frame.data()), frame.size(),
                                   kNoLimit, header),
                  FrameParse::Complete);
        EXPECT_TRUE(header.final);
        EXPECT_FALSE(header.masked);
        EXPECT_EQ(header.payloadLength, c.length);
    }
    EXPECT_EQ(BuildFrame(0x01, "Hi", 2), std::string("\x81\x02Hi", 4));
    EXPECT_EQ(BuildFrame(0x08, nullptr, 0), std::string("\x88\x00", 2));
    EXPECT_EQ(BuildFrame(0x09, nullptr, 0), std::string("\x89\x00", 2));
}

}  // namespace
