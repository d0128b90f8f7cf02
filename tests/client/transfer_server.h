// Runs transfer_server.py (plain or TLS) on a port the system chose, for as
// long as the object lives.
#pragma once

#include <string>

namespace client_tests {

class TransferServer {
  public:
    // With a PEM path, the server speaks TLS with that certificate and key.
    explicit TransferServer(const std::string& tlsPem = "");
    ~TransferServer();
    TransferServer(const TransferServer&) = delete;
    TransferServer& operator=(const TransferServer&) = delete;

    // False when the server did not start and report its port.
    bool Started() const { return port_ != 0; }
    unsigned short Port() const { return port_; }
    // "http://127.0.0.1:<port><path>" (https with TLS).
    std::string Url(const std::string& path) const;

  private:
    int pid_ = -1;
    int output_ = -1;
    int input_ = -1;
    unsigned short port_ = 0;
    bool tls_;
};

}  // namespace client_tests
