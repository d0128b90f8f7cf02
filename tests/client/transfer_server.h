// Runs transfer_server.py (plain or TLS) on a port the system chose, for as
// long as the object lives.
#pragma once

#include <string>

#include "support/child_process.h"

namespace client_tests {

class TransferServer {
  public:
    // With a PEM path, the server speaks TLS with that certificate and key.
    explicit TransferServer(const std::string& tlsPem = "");
    TransferServer(const TransferServer&) = delete;
    TransferServer& operator=(const TransferServer&) = delete;

    // False when the server did not start and report its port.
    bool Started() const { return port_ != 0; }
    unsigned short Port() const { return port_; }
    // "http://127.0.0.1:<port><path>" (https with TLS).
    std::string Url(const std::string& path) const;

  private:
    testing_support::ChildProcess process_;  // ended with the object
    unsigned short port_ = 0;
    bool tls_;
};

}  // namespace client_tests
