// The byte stream under a Connection: a plain socket, a TLS session, or (in
// tests) memory. The connection's own thread reads, opens and closes; any
// thread may write (the connection lets one writer in at a time) and shut down.
#pragma once

#include <cstddef>
#include <string>

namespace http {

class Channel {
  public:
    // Read results besides a positive count.
    static constexpr long kEnd = 0;
    static constexpr long kError = -1;
    static constexpr long kTimedOut = -2;

    enum class Opening {
        Done,      // ready to read and write
        Failed,    // the peer spoke something else or went away
        TimedOut,  // the peer did not finish in time
        Rejected,  // the peer refused our certificate (reason says how)
    };

    virtual ~Channel() = default;

    // Completes what the channel needs before data flows (the TLS handshake),
    // waiting at most timeoutMs in all (negative: no limit).
    virtual Opening Open(int timeoutMs, std::string& reason) {
        (void)timeoutMs;
        (void)reason;
        return Opening::Done;
    }
    // Waits at most timeoutMs (negative: no limit) until a Read would find
    // input or the end of the stream: 1, kTimedOut or kError. A reader waits
    // here first and takes memory for the bytes only once they are there.
    // Channels without a wait of their own answer 1 (their Read waits).
    virtual long WaitInput(int timeoutMs) {
        (void)timeoutMs;
        return 1;
    }
    // Reads up to capacity bytes, waiting at most timeoutMs for the first
    // (negative: no limit): the count, kEnd at the end of the stream, kError,
    // or kTimedOut.
    virtual long Read(char* buffer, size_t capacity, int timeoutMs) = 0;
    // Writes every byte; false when not all of them could be written.
    virtual bool Write(const char* data, size_t length) = 0;
    // Ends our sending side; reading goes on (to drain what the peer sends).
    virtual void ShutdownWrite() = 0;
    // Ends both directions at once; a read or write in progress returns.
    // Callable from any thread; the descriptor stays allocated until Close.
    virtual void Shutdown() = 0;
    // Releases the descriptor. Only the reading thread calls it, last, with
    // no write in progress: no other thread can then meet a reused number.
    virtual void Close() = 0;
    // False once shut down or closed.
    virtual bool IsOpen() const = 0;
    // Whether the peer has hung up, without reading: for a thread that waits
    // on the connection's behalf while its own thread is busy.
    virtual bool PeerGone() const { return !IsOpen(); }
    virtual bool IsTls() const { return false; }
};

}  // namespace http
