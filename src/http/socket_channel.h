// A Channel over a connected TCP socket, in plain text.
#pragma once

#include <mutex>

#include "http/channel.h"

namespace http {

class SocketChannel : public Channel {
  public:
    // A write that makes no progress for this long fails: a peer that never
    // reads cannot hold a writer forever.
    static constexpr int kWriteStallMs = 60000;

    // Takes the socket over; it is closed by Close or with the channel.
    explicit SocketChannel(int socket);
    ~SocketChannel() override;
    SocketChannel(const SocketChannel&) = delete;
    SocketChannel& operator=(const SocketChannel&) = delete;

    long WaitInput(int timeoutMs) override;
    long Read(char* buffer, size_t capacity, int timeoutMs) override;
    bool Write(const char* data, size_t length) override;
    void ShutdownWrite() override;
    void Shutdown() override;
    void Close() override;
    bool IsOpen() const override;
    bool PeerGone() const override;

  protected:
    // Waits until the socket is ready for events: 1 ready (or hung up),
    // 0 when timeoutMs passed (negative: no limit), -1 on error.
    int Wait(short events, int timeoutMs) const;
    int Socket() const { return socket_; }
    // Set by WaitInput when the socket was seen readable, taken by the next
    // Read, which then need not wait again (reading thread only).
    bool TakeInputReady() {
        const bool ready = inputReady_;
        inputReady_ = false;
        return ready;
    }
    void SetInputReady() { inputReady_ = true; }

  private:
    int socket_;
    bool shutDown_ = false;
    bool inputReady_ = false;
    mutable std::mutex stateMutex_;  // guards socket_ and shutDown_ across threads
};

}  // namespace http
