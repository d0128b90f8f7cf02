// A small HTTP/WebSocket client over a real socket (plain or TLS), written
// for the tests: it sends exactly the bytes a test chooses and reads with a
// deadline, so a server that never answers fails the test instead of hanging.
#pragma once

#include <openssl/ssl.h>

#include <cstdint>
#include <string>

namespace testing_support {

struct Frame {
    bool final = false;
    uint8_t opcode = 0;
    bool masked = false;
    std::string payload;
};

class TestClient {
  public:
    static constexpr int kDefaultTimeoutMs = 10000;

    TestClient() = default;
    ~TestClient();
    TestClient(const TestClient&) = delete;
    TestClient& operator=(const TestClient&) = delete;

    // Connects to 127.0.0.1:port; with tls, performs a TLS handshake without
    // verifying the certificate. False when either fails.
    bool Connect(unsigned short port, bool tls);
    bool SendRaw(const std::string& bytes);
    // Half-closes the sending side: the server sees the end of the stream.
    void ShutdownWrite();
    void Close();

    // Reads until "\r\n\r\n"; returns the head including it ("" on timeout or
    // end). Bytes read past it stay buffered for the next read.
    std::string ReadHead();
    // Reads exactly n bytes ("" on failure when n > 0).
    std::string ReadExactly(size_t n);
    // A whole response: head plus Content-Length bytes of body.
    std::string ReadResponse();
    // Everything until the peer closes; false if it did not close in time.
    bool ReadUntilClosed(std::string& bytes);
    // True when the peer has closed (or reset) the connection within timeout.
    bool WaitClosed();

    // Sends the upgrade request (with extra header lines, each ending "\r\n")
    // and returns the answer's head.
    std::string Upgrade(const std::string& key = "dGhlIHNhbXBsZSBub25jZQ==",
                        const std::string& extraHeaders = "");
    static std::string EncodeFrame(uint8_t opcode, const std::string& payload, bool final = true,
                                   bool masked = true);
    bool SendFrame(uint8_t opcode, const std::string& payload, bool final = true,
                   bool masked = true);
    bool ReadFrame(Frame& frame);

    int Socket() const { return socket_; }

  private:
    // Appends what arrives to pending_: the count, 0 at the end, -1 on an
    // error (reset, TLS failure), -2 when nothing came in time.
    int Fill();

    int socket_ = -1;
    SSL_CTX* tlsContext_ = nullptr;
    SSL* ssl_ = nullptr;
    std::string pending_;
    int timeoutMs_ = kDefaultTimeoutMs;
};

// Binds 127.0.0.1:0 and returns the chosen port with the socket still open
// (so nobody else takes it); close it with ::close when done.
unsigned short HoldFreePort(int& socketOut);

}  // namespace testing_support
