#include "util/rc4.h"

#include <utility>

namespace util::rc4 {

void PrepareKey(const uint8_t* key, size_t length, State& state) {
    for (int n = 0; n < 256; ++n) {
        state.s[n] = static_cast<uint8_t>(n);
    }
    state.i = 0;
    state.j = 0;
    if (length == 0) {
        return;
    }
    uint8_t j = 0;
    for (size_t n = 0; n < 256; ++n) {
        j = static_cast<uint8_t>(j + state.s[n] + key[n % length]);
        std::swap(state.s[n], state.s[j]);
    }
}

void _RC4(uint8_t* buffer, size_t length, State& state) {
    for (size_t n = 0; n < length; ++n) {
        state.i = static_cast<uint8_t>(state.i + 1);
        state.j = static_cast<uint8_t>(state.j + state.s[state.i]);
        std::swap(state.s[state.i], state.s[state.j]);
        buffer[n] ^= state.s[static_cast<uint8_t>(state.s[state.i] + state.s[state.j])];
    }
}

}  // namespace util::rc4
