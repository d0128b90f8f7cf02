#include "support/tls_probe.h"

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>

#include <fstream>
#include <iterator>

#include "portability/socket_ops.h"

namespace testing_support {

std::string VerifyingHandshake(unsigned short port, const std::string& trustedPem) {
    portability::StartSockets();
    const int fd = portability::OpenStreamSocket(false);
    if (fd < 0) {
        return "socket";
    }
    // A server that never answers fails instead of hanging.
    portability::SetReceiveTimeout(fd, 10000);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        portability::CloseSocket(fd);
        return "connect";
    }
    SSL_CTX* context = SSL_CTX_new(TLS_client_method());
    SSL_CTX_set_verify(context, SSL_VERIFY_PEER, nullptr);
    X509_STORE* store = SSL_CTX_get_cert_store(context);
    BIO* bio = BIO_new_mem_buf(trustedPem.data(), static_cast<int>(trustedPem.size()));
    while (X509* trusted = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr)) {
        X509_STORE_add_cert(store, trusted);
        X509_free(trusted);
    }
    BIO_free(bio);
    ERR_clear_error();
    SSL* ssl = SSL_new(context);
    SSL_set_fd(ssl, fd);
    SSL_set1_host(ssl, "127.0.0.1");
    std::string failure;
    if (SSL_connect(ssl) != 1) {
        const long verify = SSL_get_verify_result(ssl);
        const char* reason = ERR_reason_error_string(ERR_peek_error());
        failure = "handshake: ";
        failure += verify != X509_V_OK ? X509_verify_cert_error_string(verify)
                                       : (reason != nullptr ? reason : "?");
    } else {
        // TLS 1.3: the server ends its handshake only when it reads our
        // Finished; a round trip makes sure it did.
        char answer[64];
        if (SSL_write(ssl, "GET / HTTP/1.1\r\nHost: h\r\n\r\n", 27) != 27) {
            failure = "request";
        } else if (SSL_read(ssl, answer, sizeof answer) <= 0) {
            failure = "answer";
        }
    }
    SSL_free(ssl);
    SSL_CTX_free(context);
    portability::CloseSocket(fd);
    ERR_clear_error();
    return failure;
}

}  // namespace testing_support
