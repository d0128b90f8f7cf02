// The wait before a receive, in terms of the seam's poll: the same on both
// systems once the wake signal is a socket (Windows) or a pipe (POSIX).
#include <algorithm>
#include <chrono>
#include <climits>

#include "portability/socket_ops.h"

namespace portability {

ReceiveWait WaitToReceive(int socket, const WakeSignal& wake, int timeoutMs) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        int waitMs = -1;
        if (timeoutMs >= 0) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now())
                    .count();
            waitMs = static_cast<int>(std::clamp<long long>(left, 0, INT_MAX));
        }
        SocketPoll entries[2] = {{wake.Watch(), POLLIN, 0}, {socket, POLLIN, 0}};
        const int ready = PollSockets(entries, 2, waitMs);
        if (ready < 0) {
            if (IsInterruption(LastSocketError())) {
                continue;
            }
            return ReceiveWait::Failed;
        }
        // A signal left in the wake signal is never drained: every waiter on
        // the socket, now or later, sees it.
        if (entries[0].revents != 0) {
            return ReceiveWait::Woken;
        }
        if (entries[1].revents != 0) {
            return ReceiveWait::Ready;
        }
        if (ready == 0 && waitMs >= 0 && Clock::now() >= deadline) {
            return ReceiveWait::TimedOut;
        }
    }
}

}  // namespace portability
