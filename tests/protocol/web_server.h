// Runs web_server.py, the test stand-in for the page's web server, on a port
// the system chose, for as long as the object lives.
#pragma once

#include <string>

#include "support/child_process.h"

namespace protocol_tests {

class WebServer {
  public:
    // The session identifier and checksum token that its upload and
    // confirmation expect in their header lines.
    WebServer(const std::string& session, const std::string& token);
    WebServer(const WebServer&) = delete;
    WebServer& operator=(const WebServer&) = delete;

    bool Started() const { return port_ != 0; }
    // "http://127.0.0.1:<port><path>".
    std::string Url(const std::string& path) const;
    // What it has seen: one line per upload and confirmation.
    std::string Log() const;

  private:
    testing_support::ChildProcess process_;
    unsigned short port_ = 0;
};

}  // namespace protocol_tests
