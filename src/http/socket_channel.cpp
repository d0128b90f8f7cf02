#include "http/socket_channel.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>

#include "http/deadline.h"

namespace http {

SocketChannel::SocketChannel(int socket) : socket_(socket) {
    // A blocking send gives up after the stall limit instead of waiting for
    // a peer that never reads.
    timeval limit{kWriteStallMs / 1000, 0};
    setsockopt(socket_, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    // Every answer leaves in one write: holding its tail back until the
    // peer acknowledges the head (Nagle) only adds the peer's delayed-ACK
    // wait, tens of milliseconds, to each exchange that takes two writes.
    const int on = 1;
    setsockopt(socket_, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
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
    pollfd fd{socket_, POLLRDHUP, 0};
    return ::poll(&fd, 1, 0) > 0 && (fd.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0;
}

void SocketChannel::Shutdown() {
    std::lock_guard<std::mutex> guard(stateMutex_);
    if (socket_ >= 0 && !shutDown_) {
        ::shutdown(socket_, SHUT_RDWR);
        shutDown_ = true;
    }
}

void SocketChannel::ShutdownWrite() {
    std::lock_guard<std::mutex> guard(stateMutex_);
    if (socket_ >= 0 && !shutDown_) {
        ::shutdown(socket_, SHUT_WR);
    }
}

void SocketChannel::Close() {
    std::lock_guard<std::mutex> guard(stateMutex_);
    if (socket_ >= 0) {
        if (!shutDown_) {
            ::shutdown(socket_, SHUT_RDWR);
        }
        ::close(socket_);
        socket_ = -1;
        shutDown_ = true;
    }
}

int SocketChannel::Wait(short events, int timeoutMs) const {
    pollfd fd{socket_, events, 0};
    const long long deadline = DeadlineAfter(timeoutMs);
    for (;;) {
        const int r = poll(&fd, 1, MillisecondsLeft(deadline));
        if (r > 0) {
            return 1;
        }
        if (r == 0) {
            return 0;
        }
        if (errno != EINTR) {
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
        const ssize_t n = recv(socket_, buffer, capacity, 0);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        return n < 0 ? kError : static_cast<long>(n);
    }
}

bool SocketChannel::Write(const char* data, size_t length) {
    size_t sent = 0;
    while (sent < length) {
        const ssize_t n = send(socket_, data + sent, length - sent, MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        sent += static_cast<size_t>(n);
    }
    return true;
}

}  // namespace http
