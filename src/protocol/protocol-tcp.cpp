#include "protocol/protocol-tcp.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "logging/relay.h"
#include "portability/socket_ops.h"
#include "protocol/answer_block.h"
#include "wtc/worker.h"

namespace {

using Clock = std::chrono::steady_clock;

// An open connection; the socket is closed when its last user lets go, so a
// close from one session cannot pull the socket from under another session's
// send or receive (nor let its number be reused meanwhile). Its wake signal
// ends the receives that wait on it when the page closes it.
class OpenSocket {
  public:
    explicit OpenSocket(int fd) : fd_(fd) {}
    ~OpenSocket() { portability::CloseSocket(fd_); }
    OpenSocket(const OpenSocket&) = delete;
    OpenSocket& operator=(const OpenSocket&) = delete;
    int Fd() const { return fd_; }
    const portability::WakeSignal& Wake() const { return wake_; }
    bool OpenWake() { return wake_.Open(); }

  private:
    const int fd_;
    portability::WakeSignal wake_;
};

// Handles come from pages: only sockets opened here may be used through them,
// never the agent's own sockets and files.
std::mutex sSocketsMutex;
std::map<unsigned int, std::shared_ptr<OpenSocket>> sSockets;

std::shared_ptr<OpenSocket> Find(unsigned int handle) {
    std::lock_guard<std::mutex> guard(sSocketsMutex);
    auto it = sSockets.find(handle);
    return it == sSockets.end() ? nullptr : it->second;
}

int RemainingMs(Clock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return static_cast<int>(std::clamp<long long>(left, 0, 24LL * 3600 * 1000));
}

// One connection attempt that waits no longer than the deadline; the
// connected (blocking) socket, or -1.
int Attempt(const sockaddr_in& address, Clock::time_point deadline) {
    const int fd = portability::OpenStreamSocket(true);
    if (fd < 0) {
        QX_LOG_ERROR("TCP|CONNECT: socket() fallita (%d)", portability::LastSocketError());
        return -1;
    }
    if (!portability::ConnectWithin(fd, address, RemainingMs(deadline))) {
        portability::CloseSocket(fd);
        return -1;
    }
    return fd;
}

// Seconds beyond what milliseconds can count wait as long as they can.
int Milliseconds(int seconds) {
    return seconds > INT_MAX / 1000 ? INT_MAX : seconds * 1000;
}

// A time-out the socket refuses makes the command fail; so does a negative
// one.
bool SetSendTimeout(int fd, int seconds) {
    return seconds >= 0 && portability::SetSendTimeout(fd, Milliseconds(seconds));
}

}  // namespace

bool tcpConnect(const char* host, unsigned short port, unsigned int timeout, unsigned int* handle) {
    if (handle == nullptr) {
        return false;
    }
    *handle = kTcpNoHandle;
    portability::StartSockets();
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    // No name resolution: a name is never connected, but like a refused
    // address it is tried until the time-out.
    const bool dotted = host != nullptr && ::inet_pton(AF_INET, host, &address.sin_addr) == 1;
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(timeout);
    for (;;) {
        if (dotted) {
            const int fd = Attempt(address, deadline);
            if (fd >= 0) {
                auto socket = std::make_shared<OpenSocket>(fd);
                if (!socket->OpenWake()) {
                    QX_LOG_ERROR("TCP|CONNECT: segnale di risveglio non creato (%d)",
                                 portability::LastSocketError());
                    return false;
                }
                std::lock_guard<std::mutex> guard(sSocketsMutex);
                *handle = static_cast<unsigned int>(fd);
                sSockets[*handle] = std::move(socket);
                return true;
            }
        }
        if (Clock::now() >= deadline) {
            return false;
        }
        // A refused attempt comes back at once: pause briefly instead of
        // spinning a processor until the time-out.
        std::this_thread::sleep_for(std::min<Clock::duration>(
            dotted ? std::chrono::milliseconds(10) : std::chrono::milliseconds(100),
            deadline - Clock::now()));
    }
}

bool tcpSend(unsigned int handle, unsigned char* data, unsigned int length, int timeout) {
    const std::shared_ptr<OpenSocket> socket = Find(handle);
    if (!socket || !SetSendTimeout(socket->Fd(), timeout)) {
        return false;
    }
    // A peer that went away is a failed send, not the end of the agent (the
    // seam's send raises no signal).
    const long sent =
        portability::SendSome(socket->Fd(), reinterpret_cast<const char*>(data), length);
    if (sent < 0) {
        QX_LOG_ERROR("TCP|SEND: send() fallita (%d)", portability::LastSocketError());
        return false;
    }
    return static_cast<unsigned long>(sent) == length;
}

