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
#include <thread>

#include "http/frame.h"
#include "http/message.h"

namespace http {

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
    static constexpr unsigned int kReadSize = 256 * 1024;

    Connection(Server* server, int socket, SSL_CTX* tls);
    virtual ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Writes the response in one piece; false when the write failed.
    virtual bool Send(const Response& response);
    // Frames and writes one message with one write; callable from any thread.
    virtual bool Send(const Message& message);
    // Shuts the socket down in both directions; the connection's thread then
    // sees the end of the stream and finishes. Callable from any thread.
    virtual bool Close();

    // Writes every byte (under the write lock); true only if all were written.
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

    Server* GetServer() const { return server_; }
    bool IsTls() const { return tlsContext_ != nullptr; }
    bool IsWebSocket() const { return webSocket_.load(); }
    bool IsOpen() const;
    // Whether the peer has hung up (or the connection was closed), without
    // reading: for a thread that waits on the connection's behalf.
    bool PeerGone() const;
    const wxString& GetPeerAddress() const { return peerAddress_; }
    // The client's port as the socket address holds it (network byte order).
    unsigned short GetPeerPort() const { return peerPort_; }

    // The largest WebSocket message this connection accepts (starts at the
    // server context's limit; an application may lower it per connection).
    void SetMessageLimit(uint64_t limit) { messageLimit_.store(limit); }
    uint64_t GetMessageLimit() const { return messageLimit_.load(); }

    void SetData(std::unique_ptr<ConnectionData> data) { data_ = std::move(data); }
    ConnectionData* GetData() const { return data_.get(); }

    // Starts the connection's thread (false when it could not be started);
    // Wait joins it. std::thread keeps every hand-over visible to the thread
    // sanitizer.
    bool Run();
    void Wait();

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
    void RejectTooLarge();
    void Linger();

    int ReadSome(char* buffer, int capacity);
    bool WriteTls(const char* data, size_t length);
    bool WritePlain(const char* data, size_t length);
    bool WaitSocket(short events, int timeoutMs) const;
    void CloseSocket();

    Server* server_;
    SSL_CTX* tlsContext_;
    SSL* ssl_ = nullptr;
    int socket_;
    bool shutDown_ = false;
    mutable std::mutex stateMutex_;  // guards socket_ and shutDown_
    std::mutex writeMutex_;          // one whole frame or response at a time
    std::mutex sslMutex_;            // every call into the TLS session

    wxString peerAddress_ = "<sconosciuto>";
    unsigned short peerPort_ = 0;
    std::atomic<bool> webSocket_{false};
    std::atomic<uint64_t> messageLimit_;

    std::string received_;  // bytes received and not yet consumed, from receivedStart_
    size_t receivedStart_ = 0;
    std::optional<Message> fragments_;  // the data message in progress
    std::unique_ptr<ConnectionData> data_;
    std::thread thread_;
};

}  // namespace http
