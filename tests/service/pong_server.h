// A tiny listener on 127.0.0.1 standing in for another agent: it answers
// every request with a fixed body and remembers the request heads.
#pragma once

#include <openssl/ssl.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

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

    unsigned short Port() const { return m_port; }
    // Request heads received so far (request line and header lines).
    std::vector<std::string> Requests();
    // Waits until a connection has been accepted; false after the test wait
    // limit. In Silent mode the client then waits for an answer that never
    // comes.
    bool WaitForConnection();

  private:
    void Run();
    void Serve(int fd);

    std::string m_body;
    Mode m_mode;
    SSL_CTX* m_ctx = nullptr;
    int m_listen = -1;
    int m_wake[2] = {-1, -1};
    unsigned short m_port = 0;
    std::vector<int> m_held;  // connections kept open in Silent mode
    std::mutex m_lock;
    std::vector<std::string> m_requests;
    int m_accepted = 0;
    std::condition_variable m_acceptedChanged;
    std::thread m_thread;
};

// Returns a port on 127.0.0.1 that nothing listens on right now.
unsigned short ClosedPort();
