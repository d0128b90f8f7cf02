// The socket calls that differ between the platforms, under one set of names:
// nix-socket_ops.cpp (POSIX sockets) and win-socket_ops.cpp (Winsock). The
// rest of the code holds a socket as an int: Winsock's handles are kernel
// handle values, which are significant in their low 32 bits only.
#pragma once

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#endif

#include <cstddef>

namespace portability {

// Once per process, before any other call here (more calls do nothing):
// Winsock started; on POSIX a vanished peer must show up as a failed write
// (the TLS library writes with write(2)), not as SIGPIPE.
void StartSockets();

// A TCP socket over IPv4 that started programs do not inherit; -1 on failure.
int OpenStreamSocket(bool nonBlocking);
// The next pending connection of listener (not inherited), its peer's address
// in *peer when not null; -1 on failure (see LastSocketError).
int AcceptSocket(int listener, sockaddr_in* peer);
bool SetSocketNonBlocking(int socket);
// Connects a non-blocking socket, waiting no longer than timeoutMs for the
// peer; once connected, the socket blocks again. False when the peer refused,
// the wait ran out or the socket failed (the caller still closes it).
bool ConnectWithin(int socket, const sockaddr_in& address, int timeoutMs);
void CloseSocket(int socket);
// Ends sending (writeOnly) or both directions.
void ShutdownSocket(int socket, bool writeOnly);
// Ends both directions and wakes a receive that another thread is blocked in
// on the socket: it then reads the end or fails (Winsock's shutdown alone
// leaves it waiting, so there the pending call is cancelled as well).
void ShutdownAndWake(int socket);
// A blocking send that makes no progress for this long fails (0: no limit).
// False when the socket refuses the time-out.
bool SetSendTimeout(int socket, int milliseconds);
bool SetReceiveTimeout(int socket, int milliseconds);
void SetNoDelay(int socket);

// One send or receive call: the count of bytes moved, or -1 (see
// LastSocketError). Sending never raises a signal.
long SendSome(int socket, const char* data, std::size_t length);
long ReceiveSome(int socket, char* buffer, std::size_t capacity);

// poll(2) over sockets: events and revents hold POLLIN, POLLOUT, POLLHUP and
// POLLERR. Returns the count of ready entries, 0 when timeoutMs passed
// (negative: no limit), -1 on failure.
struct SocketPoll {
    int socket;
    short events;
    short revents;
};
int PollSockets(SocketPoll* entries, unsigned count, int timeoutMs);

// 0 where shutting a socket down wakes a poll that waits on it (POSIX);
// otherwise the longest single wait, after which a waiter looks whether the
// socket was shut down meanwhile (wine's Winsock does not wake it).
int ShutdownWakeSliceMs();

// How a wait for bytes to receive ended.
enum class ReceiveWait {
    Ready,     // bytes, the end or an error wait on the socket: one receive takes it
    TimedOut,  // nothing came within the time
    Woken,     // the wake signal was given (the socket is being closed)
    Failed,    // the wait itself failed (see LastSocketError)
};
class WakeSignal;
// Waits until the socket has something to receive, timeoutMs has passed
// (negative: no limit) or wake is signalled, whichever comes first. Takes the
// place of a receive time-out: wine's Winsock never ends a receive that
// waits on one, and neither system lets a close from another thread end it.
ReceiveWait WaitToReceive(int socket, const WakeSignal& wake, int timeoutMs);

// Whether the peer has closed or reset the connection, without waiting and
// without taking any data that it sent.
bool PeerHungUp(int socket);

// The calling thread's last socket error, as the system numbers it.
int LastSocketError();
// Whether that error only says "try again" (an interrupted call).
bool IsInterruption(int error);

// What a failed accept means for the listening socket.
enum class AcceptTrouble {
    PeerOnly,        // that one peer's trouble (reset, aborted, interrupted)
    OutOfResources,  // descriptors or memory ran short: try again later
    ListenerGone,    // the listening socket itself cannot accept any more
};
AcceptTrouble ClassifyAcceptError(int error);

// A spare descriptor kept open so that, at the descriptor limit, it can be
// given up to accept and close a waiting peer (-1 where the system has no
// such limit for sockets).
int OpenSpareDescriptor();
void CloseSpareDescriptor(int descriptor);

// Wakes a thread that polls its Watch() socket or descriptor: Signal from any
// thread, Drain on the woken thread. Not copyable; Close is idempotent.
class WakeSignal {
  public:
    WakeSignal() = default;
    ~WakeSignal() { Close(); }
    WakeSignal(const WakeSignal&) = delete;
    WakeSignal& operator=(const WakeSignal&) = delete;

    bool Open();
    void Close();
    bool IsOpen() const { return watch_ >= 0; }
    int Watch() const { return watch_; }
    void Signal() const;
    void Drain() const;

  private:
    int watch_ = -1;
    int signal_ = -1;
};

}  // namespace portability
