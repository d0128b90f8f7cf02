// A client that trusts nothing but the agent's CA reaches the TLS server that
// reads the temporary copy of the server certificate, with the address
// checked: what a browser that imported the CA does.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <sys/socket.h>
#include <unistd.h>

#include "http/context.h"
#include "http/server.h"
#include "support/temp_dir.h"
#include "trust/certificate.h"

namespace {

using testing_support::TempDir;

// Connects to 127.0.0.1:port and performs a TLS handshake that verifies the
// peer against caFile alone, for the IP address ip or the host name host.
// Returns the verification result, or -1 when no TCP connection was made.
long Handshake(unsigned short port, const std::string& caFile, const std::string& ip,
               const std::string& host) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    SSL_CTX* ctx = SSL_CTX_new(TLS_client_method());
    EXPECT_EQ(SSL_CTX_load_verify_locations(ctx, caFile.c_str(), nullptr), 1);
    SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER, nullptr);
    SSL* ssl = SSL_new(ctx);
    X509_VERIFY_PARAM* param = SSL_get0_param(ssl);
    if (!ip.empty()) {
        X509_VERIFY_PARAM_set1_ip_asc(param, ip.c_str());
    }
    if (!host.empty()) {
        X509_VERIFY_PARAM_set1_host(param, host.c_str(), host.size());
        SSL_set_tlsext_host_name(ssl, host.c_str());
    }
    SSL_set_fd(ssl, fd);
    const int connected = SSL_connect(ssl);
    long result = SSL_get_verify_result(ssl);
    if (connected != 1 && result == X509_V_OK) {
        result = X509_V_ERR_UNSPECIFIED;  // the handshake failed for another reason
    }
    if (connected == 1) {
        SSL_shutdown(ssl);
    }
    SSL_free(ssl);
    SSL_CTX_free(ctx);
    ERR_clear_error();
    ::close(fd);
    return result;
}

TEST(CertificateTls, ClientTrustingOnlyTheCaConnectsToTheServer) {
    TempDir dir;
    const std::string folder = dir.File("Quorix");
    util::TemporaryFile pem = util::getCertificateFileName(false, folder, dir.Path());
    ASSERT_FALSE(pem.Empty());

    http::Context context;
    context.port = 0;
    context.certificateFile = wxString::FromUTF8(pem.Path());
    http::Server server;
    ASSERT_TRUE(server.Start(&context));
    const std::string ca = folder + "/ca.pem";

    EXPECT_EQ(Handshake(server.GetPort(), ca, "127.0.0.1", ""), X509_V_OK);
    EXPECT_EQ(Handshake(server.GetPort(), ca, "", "localhost"), X509_V_OK);
    EXPECT_EQ(Handshake(server.GetPort(), ca, "10.0.0.1", ""), X509_V_ERR_IP_ADDRESS_MISMATCH);
    EXPECT_EQ(Handshake(server.GetPort(), ca, "", "example.com"), X509_V_ERR_HOSTNAME_MISMATCH);

    // Another user's (or an older) CA is not trusted.
    TempDir other;
    util::CertificateSet otherSet;
    ASSERT_TRUE(util::EnsureCertificates(other.File("Quorix"), std::time(nullptr), &otherSet));
    EXPECT_NE(Handshake(server.GetPort(), other.File("Quorix/ca.pem"), "127.0.0.1", ""), X509_V_OK);
    server.Stop();
}

}  // namespace
