// A tiny listener on 127.0.0.1 standing in for another agent: it answers
// every request with a fixed body and remembers the request heads.
#pragma once

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "portability/socket_ops.h"

// OpenSSL comes after the system's socket headers (pong_server.cpp): on
// Windows those define names that OpenSSL then takes back.
struct ssl_ctx_st;

class PongServer {
  public:
    enum class Mode {
        Tls,     // TLS with a throw-away self-signed certificate
        Plain,   // plain HTTP
        Silent,  // accepts connections and never answers
    };

    // Listens (port chosen by the system) before returning, so clients may
    // connect at once.
    explicit PongServer(std::string body = "pong", Mode mode = Mode::Tls);
    ~PongServer();
    PongServer(const PongServer&) = delete;
    PongServer& operator=(const PongServer&) = delete;

    unsigned short Port() const { return port_; }
    // Request heads received so far (request line and header lines).
    std::vector<std::string> Requests();
    // Waits until a connection has been accepted; false after the test wait
    // limit. In Silent mode the client then waits for an answer that never
    // comes.
    bool WaitForConnection();

  private:
    void Run();
    void Serve(int fd);

    std::string body_;
    Mode mode_;
    ssl_ctx_st* ctx_ = nullptr;
    int listen_ = -1;
    portability::WakeSignal wake_;  // signalled to stop the thread
    unsigned short port_ = 0;
    std::vector<int> held_;  // connections kept open in Silent mode
    std::mutex lock_;
    std::vector<std::string> requests_;
    int accepted_ = 0;
    std::condition_variable acceptedChanged_;
    std::thread thread_;
};

// Returns a port on 127.0.0.1 that nothing listens on right now.
unsigned short ClosedPort();
