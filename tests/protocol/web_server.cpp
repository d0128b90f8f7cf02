#include "protocol/web_server.h"

#include <wx/buffer.h>

#include <cstdlib>

#include "http/client.h"

namespace protocol_tests {

WebServer::WebServer(const std::string& session, const std::string& token) {
    std::string line;
    if (!process_.Start({"/usr/bin/python3", QUORIX_SOURCE_DIR "/tests/protocol/web_server.py",
                         session, token}) ||
        !process_.ReadLine(&line)) {
        return;
    }
    const long port = std::strtol(line.c_str(), nullptr, 10);
    if (port > 0 && port < 65536) {
        port_ = static_cast<unsigned short>(port);
    }
}

std::string WebServer::Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
}

std::string WebServer::Log() const {
    wxMemoryBuffer body;
    if (!http::client::Get(Url("/log").c_str(), nullptr, http::client::Options(), body, 0)) {
        return "<no log>";
    }
    return std::string(static_cast<const char*>(body.GetData()), body.GetDataLen());
}

}  // namespace protocol_tests
