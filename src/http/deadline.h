// Deadlines as milliseconds on the steady clock; -1 stands for "none".
#pragma once

#include <algorithm>
#include <chrono>
#include <climits>

namespace http {

inline long long SteadyNowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Now plus timeoutMs, or -1 when timeoutMs is negative (no deadline).
inline long long DeadlineAfter(int timeoutMs) {
    return timeoutMs < 0 ? -1 : SteadyNowMs() + timeoutMs;
}

// Milliseconds left until deadlineMs (never negative), or -1 without one.
inline int MillisecondsLeft(long long deadlineMs) {
    if (deadlineMs < 0) {
        return -1;
    }
    return static_cast<int>(std::clamp<long long>(deadlineMs - SteadyNowMs(), 0, INT_MAX));
}

}  // namespace http
