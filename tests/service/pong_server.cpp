#include "pong_server.h"

#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <stdexcept>

#include "support/wait.h"

namespace {

// A fresh P-256 key and self-signed certificate for 127.0.0.1.
SSL_CTX* MakeContext() {
    EVP_PKEY* key = EVP_EC_gen("P-256");
    X509* cert = X509_new();
    X509_set_version(cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
    X509_gmtime_adj(X509_getm_notBefore(cert), -60);
    X509_gmtime_adj(X509_getm_notAfter(cert), 3600);
    X509_set_pubkey(cert, key);
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
    X509_set_issuer_name(cert, name);
    X509_sign(cert, key, EVP_sha256());

    SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
    const bool ok = key != nullptr && ctx != nullptr && SSL_CTX_use_certificate(ctx, cert) == 1 &&
                    SSL_CTX_use_PrivateKey(ctx, key) == 1;
    X509_free(cert);
    EVP_PKEY_free(key);
    if (!ok) {
        SSL_CTX_free(ctx);
        throw std::runtime_error("cannot build the test TLS context");
    }
    return ctx;
}

int ListenLoopback(unsigned short* port) {
    portability::StartSockets();
    const int fd = portability::OpenStreamSocket(false);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(fd, 64) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        throw std::runtime_error("cannot listen on 127.0.0.1");
    }
    *port = ntohs(address.sin_port);
    return fd;
}

}  // namespace

unsigned short ClosedPort() {
    unsigned short port = 0;
    portability::CloseSocket(ListenLoopback(&port));
    return port;
}

PongServer::PongServer(std::string body, Mode mode) : body_(std::move(body)), mode_(mode) {
    if (mode_ == Mode::Tls) {
        ctx_ = MakeContext();
    }
    listen_ = ListenLoopback(&port_);
    if (!wake_.Open()) {
        throw std::runtime_error("wake signal");
    }
    thread_ = std::thread([this] { Run(); });
}

PongServer::~PongServer() {
    wake_.Signal();
    thread_.join();
    wake_.Close();
    portability::CloseSocket(listen_);
    for (int fd : held_) {
        portability::CloseSocket(fd);
    }
    SSL_CTX_free(ctx_);
}

std::vector<std::string> PongServer::Requests() {
    std::lock_guard<std::mutex> guard(lock_);
    return requests_;
}

bool PongServer::WaitForConnection() {
    std::unique_lock<std::mutex> guard(lock_);
    return acceptedChanged_.wait_for(guard, testing_support::kWaitLimit,
                                     [this] { return accepted_ > 0; });
}

void PongServer::Run() {
    for (;;) {
        portability::SocketPoll fds[2] = {{listen_, POLLIN, 0}, {wake_.Watch(), POLLIN, 0}};
        if (portability::PollSockets(fds, 2, -1) < 0) {
            continue;
        }
        if (fds[1].revents != 0) {
            return;  // signalled: stop
        }
        if (fds[0].revents == 0) {
            continue;
        }
        const int fd = portability::AcceptSocket(listen_, nullptr);
        if (fd < 0) {
            continue;
        }
        {
            std::lock_guard<std::mutex> guard(lock_);
            ++accepted_;
        }
        acceptedChanged_.notify_all();
        if (mode_ == Mode::Silent) {
            held_.push_back(fd);
            continue;
        }
        // A client that stalls must not wedge the listener for ever.
        portability::SetReceiveTimeout(fd, 5000);
        portability::SetSendTimeout(fd, 5000);
        Serve(fd);
        portability::CloseSocket(fd);
    }
}

void PongServer::Serve(int fd) {
    SSL* ssl = nullptr;
    if (ctx_ != nullptr) {
        ssl = SSL_new(ctx_);
        SSL_set_fd(ssl, fd);
        if (SSL_accept(ssl) != 1) {
            SSL_free(ssl);
            return;
        }
    }
    auto receive = [&](char* data, int size) {
        return ssl != nullptr ? SSL_read(ssl, data, size)
                              : static_cast<int>(
                                    portability::ReceiveSome(fd, data, static_cast<size_t>(size)));
    };
    auto send = [&](const std::string& data) {
        if (ssl != nullptr) {
            SSL_write(ssl, data.data(), static_cast<int>(data.size()));
        } else {
            portability::SendSome(fd, data.data(), data.size());
        }
    };

    std::string head;
    char chunk[1024];
    while (head.find("\r\n\r\n") == std::string::npos && head.size() < 16384) {
        const int got = receive(chunk, sizeof chunk);
        if (got <= 0) {
            break;
        }
        head.append(chunk, static_cast<size_t>(got));
    }
    if (head.find("\r\n\r\n") != std::string::npos) {
        {
            std::lock_guard<std::mutex> guard(lock_);
            requests_.push_back(head.substr(0, head.find("\r\n\r\n")));
        }
        send("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: " +
             std::to_string(body_.size()) + "\r\nConnection: close\r\n\r\n" + body_);
    }
    if (ssl != nullptr) {
        SSL_shutdown(ssl);
        SSL_free(ssl);
    }
}
