#include "support/test_client.h"

#include <random>

#include "portability/socket_ops.h"

namespace testing_support {

TestClient::~TestClient() {
    Close();
}

void TestClient::Close() {
    if (ssl_ != nullptr) {
        SSL_free(ssl_);
        ssl_ = nullptr;
    }
    if (tlsContext_ != nullptr) {
        SSL_CTX_free(tlsContext_);
        tlsContext_ = nullptr;
    }
    if (socket_ >= 0) {
        portability::CloseSocket(socket_);
        socket_ = -1;
    }
}

bool TestClient::Connect(unsigned short port, bool tls) {
    portability::StartSockets();
    socket_ = portability::OpenStreamSocket(false);
    if (socket_ < 0) {
        return false;
    }
    portability::SetNoDelay(socket_);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        return false;
    }
    if (!tls) {
        return true;
    }
    tlsContext_ = SSL_CTX_new(TLS_client_method());
    ssl_ = SSL_new(tlsContext_);
    SSL_set_fd(ssl_, socket_);
    return SSL_connect(ssl_) == 1;
}

bool TestClient::SendRaw(const std::string& bytes) {
    size_t sent = 0;
    while (sent < bytes.size()) {
        long n;
        if (ssl_ != nullptr) {
            n = SSL_write(ssl_, bytes.data() + sent, static_cast<int>(bytes.size() - sent));
        } else {
            n = portability::SendSome(socket_, bytes.data() + sent, bytes.size() - sent);
        }
        if (n <= 0) {
            if (n < 0 && ssl_ == nullptr &&
                portability::IsInterruption(portability::LastSocketError())) {
                continue;
            }
            return false;
        }
        sent += static_cast<size_t>(n);
    }
    return true;
}

void TestClient::ShutdownWrite() {
    if (ssl_ != nullptr) {
        SSL_shutdown(ssl_);  // close_notify: the TLS form of a half-close
    }
    portability::ShutdownSocket(socket_, true);
}

int TestClient::Fill() {
    if (ssl_ == nullptr || SSL_pending(ssl_) == 0) {
        portability::SocketPoll fd{socket_, POLLIN, 0};
        if (portability::PollSockets(&fd, 1, timeoutMs_) <= 0) {
            return -2;
        }
    }
    char buffer[65536];
    const int n = ssl_ != nullptr
                      ? SSL_read(ssl_, buffer, sizeof buffer)
                      : static_cast<int>(portability::ReceiveSome(socket_, buffer, sizeof buffer));
    if (n > 0) {
        pending_.append(buffer, static_cast<size_t>(n));
        return n;
    }
    return n == 0 ? 0 : -1;
}

std::string TestClient::ReadHead() {
    for (;;) {
        const size_t end = pending_.find("\r\n\r\n");
        if (end != std::string::npos) {
            std::string head = pending_.substr(0, end + 4);
            pending_.erase(0, end + 4);
            return head;
        }
        if (Fill() <= 0) {
            return std::string();
        }
    }
}

std::string TestClient::ReadExactly(size_t n) {
    while (pending_.size() < n) {
        if (Fill() <= 0) {
            return std::string();
        }
    }
    std::string bytes = pending_.substr(0, n);
    pending_.erase(0, n);
    return bytes;
}

std::string TestClient::ReadResponse() {
    std::string head = ReadHead();
    const size_t at = head.find("Content-Length: ");
    if (at == std::string::npos) {
        return head;
    }
    const size_t length = std::stoul(head.substr(at + 16));
    return head + ReadExactly(length);
}

bool TestClient::ReadUntilClosed(std::string& bytes) {
    int n;
    while ((n = Fill()) > 0) {
    }
    bytes = pending_;
    pending_.clear();
    // 0: orderly end; -1: reset or TLS failure (also an end); -2: time-out.
    return n != -2;
}

bool TestClient::WaitClosed() {
    std::string ignored;
    return ReadUntilClosed(ignored);
}

std::string TestClient::Upgrade(const std::string& key, const std::string& extraHeaders) {
    const std::string request =
        "GET /chat HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
        "Sec-WebSocket-Key: " +
        key + "\r\nSec-WebSocket-Version: 13\r\n" + extraHeaders + "\r\n";
    if (!SendRaw(request)) {
        return std::string();
    }
    return ReadHead();
}

std::string TestClient::EncodeFrame(uint8_t opcode, const std::string& payload, bool final,
                                    bool masked) {
    std::string frame;
    frame += static_cast<char>((final ? 0x80 : 0) | (opcode & 0x0F));
    const uint8_t maskBit = masked ? 0x80 : 0;
    const size_t n = payload.size();
    if (n <= 125) {
        frame += static_cast<char>(maskBit | n);
    } else if (n <= 0xFFFF) {
        frame += static_cast<char>(maskBit | 126);
        frame += static_cast<char>(n >> 8);
        frame += static_cast<char>(n & 0xFF);
    } else {
        frame += static_cast<char>(maskBit | 127);
        for (int shift = 56; shift >= 0; shift -= 8) {
            frame += static_cast<char>((static_cast<uint64_t>(n) >> shift) & 0xFF);
        }
    }
    if (!masked) {
        return frame + payload;
    }
    static std::mt19937 random(12345);
    uint8_t mask[4];
    for (uint8_t& b : mask) {
        b = static_cast<uint8_t>(random());
    }
    frame.append(reinterpret_cast<const char*>(mask), 4);
    for (size_t i = 0; i < n; ++i) {
        frame += static_cast<char>(payload[i] ^ static_cast<char>(mask[i % 4]));
    }
    return frame;
}

bool TestClient::SendFrame(uint8_t opcode, const std::string& payload, bool final, bool masked) {
    return SendRaw(EncodeFrame(opcode, payload, final, masked));
}

bool TestClient::ReadFrame(Frame& frame) {
    const std::string header = ReadExactly(2);
    if (header.size() != 2) {
        return false;
    }
    frame.final = (header[0] & 0x80) != 0;
    frame.opcode = header[0] & 0x0F;
    frame.masked = (header[1] & 0x80) != 0;
    uint64_t length = header[1] & 0x7F;
    if (length == 126) {
        const std::string ext = ReadExactly(2);
        if (ext.size() != 2) {
            return false;
        }
        length = (uint64_t{static_cast<uint8_t>(ext[0])} << 8) | static_cast<uint8_t>(ext[1]);
    } else if (length == 127) {
        const std::string ext = ReadExactly(8);
        if (ext.size() != 8) {
            return false;
        }
        length = 0;
        for (char c : ext) {
            length = (length << 8) | static_cast<uint8_t>(c);
        }
    }
    frame.payload = ReadExactly(static_cast<size_t>(length));
    return frame.payload.size() == length;
}

unsigned short HoldFreePort(int& socketOut) {
    portability::StartSockets();
    socketOut = portability::OpenStreamSocket(false);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(socketOut, reinterpret_cast<sockaddr*>(&address), sizeof address);
    listen(socketOut, 1);
    socklen_t length = sizeof address;
    getsockname(socketOut, reinterpret_cast<sockaddr*>(&address), &length);
    return ntohs(address.sin_port);
}

}  // namespace testing_support
