// Starting and stopping the agent's two servers: port scans, the last port,
// certificate failures and what keeps listening after them.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include "service/ports.h"
#include "support/temp_dir.h"
#include "support/test_certificate.h"
#include "support/test_client.h"
#include "wtc/listening.h"

namespace {

using testing_support::TempDir;
using testing_support::TestClient;

// A port this test never expects the agent to report.
constexpr unsigned short kUnset = 1;

// Binds 127.0.0.1:port and listens; returns the socket or -1.
int HoldPort(unsigned short port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(fd, 1) != 0) {
        if (fd >= 0) {
            ::close(fd);
        }
        return -1;
    }
    return fd;
}

// Whether the agent answers the liveness request on port.
bool Pongs(unsigned short port, bool tls) {
    TestClient client;
    if (!client.Connect(port, tls) ||
        !client.SendRaw("GET /ping HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n")) {
        return false;
    }
    const std::string answer = client.ReadResponse();
    return answer.rfind("HTTP/1.1 200 OK\r\n", 0) == 0 &&
           answer.substr(answer.size() - 4) == "pong";
}

class ListeningTest : public ::testing::Test {
  protected:
    void SetUp() override {
        pem_ = dir_.File("server.pem");
        ASSERT_TRUE(testing_support::WriteSelfSignedPem(pem_));
        g_port = kUnset;
        g_sslport = kUnset;
    }
    void TearDown() override {
        wtcStopListening();
        for (int fd : held_) {
            ::close(fd);
        }
    }

    unsigned short Hold() {
        int fd = -1;
        const unsigned short port = testing_support::HoldFreePort(fd);
        held_.push_back(fd);
        return port;
    }

    TempDir dir_;
    std::string pem_;
    std::vector<int> held_;
};

TEST_F(ListeningTest, TakenPortsAreSkippedUpwards) {
    const unsigned short plain = Hold();
    const unsigned short tls = Hold();
    ASSERT_TRUE(wtcStartListening("127.0.0.1", plain, tls, pem_.c_str()));
    EXPECT_GT(g_port, plain);
    EXPECT_GT(g_sslport, tls);
    EXPECT_NE(g_port, g_sslport);
    EXPECT_TRUE(Pongs(g_port, false));
    EXPECT_TRUE(Pongs(g_sslport, true));

    // Starting again stops the running servers first and binds afresh.
    const unsigned short firstPort = g_port;
    ASSERT_TRUE(wtcStartListening("127.0.0.1", firstPort, firstPort, pem_.c_str()));
    EXPECT_EQ(g_port, firstPort) << "the old plain server released its port";
    EXPECT_GT(g_sslport, firstPort);
    EXPECT_TRUE(Pongs(g_port, false));
    EXPECT_TRUE(Pongs(g_sslport, true));

    wtcStopListening();
    EXPECT_FALSE(Pongs(g_port, false));
    EXPECT_FALSE(Pongs(g_sslport, true));
}

TEST_F(ListeningTest, Port65535IsNeverBound) {
    EXPECT_FALSE(wtcStartListening("127.0.0.1", 65535, 0, pem_.c_str()));
    EXPECT_EQ(g_port, kUnset);
    EXPECT_EQ(g_sslport, kUnset) << "the TLS server is not tried after the plain one failed";

    EXPECT_FALSE(wtcStartListening("127.0.0.1", 0, 65535, pem_.c_str()));
    EXPECT_NE(g_port, kUnset);
    EXPECT_EQ(g_sslport, kUnset);
    EXPECT_TRUE(Pongs(g_port, false)) << "the plain server keeps listening";
}

TEST_F(ListeningTest, Port65534IsTheLastOneTried) {
    const int fd = HoldPort(65534);
    if (fd < 0) {
        GTEST_SKIP() << "port 65534 is in use on this machine";
    }
    held_.push_back(fd);
    EXPECT_FALSE(wtcStartListening("127.0.0.1", 65534, 0, pem_.c_str()));
    EXPECT_EQ(g_port, kUnset);
    EXPECT_FALSE(wtcStartListening("127.0.0.1", 0, 65534, pem_.c_str()));
    EXPECT_EQ(g_sslport, kUnset);
}

TEST_F(ListeningTest, WithoutAUsableCertificateOnlyThePlainServerListens) {
    const std::string garbage = dir_.Write("garbage.pem", "not a certificate\n");
    const std::string mismatched = dir_.File("mismatched.pem");
    ASSERT_TRUE(testing_support::WriteMismatchedPem(mismatched));
    struct Case {
        const char* what;
        const char* certificate;
    } cases[] = {
        {"no path", nullptr},
        {"empty path", ""},
        {"missing file", "/nonexistent/quorix/server.pem"},
        {"not PEM", garbage.c_str()},
        {"key of another certificate", mismatched.c_str()},
    };
    for (const Case& c : cases) {
        g_port = kUnset;
        g_sslport = kUnset;
        EXPECT_FALSE(wtcStartListening("127.0.0.1", 0, 0, c.certificate)) << c.what;
        EXPECT_NE(g_port, kUnset) << c.what;
        EXPECT_EQ(g_sslport, kUnset) << c.what;
        EXPECT_TRUE(Pongs(g_port, false)) << c.what;
        wtcStopListening();
    }
}

}  // namespace
