// One listening TCP socket with its accept thread; each accepted socket is
// served by a Connection on its own thread. The server knows nothing of the
// application: it reports through the callbacks of its Context.
#pragma once

#include <openssl/ssl.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

#include "http/context.h"
#include "portability/socket_ops.h"

namespace http {

class Connection;
using ConnectionMap = std::unordered_map<Connection*, Connection*>;

class Server {
  public:
    Server();
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    // Copies the context, binds, listens, loads the certificate when one is
    // given (certificatePem, else certificateFile; the server's copy of the
    // PEM text is wiped once loaded) and starts accepting. False on any
    // failure (nothing is left open).
    bool Start(Context* context);
    // Closes every connection and waits for its thread, then stops accepting.
    // Callbacks do not report this as a server error. Always true.
    bool Stop();
    // Closes the connection, waits for its thread, forgets and deletes it.
    void RemoveConnection(Connection* connection);

    const Context& GetContext() const { return context_; }
    bool IsListening() const { return socket_ >= 0; }
    // The port actually bound (useful when the context asked for port 0).
    unsigned short GetPort() const { return boundPort_; }
    // The listening socket, or -1.
    int GetSocket() const { return socket_; }
    // Connections whose threads have not been reclaimed yet.
    size_t GetConnectionCount() const;

  private:
    friend class Connection;

    void AcceptLoop();
    // Handles a failed accept; false when accepting cannot go on.
    bool AcceptFailed(int error, int& pauseMs);
    // Called on a connection's own thread as its last act.
    void ConnectionEnded(Connection* connection);
    // Joins and deletes connections whose threads have ended.
    void ReclaimEnded();
    // Hands freed memory back to the system now and then (accept thread).
    void ReturnMemory(size_t ended);
    static constexpr size_t kTrimEvery = 64;
    bool CreateTlsContext();
    void Release();

    Context context_;
    int socket_ = -1;
    unsigned short boundPort_ = 0;
    SSL_CTX* tls_ = nullptr;
    portability::WakeSignal wake_;  // wakes the accept thread: ended connections, Stop
    int reserve_ = -1;           // a spare descriptor, given up to shed a connection at the limit
    bool starved_ = false;       // accepting is short of descriptors or memory (accept thread only)
    size_t endedSinceTrim_ = 0;  // connections reclaimed since memory was last returned (same)
    std::atomic<bool> stopping_{false};
    std::thread acceptThread_;

    mutable std::mutex mutex_;  // guards connections_ and ended_
    ConnectionMap connections_;
    std::vector<Connection*> ended_;
};

}  // namespace http
