#include "client/transfer_server.h"

#include <cstdlib>
#include <vector>

namespace client_tests {

TransferServer::TransferServer(const std::string& tlsPem) : tls_(!tlsPem.empty()) {
    // The server's first line is its port; it ends when its input closes.
    std::vector<std::string> argv = {"/usr/bin/python3",
                                     QUORIX_SOURCE_DIR "/tests/client/transfer_server.py"};
    if (tls_) {
        argv.insert(argv.end(), {"--tls", tlsPem});
    }
    std::string line;
    if (!process_.Start(argv) || !process_.ReadLine(&line)) {
        return;
    }
    const long port = std::strtol(line.c_str(), nullptr, 10);
    if (port > 0 && port < 65536) {
        port_ = static_cast<unsigned short>(port);
    }
}

std::string TransferServer::Url(const std::string& path) const {
    return std::string(tls_ ? "https" : "http") + "://127.0.0.1:" + std::to_string(port_) + path;
}

}  // namespace client_tests