bool tcpRecv(unsigned int handle, char** buffer, unsigned int length, int timeout,
             unsigned int* received) {
    if (buffer == nullptr || received == nullptr) {
        return false;
    }
    *buffer = nullptr;
    *received = 0;
    const std::shared_ptr<OpenSocket> socket = Find(handle);
    if (!socket || timeout < 0) {
        return false;
    }
    // The time-out is a wait before the one receive rather than the socket's
    // receive time-out: the wait also ends when the page closes the handle.
    // 0 waits without a limit, as a receive time-out of 0 does. Asking for
    // no bytes takes none at once.
    const portability::ReceiveWait wait =
        length == 0 ? portability::ReceiveWait::Ready
                    : portability::WaitToReceive(socket->Fd(), socket->Wake(),
                                                 timeout == 0 ? -1 : Milliseconds(timeout));
    if (wait == portability::ReceiveWait::Failed) {
        QX_LOG_ERROR("TCP|RECV: attesa fallita (%d)", portability::LastSocketError());
    }
    if (wait != portability::ReceiveWait::Ready) {
        return false;  // timed out, closed meanwhile or failed
    }
    char* block = static_cast<char*>(std::malloc(length == 0 ? 1 : length));
    if (block == nullptr) {
        return false;
    }
    const long count = portability::ReceiveSome(socket->Fd(), block, length);
    if (count < 0) {
        QX_LOG_ERROR("TCP|RECV: recv() fallita (%d)", portability::LastSocketError());
        std::free(block);
        return false;
    }
    *buffer = block;
    *received = static_cast<unsigned int>(count);
    return true;
}

bool tcpClose(unsigned int handle) {
    std::shared_ptr<OpenSocket> socket;
    {
        std::lock_guard<std::mutex> guard(sSocketsMutex);
        auto it = sSockets.find(handle);
        if (it == sSockets.end()) {
            return false;
        }
        socket = std::move(it->second);
        sSockets.erase(it);
    }
    // Wakes a receive that another session is waiting in and tells the peer
    // that the connection ends; the socket itself is closed when that
    // receive lets go of it.
    socket->Wake().Signal();
    portability::ShutdownAndWake(socket->Fd());
    return true;
}

namespace {

enum TcpCommand : unsigned short { kConnect = 1, kSend = 2, kRecv = 3, kClose = 4 };

const char* Connect(Worker* worker, util::BufferReader& reader, unsigned int* length) {
    wxString host;
    unsigned short port = 0;
    unsigned int timeout = 0;
    if (!reader.GetString(&host, worker->GetCodePage()) || !reader.GetInteger(&port) ||
        !reader.GetInteger(&timeout)) {
        return answer_block::Response(false, length);
    }
    unsigned int handle = kTcpNoHandle;
    if (!tcpConnect(host.utf8_str(), port, timeout, &handle)) {
        return answer_block::Response(false, length);
    }
    util::JsonValue answer = util::JsonValue::Object();
    answer.Set("response", true);
    answer.Set("handle", handle);
    return answer_block::Json(answer, length);
}

const char* Send(util::BufferReader& reader, unsigned int* length) {
    unsigned int handle = 0;
    unsigned int timeout = 0;
    // The string field is sent as the bytes that arrived: read it raw (the
    // same layout as a buffer field, whose last byte is the terminator).
    wxMemoryBuffer data;
    if (!reader.GetInteger(&handle) || !reader.GetBuffer(&data) || !reader.GetInteger(&timeout)) {
        return answer_block::Response(false, length);
    }
    const unsigned int count =
        data.GetDataLen() == 0 ? 0 : static_cast<unsigned int>(data.GetDataLen() - 1);
    return answer_block::Response(tcpSend(handle, static_cast<unsigned char*>(data.GetData()),
                                          count, static_cast<int>(timeout)),
                                  length);
}

// Binary: status 1, the count and the bytes; status 0 alone on a failed
// receive; nothing at all when the request cannot be read.
const char* Recv(util::BufferReader& reader, unsigned int* length) {
    unsigned int handle = 0;
    unsigned int wanted = 0;
    unsigned int timeout = 0;
    char* answer = static_cast<char*>(std::malloc(1));
    unsigned int size = 0;
    if (answer == nullptr || !reader.GetInteger(&handle) || !reader.GetInteger(&wanted) ||
        !reader.GetInteger(&timeout)) {
        return answer;
    }
    char* data = nullptr;
    unsigned int received = 0;
    const bool ok = tcpRecv(handle, &data, wanted, static_cast<int>(timeout), &received);
    bool built = util::buffer::setInt(answer, size, ok ? 1 : 0) != nullptr;
    if (ok) {
        built = built && util::buffer::setInt(answer, size, received) != nullptr &&
                util::buffer::resize(answer, size, received) != nullptr;
        if (built && received > 0) {
            std::memcpy(answer + size, data, received);
            size += received;
        }
    }
    std::free(data);
    if (!built) {
        std::free(answer);
        return nullptr;
    }
    *length = size;
    return answer;
}

const char* Close(util::BufferReader& reader, unsigned int* length) {
    unsigned int handle = 0;
    if (!reader.GetInteger(&handle)) {
        return answer_block::Response(false, length);
    }
    return answer_block::Response(tcpClose(handle), length);
}

}  // namespace

const char* wtcTCPHandler(Worker* worker, util::BufferReader& reader, unsigned int* length) {
    *length = 0;
    unsigned short command = 0;
    if (!reader.GetInteger(&command)) {
        return nullptr;
    }
    switch (command) {
        case kConnect:
            return Connect(worker, reader, length);
        case kSend:
            return Send(reader, length);
        case kRecv:
            return Recv(reader, length);
        case kClose:
            return Close(reader, length);
        default:
            return nullptr;
    }
}
