// WebSocket frame headers (RFC 6455) on plain bytes, apart from any socket:
// parsing answers "need more", "complete" or "too large", and framing builds
// one outgoing frame.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace http {

struct FrameHeader {
    bool final = false;
    uint8_t opcode = 0;
    bool masked = false;
    uint8_t mask[4] = {0, 0, 0, 0};
    uint64_t payloadLength = 0;
    size_t headerLength = 0;
};

enum class FrameParse {
    NeedMore,  // the header, or its payload, has not fully arrived
    Complete,  // header and whole payload are in the bytes given
    TooLarge,  // the payload is above the limit: no need to wait for it
};

// Reads the frame header at the front of data. The payload limit is checked
// before any length arithmetic, so a 64-bit length cannot overflow the check.
FrameParse ParseFrameHeader(const uint8_t* data, size_t length, uint64_t payloadLimit,
                            FrameHeader& header);

// XORs payload byte i with mask byte i mod 4.
void UnmaskPayload(uint8_t* payload, size_t length, const uint8_t mask[4]);

// One final, unmasked frame carrying payload, in the shortest length form.
std::string BuildFrame(uint8_t opcode, const void* payload, size_t length);

}  // namespace http
