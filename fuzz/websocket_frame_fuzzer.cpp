// Reads frame after frame out of arbitrary bytes with a fuzz-chosen payload
// limit, unmasking each payload. Checks, besides memory safety: a complete
// frame fits the bytes and the limit, one byte less of it waits for more, a
// refused frame is above the limit, unmasking twice restores the payload, and
// the payload framed again parses back to the same length and opcode.
#include "fuzz_check.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "http/frame.h"

namespace {

// First byte: below 0x80 a small limit (0-127); otherwise an all-ones limit
// shifted right by the low six bits, up to no limit at all.
uint64_t Limit(uint8_t selector) {
    if (selector < 0x80) {
        return selector;
    }
    return UINT64_MAX >> (selector & 0x3F);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0 || size > 1u << 20) {
        return 0;
    }
    const uint64_t limit = Limit(data[0]);
    size_t pos = 1;
    while (pos < size) {
        const uint8_t* frame = data + pos;
        const size_t available = size - pos;
        http::FrameHeader header;
        const http::FrameParse state = http::ParseFrameHeader(frame, available, limit, header);
        if (state == http::FrameParse::TooLarge) {
            Check(header.payloadLength > limit);
            break;
        }
        if (state == http::FrameParse::NeedMore) {
            break;
        }
        const size_t lengthBytes[] = {2, 4, 10};
        bool knownForm = false;
        for (size_t n : lengthBytes) {
            knownForm = knownForm || header.headerLength == n + (header.masked ? 4 : 0);
        }
        Check(knownForm);
        Check(header.payloadLength <= limit);
        Check(header.payloadLength <= available - header.headerLength);
        const size_t total = header.headerLength + static_cast<size_t>(header.payloadLength);
        http::FrameHeader shorter;
        Check(http::ParseFrameHeader(frame, total - 1, limit, shorter) ==
              http::FrameParse::NeedMore);

        const std::vector<uint8_t> original(frame + header.headerLength, frame + total);
        std::vector<uint8_t> payload = original;
        if (header.masked) {
            http::UnmaskPayload(payload.data(), payload.size(), header.mask);
            std::vector<uint8_t> again = payload;
            http::UnmaskPayload(again.data(), again.size(), header.mask);
            Check(again == original);
        }

        const std::string rebuilt = http::BuildFrame(header.opcode, payload.data(), payload.size());
        http::FrameHeader echo;
        Check(http::ParseFrameHeader(reinterpret_cast<const uint8_t*>(rebuilt.data()),
                                     rebuilt.size(), UINT64_MAX,
                                     echo) == http::FrameParse::Complete);
        Check(echo.final && !echo.masked && echo.opcode == header.opcode);
        Check(echo.payloadLength == payload.size());
        Check(echo.headerLength + payload.size() == rebuilt.size());
        Check(payload.empty() ||
              std::memcmp(rebuilt.data() + echo.headerLength, payload.data(), payload.size()) == 0);
        pos += total;
    }
    return 0;
}
