#include <fcntl.h>
#include <netinet/tcp.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <mutex>

#include "portability/socket_ops.h"

namespace portability {

void StartSockets() {
    static std::once_flag once;
    std::call_once(once, [] { std::signal(SIGPIPE, SIG_IGN); });
}

int OpenStreamSocket(bool nonBlocking) {
    return ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | (nonBlocking ? SOCK_NONBLOCK : 0), 0);
}

int AcceptSocket(int listener, sockaddr_in* peer) {
    socklen_t length = sizeof(sockaddr_in);
    return accept4(listener, reinterpret_cast<sockaddr*>(peer), peer != nullptr ? &length : nullptr,
                   SOCK_CLOEXEC);
}

bool SetSocketNonBlocking(int socket) {
    const int flags = fcntl(socket, F_GETFL);
    return flags >= 0 && fcntl(socket, F_SETFL, flags | O_NONBLOCK) == 0;
}

void CloseSocket(int socket) {
    ::close(socket);
}

void ShutdownSocket(int socket, bool writeOnly) {
    ::shutdown(socket, writeOnly ? SHUT_WR : SHUT_RDWR);
}

bool ConnectWithin(int socket, const sockaddr_in& address, int timeoutMs) {
    int result = ::connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    if (result != 0 && errno == EINPROGRESS) {
        pollfd waiting{socket, POLLOUT, 0};
        int error = ETIMEDOUT;
        socklen_t size = sizeof error;
        if (::poll(&waiting, 1, timeoutMs) == 1 &&
            ::getsockopt(socket, SOL_SOCKET, SO_ERROR, &error, &size) == 0) {
            result = error == 0 ? 0 : -1;
        }
    }
    const int flags = fcntl(socket, F_GETFL);
    return result == 0 && flags >= 0 && fcntl(socket, F_SETFL, flags & ~O_NONBLOCK) == 0;
}

bool SetSendTimeout(int socket, int milliseconds) {
    timeval limit{milliseconds / 1000, (milliseconds % 1000) * 1000};
    return setsockopt(socket, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit) == 0;
}

bool SetReceiveTimeout(int socket, int milliseconds) {
    timeval limit{milliseconds / 1000, (milliseconds % 1000) * 1000};
    return setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit) == 0;
}

void ShutdownAndWake(int socket) {
    ::shutdown(socket, SHUT_RDWR);
}

void SetNoDelay(int socket) {
    const int on = 1;
    setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

long SendSome(int socket, const char* data, std::size_t length) {
    return static_cast<long>(send(socket, data, length, MSG_NOSIGNAL));
}

long ReceiveSome(int socket, char* buffer, std::size_t capacity) {
    return static_cast<long>(recv(socket, buffer, capacity, 0));
}

int PollSockets(SocketPoll* entries, unsigned count, int timeoutMs) {
    pollfd fds[8];
    if (count > sizeof fds / sizeof fds[0]) {
        errno = EINVAL;
        return -1;
    }
    for (unsigned i = 0; i < count; ++i) {
        fds[i] = {entries[i].socket, entries[i].events, 0};
    }
    const int ready = poll(fds, count, timeoutMs);
    for (unsigned i = 0; i < count; ++i) {
        entries[i].revents = ready > 0 ? fds[i].revents : 0;
    }
    return ready;
}

int ShutdownWakeSliceMs() {
    return 0;
}

bool PeerHungUp(int socket) {
    pollfd fd{socket, POLLRDHUP, 0};
    return ::poll(&fd, 1, 0) > 0 && (fd.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0;
}

int LastSocketError() {
    return errno;
}

bool IsInterruption(int error) {
    return error == EINTR;
}

AcceptTrouble ClassifyAcceptError(int error) {
    switch (error) {
        case EINTR:
        case EAGAIN:
        case ECONNABORTED:
        case EPROTO:
        case EPERM:
            return AcceptTrouble::PeerOnly;
        case EMFILE:
        case ENFILE:
        case ENOBUFS:
        case ENOMEM:
            return AcceptTrouble::OutOfResources;
        default:
            return AcceptTrouble::ListenerGone;
    }
}

int OpenSpareDescriptor() {
    return open("/dev/null", O_RDONLY | O_CLOEXEC);
}

void CloseSpareDescriptor(int descriptor) {
    if (descriptor >= 0) {
        ::close(descriptor);
    }
}

bool WakeSignal::Open() {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) {
        return false;
    }
    watch_ = ends[0];
    signal_ = ends[1];
    return true;
}

void WakeSignal::Close() {
    for (int* fd : {&watch_, &signal_}) {
        if (*fd >= 0) {
            ::close(*fd);
            *fd = -1;
        }
    }
}

void WakeSignal::Signal() const {
    if (signal_ >= 0) {
        const char one = 1;
        [[maybe_unused]] const ssize_t n = write(signal_, &one, 1);
    }
}

void WakeSignal::Drain() const {
    char drain[64];
    while (read(watch_, drain, sizeof drain) > 0) {
    }
}

}  // namespace portability
