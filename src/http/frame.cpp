#include "http/frame.h"

#include "util/big_endian.h"

namespace http {

FrameParse ParseFrameHeader(const uint8_t* data, size_t length, uint64_t payloadLimit,
                            FrameHeader& header) {
    if (length < 2) {
        return FrameParse::NeedMore;
    }
    header.final = (data[0] & 0x80) != 0;
    header.opcode = data[0] & 0x0F;
    header.masked = (data[1] & 0x80) != 0;
    const uint8_t shortLength = data[1] & 0x7F;
    size_t pos = 2;
    if (shortLength == 126) {
        if (length < 4) {
            return FrameParse::NeedMore;
        }
        header.payloadLength = (uint64_t{data[2]} << 8) | data[3];
        pos = 4;
    } else if (shortLength == 127) {
        if (length < 10) {
            return FrameParse::NeedMore;
        }
        uint64_t n = 0;
        for (size_t i = 2; i < 10; ++i) {
            n = (n << 8) | data[i];
        }
        header.payloadLength = n;
        pos = 10;
    } else {
        header.payloadLength = shortLength;
    }
    if (header.payloadLength > payloadLimit) {
        return FrameParse::TooLarge;
    }
    if (header.masked) {
        if (length < pos + 4) {
            return FrameParse::NeedMore;
        }
        for (size_t i = 0; i < 4; ++i) {
            header.mask[i] = data[pos + i];
        }
        pos += 4;
    }
    header.headerLength = pos;
    // pos <= 14 and payloadLength <= payloadLimit, so the subtraction is safe.
    if (length - pos < header.payloadLength) {
        return FrameParse::NeedMore;
    }
    return FrameParse::Complete;
}

void UnmaskPayload(uint8_t* payload, size_t length, const uint8_t mask[4]) {
    for (size_t i = 0; i < length; ++i) {
        payload[i] ^= mask[i % 4];
    }
}

std::string BuildFrame(uint8_t opcode, const void* payload, size_t length) {
    std::string frame;
    frame.reserve(length + 10);
    frame += static_cast<char>(0x80 | (opcode & 0x0F));
    if (length <= 125) {
        frame += static_cast<char>(length);
    } else if (length <= 0xFFFF) {
        frame += static_cast<char>(126);
        util::AppendBigEndian(frame, length, 2);
    } else {
        frame += static_cast<char>(127);
        util::AppendBigEndian(frame, length, 8);
    }
    if (length > 0) {
        frame.append(static_cast<const char*>(payload), length);
    }
    return frame;
}

}  // namespace http
