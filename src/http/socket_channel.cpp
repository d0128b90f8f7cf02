#include "http/socket_channel.h"

#include "http/deadline.h"
#include "portability/socket_ops.h"

namespace http {

SocketChannel::SocketChannel(int socket) : socket_(socket) {
    // A blocking send gives up after the stall limit instead of waiting for
    // a peer that never reads.
    portability::SetSendTimeout(socket_, kWriteStallMs);
    // Every answer leaves in one write: holding its tail back until the
    // peer acknowledges the head (Nagle) only adds the peer's delayed-ACK
    // wait, tens of milliseconds, to each exchange that takes two writes.
    portability::SetNoDelay(socket_);
}

SocketChannel::~SocketChannel() {
    Close();
}

bool SocketChannel::IsOpen() const {
    std::lock_guard<std::mutex> guard(stateMutex_);
    return socket_ >= 0 && !shutDown_;
}

bool SocketChannel::PeerGone() const {
    std::lock_guard<std::mutex> guard(stateMutex_);
    if (socket_ < 0 || shutDown_) {
        return true;
    }
    return portability::PeerHungUp(socket_);
}

void SocketChannel::Shutdown() {
    std::lock_guard<std::mutex> guard(stateMutex_);
    if (socket_ >= 0 && !shutDown_) {
        portability::ShutdownSocket(socket_, false);
        shutDown_ = true;
    }
}

void SocketChannel::ShutdownWrite() {
    std::lock_guard<std::mutex> guard(stateMutex_);
    if (socket_ >= 0 && !shutDown_) {
        portability::ShutdownSocket(socket_, true);
    }
}

void SocketChannel::Close() {
    std::lock_guard<std::mutex> guard(stateMutex_);
    if (socket_ >= 0) {
        if (!shutDown_) {
            portability::ShutdownSocket(socket_, false);
        }
        portability::CloseSocket(socket_);
        socket_ = -1;
        shutDown_ = true;
    }
}

int SocketChannel::Wait(short events, int timeoutMs) const {
    portability::SocketPoll fd{socket_, events, 0};
    const long long deadline = DeadlineAfter(timeoutMs);
    // Where a shutdown does not wake a waiting poll, the wait goes in slices
    // and looks at the channel's state between them.
    const int slice = portability::ShutdownWakeSliceMs();
    for (;;) {
        int left = MillisecondsLeft(deadline);
        const bool sliced = slice > 0 && (left < 0 || left > slice);
        if (sliced) {
            left = slice;
        }
        const int r = portability::PollSockets(&fd, 1, left);
        if (r > 0) {
            return 1;
        }
        if (r == 0) {
            if (!sliced) {
                return 0;
            }
            std::lock_guard<std::mutex> guard(stateMutex_);
            if (shutDown_) {
                return -1;
            }
            continue;
        }
        if (!portability::IsInterruption(portability::LastSocketError())) {
            return -1;
        }
    }
}

long SocketChannel::WaitInput(int timeoutMs) {
    const int ready = Wait(POLLIN, timeoutMs);
    if (ready <= 0) {
        return ready == 0 ? kTimedOut : kError;
    }
    SetInputReady();
    return 1;
}

long SocketChannel::Read(char* buffer, size_t capacity, int timeoutMs) {
    if (!TakeInputReady() && timeoutMs >= 0) {
        const int ready = Wait(POLLIN, timeoutMs);
        if (ready <= 0) {
            return ready == 0 ? kTimedOut : kError;
        }
    }
    for (;;) {
        const long n = portability::ReceiveSome(socket_, buffer, capacity);
        if (n < 0 && portability::IsInterruption(portability::LastSocketError())) {
            continue;
        }
        return n < 0 ? kError : n;
    }
}

bool SocketChannel::Write(const char* data, size_t length) {
    size_t sent = 0;
    while (sent < length) {
        const long n = portability::SendSome(socket_, data + sent, length - sent);
        if (n < 0) {
            if (portability::IsInterruption(portability::LastSocketError())) {
                continue;
            }
            return false;
        }
        sent += static_cast<size_t>(n);
    }
    return true;
}

}  // namespace http
