// The RC4 stream cipher, used only to wrap the session-opening tokens that
// pages and agent exchange (the keys are shared settings, not secrets of TLS
// strength; the channel itself is protected by TLS).
#pragma once

#include <cstddef>
#include <cstdint>

namespace util::rc4 {

struct State {
    uint8_t s[256];
    uint8_t i = 0;
    uint8_t j = 0;
};

// The key schedule over length key bytes.
void PrepareKey(const uint8_t* key, size_t length, State& state);
// XORs the key stream over buffer in place, advancing the state.
void _RC4(uint8_t* buffer, size_t length, State& state);

}  // namespace util::rc4
