// One accepted socket, served from start to end on a thread of its own: HTTP
// requests first, then (after an upgrade) WebSocket frames.
#pragma once

#include <openssl/ssl.h>
#include <wx/buffer.h>
#include <wx/string.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "http/channel.h"
#include "http/frame.h"
#include "http/input_buffer.h"
#include "http/message.h"
#include "http/sized_thread.h"
#include "portability/socket_ops.h"

namespace http {

struct Context;
class Request;
class Response;
class Server;

// What an application keeps with a connection (its session state). The
// connection owns it and deletes it with itself.
class ConnectionData {
  public:
    virtual ~ConnectionData() = default;
};

class Connection {
  public:
    // The largest single read, and the usual one.
    static constexpr unsigned int kReadSize = 256 * 1024;
    static constexpr unsigned int kReadBlock = 16 * 1024;

    // An accepted socket of server: plain, or TLS with the server's context.
    Connection(Server* server, int socket, SSL_CTX* tls);
    // Any channel, with the settings and callbacks of context (which must
    // outlive the connection). server may be null: a connection served
    // outside a server, as tests and fuzzing do.
    Connection(const Context& context, std::unique_ptr<Channel> channel, Server* server = nullptr);
    virtual ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Writes the response under one lock: in one piece, or for a file body
    // the head and then the file block by block. False when a write failed.
    virtual bool Send(const Response& response);
    // Frames and writes one message with one write; callable from any thread.
    virtual bool Send(const Message& message);
    // Shuts the channel down in both directions; the connection's thread then
    // sees the end of the stream and finishes. Callable from any thread.
    virtual bool Close();

    // Writes every byte (under the write lock); true only if all were written.
    // A failed write shuts the channel down: what the peer got is unknown.
    bool Write(const void* data, unsigned int length);
    // Reads once (up to kReadSize bytes) and appends to buffer; returns the
    // count, 0 at the end of the stream, negative on error.
    int Read(wxMemoryBuffer& buffer);

    // Loads the complete frame at the front of the receive buffer into
    // message; false (consuming nothing) while it is incomplete.
    bool LoadFrame(Message& message, bool& final);
    // Consumes every complete frame of the receive buffer, delivering whole
    // messages and answering pings and closes. False when the connection must
    // end (a message above the size limit).
    bool ParseFrame();

    // Null for a connection served outside a server.
    Server* GetServer() const { return server_; }
    const Context& GetContext() const { return context_; }
    bool IsTls() const { return channel_->IsTls(); }
    bool IsWebSocket() const { return webSocket_.load(); }
    bool IsOpen() const;
    // Whether the peer has hung up (or the connection was closed), without
    // reading: for a thread that waits on the connection's behalf.
    bool PeerGone() const;
    // Whether bytes of a further message have arrived and wait their turn.
    // The connection's own thread only (a message handler).
    bool HasWaitingInput() const { return !received_.Empty(); }
    const wxString& GetPeerAddress() const { return peerAddress_; }
    // The client's port as the socket address holds it (network byte order).
    unsigned short GetPeerPort() const { return peerEndpoint_.sin_port; }
    // Both ends of the socket as its addresses hold them (zero for a
    // connection served outside a server).
    const sockaddr_in& GetPeerEndpoint() const { return peerEndpoint_; }
    const sockaddr_in& GetLocalEndpoint() const { return localEndpoint_; }
    // Set by the server before the connection runs.
    void SetPeer(const wxString& address, const sockaddr_in& peer, const sockaddr_in& local) {
        peerAddress_ = address;
        peerEndpoint_ = peer;
        localEndpoint_ = local;
    }

    // The largest WebSocket message this connection accepts (starts at the
    // server context's limit; an application may lower it per connection).
    void SetMessageLimit(uint64_t limit) { messageLimit_.store(limit); }
    uint64_t GetMessageLimit() const { return messageLimit_.load(); }

    // How long this connection may stay a WebSocket receiving nothing (ms; 0:
    // no limit). Starts at the context's webSocketIdleTimeoutMs; callable from
    // any thread, before or after the upgrade (a waiting reader sees a new
    // value within a second).
    void SetIdleTimeout(int ms) { idleTimeoutMs_.store(ms); }
    int GetIdleTimeout() const { return idleTimeoutMs_.load(); }

    void SetData(std::unique_ptr<ConnectionData> data) { data_ = std::move(data); }
    ConnectionData* GetData() const { return data_.get(); }

    // Starts the connection's thread (false when it could not be started);
    // Wait joins it.
    bool Run();
    void Wait();
    // Serves the connection on the calling thread until it ends: what the
    // thread started by Run does.
    void Serve() { Entry(); }

  protected:
    // The thread body: reads and handles everything until the end.
    void Entry();

  private:
    bool HandleRequest(const char* data, size_t length);
    bool HandleUnparsable(const char* data, size_t length);
    bool WebSocketHandshake(Request* request);
    bool ServeFile(Request* request);
    // Hands the bytes received so far to the HTTP or frame parser; false when
    // the connection must end. eof: the peer will send nothing more.
    bool ProcessInput(bool eof);
    FrameParse LoadFrameChecked(Message& message, bool& final);
    // When the wait for input must end (steady-clock ms, -1 for never), from
    // when the request being received started and when input last came.
    long long InputDeadline(long long requestStart, long long lastInput) const;
    // How many bytes the next read asks for.
    size_t ReadSize() const;
    void RejectTooLarge();
    void Linger();

    // Between the two, writes are collected and then leave in one write
    // (the result of that write).
    void HoldWrites();
    bool ReleaseWrites();
    // Writes under the write lock already held.
    bool WriteLocked(const char* data, size_t length);
    // Ends the channel: shut down (any writer returns), then closed once no
    // write is in progress.
    void CloseChannel();

    const Context& context_;
    Server* server_;
    std::unique_ptr<Channel> channel_;
    std::mutex writeMutex_;  // one whole frame or response at a time
    bool holding_ = false;   // under writeMutex_: writes go to held_
    std::string held_;

    wxString peerAddress_ = "<sconosciuto>";
    sockaddr_in peerEndpoint_{};
    sockaddr_in localEndpoint_{};
    std::atomic<bool> webSocket_{false};
    std::atomic<uint64_t> messageLimit_;
    std::atomic<int> idleTimeoutMs_;
    size_t requestsServed_ = 0;  // complete requests handled (connection thread only)

    InputBuffer received_;              // bytes received and not yet consumed
    bool lastReadFilled_ = false;       // the last read took all the room it had
    std::optional<Message> fragments_;  // the data message in progress
    std::unique_ptr<ConnectionData> data_;
    SizedThread thread_;
};

}  // namespace http
