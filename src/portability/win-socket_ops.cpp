#include <mutex>

#include "portability/socket_ops.h"

namespace portability {

namespace {

SOCKET Handle(int socket) {
    return static_cast<SOCKET>(socket);
}

int FromHandle(SOCKET socket) {
    return socket == INVALID_SOCKET ? -1 : static_cast<int>(socket);
}

int Clamp(std::size_t length) {
    return length > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(length);
}

}  // namespace

void StartSockets() {
    static std::once_flag once;
    std::call_once(once, [] {
        WSADATA data;
        WSAStartup(MAKEWORD(2, 2), &data);
    });
}

int OpenStreamSocket(bool nonBlocking) {
    const SOCKET s =
        WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT);
    if (s != INVALID_SOCKET && nonBlocking) {
        u_long on = 1;
        ioctlsocket(s, FIONBIO, &on);
    }
    return FromHandle(s);
}

int AcceptSocket(int listener, sockaddr_in* peer) {
    int length = sizeof(sockaddr_in);
    const SOCKET s = accept(Handle(listener), reinterpret_cast<sockaddr*>(peer),
                            peer != nullptr ? &length : nullptr);
    if (s != INVALID_SOCKET) {
        // An accepted socket takes the listener's non-blocking mode: the
        // connections expect a blocking one, as on POSIX.
        u_long off = 0;
        ioctlsocket(s, FIONBIO, &off);
        SetHandleInformation(reinterpret_cast<HANDLE>(s), HANDLE_FLAG_INHERIT, 0);
    }
    return FromHandle(s);
}

bool SetSocketNonBlocking(int socket) {
    u_long on = 1;
    return ioctlsocket(Handle(socket), FIONBIO, &on) == 0;
}

void CloseSocket(int socket) {
    closesocket(Handle(socket));
}

void ShutdownSocket(int socket, bool writeOnly) {
    shutdown(Handle(socket), writeOnly ? SD_SEND : SD_BOTH);
}

bool ConnectWithin(int socket, const sockaddr_in& address, int timeoutMs) {
    const SOCKET s = Handle(socket);
    int result = connect(s, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    if (result != 0 && WSAGetLastError() == WSAEWOULDBLOCK) {
        // select, not WSAPoll: WSAPoll of older Windows never reports a
        // refused connection and would wait out the whole time-out.
        fd_set writable;
        fd_set failed;
        FD_ZERO(&writable);
        FD_ZERO(&failed);
        FD_SET(s, &writable);
        FD_SET(s, &failed);
        timeval limit{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
        int error = WSAETIMEDOUT;
        int size = sizeof error;
        if (select(0, nullptr, &writable, &failed, &limit) == 1 && FD_ISSET(s, &writable) &&
            getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &size) == 0) {
            result = error == 0 ? 0 : -1;
        }
    }
    u_long off = 0;
    return result == 0 && ioctlsocket(s, FIONBIO, &off) == 0;
}

bool SetSendTimeout(int socket, int milliseconds) {
    const DWORD limit = static_cast<DWORD>(milliseconds);
    return setsockopt(Handle(socket), SOL_SOCKET, SO_SNDTIMEO,
                      reinterpret_cast<const char*>(&limit), sizeof limit) == 0;
}

bool SetReceiveTimeout(int socket, int milliseconds) {
    const DWORD limit = static_cast<DWORD>(milliseconds);
    return setsockopt(Handle(socket), SOL_SOCKET, SO_RCVTIMEO,
                      reinterpret_cast<const char*>(&limit), sizeof limit) == 0;
}

void ShutdownAndWake(int socket) {
    shutdown(Handle(socket), SD_BOTH);
    CancelIoEx(reinterpret_cast<HANDLE>(Handle(socket)), nullptr);
}

void SetNoDelay(int socket) {
    const BOOL on = TRUE;
    setsockopt(Handle(socket), IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&on),
               sizeof on);
}

long SendSome(int socket, const char* data, std::size_t length) {
    return send(Handle(socket), data, Clamp(length), 0);
}

long ReceiveSome(int socket, char* buffer, std::size_t capacity) {
    return recv(Handle(socket), buffer, Clamp(capacity), 0);
}

int PollSockets(SocketPoll* entries, unsigned count, int timeoutMs) {
    WSAPOLLFD fds[8];
    if (count > sizeof fds / sizeof fds[0]) {
        WSASetLastError(WSAEINVAL);
        return -1;
    }
    for (unsigned i = 0; i < count; ++i) {
        // WSAPoll refuses the output-only bits in events.
        fds[i] = {Handle(entries[i].socket),
                  static_cast<short>(entries[i].events & (POLLIN | POLLOUT)), 0};
    }
    const int ready = WSAPoll(fds, count, timeoutMs);
    for (unsigned i = 0; i < count; ++i) {
        entries[i].revents = ready > 0 ? fds[i].revents : 0;
    }
    return ready;
}

int ShutdownWakeSliceMs() {
    return 250;
}

bool PeerHungUp(int socket) {
    WSAPOLLFD fd{Handle(socket), POLLRDNORM, 0};
    if (WSAPoll(&fd, 1, 0) <= 0) {
        return false;
    }
    if ((fd.revents & (POLLHUP | POLLERR)) != 0) {
        return true;
    }
    // Readable: either data or the end. A peek tells them apart and leaves
    // any data where it is.
    char byte;
    const int n = recv(Handle(socket), &byte, 1, MSG_PEEK);
    return n == 0 || (n < 0 && WSAGetLastError() != WSAEWOULDBLOCK);
}

int LastSocketError() {
    return WSAGetLastError();
}

bool IsInterruption(int error) {
    return error == WSAEINTR;
}

AcceptTrouble ClassifyAcceptError(int error) {
    switch (error) {
        case WSAEINTR:
        case WSAEWOULDBLOCK:
        case WSAECONNRESET:
        case WSAECONNABORTED:
            return AcceptTrouble::PeerOnly;
        case WSAEMFILE:
        case WSAENOBUFS:
            return AcceptTrouble::OutOfResources;
        default:
            return AcceptTrouble::ListenerGone;
    }
}

int OpenSpareDescriptor() {
    return -1;  // sockets are handles here: no small descriptor table to run out of
}

void CloseSpareDescriptor(int) {}

bool WakeSignal::Open() {
    // Two UDP sockets on the loopback: WSAPoll watches sockets only.
    const SOCKET watch = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    const SOCKET signal = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int length = sizeof address;
    u_long on = 1;
    if (watch == INVALID_SOCKET || signal == INVALID_SOCKET ||
        bind(watch, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        getsockname(watch, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
        connect(signal, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ioctlsocket(watch, FIONBIO, &on) != 0 || ioctlsocket(signal, FIONBIO, &on) != 0) {
        if (watch != INVALID_SOCKET) {
            closesocket(watch);
        }
        if (signal != INVALID_SOCKET) {
            closesocket(signal);
        }
        return false;
    }
    watch_ = FromHandle(watch);
    signal_ = FromHandle(signal);
    return true;
}

void WakeSignal::Close() {
    for (int* s : {&watch_, &signal_}) {
        if (*s >= 0) {
            closesocket(Handle(*s));
            *s = -1;
        }
    }
}

void WakeSignal::Signal() const {
    if (signal_ >= 0) {
        const char one = 1;
        send(Handle(signal_), &one, 1, 0);
    }
}

void WakeSignal::Drain() const {
    char drain[64];
    while (recv(Handle(watch_), drain, sizeof drain, 0) > 0) {
    }
}

}  // namespace portability
