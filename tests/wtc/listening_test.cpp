// Starting and stopping the agent's two servers: port scans, the last port,
// certificate failures and what keeps listening after them.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include "support/agent_harness.h"
#include "support/files.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"
#include "support/test_certificate.h"
#include "support/test_client.h"
#include "support/tls_probe.h"
#include "support/wait.h"
#include "wtc/agent.h"

namespace {

using testing_support::TempDir;
using testing_support::TestClient;

// What the agent reports for a server that is not listening.
constexpr unsigned short kUnset = 0;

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
        const std::string file = dir_.File("server.pem");
        ASSERT_TRUE(testing_support::WriteSelfSignedPem(file));
        pem_ = testing_support::ReadWholeFile(file);
    }
    void TearDown() override {
        agent_.StopListening();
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
    wtc::Agent agent_{wtc::AgentSetup()};
    std::string pem_;
    std::vector<int> held_;
};

TEST_F(ListeningTest, TakenPortsAreSkippedUpwards) {
    const unsigned short plain = Hold();
    const unsigned short tls = Hold();
    ASSERT_TRUE(agent_.StartListening("127.0.0.1", plain, tls, pem_));
    EXPECT_GT(agent_.GetPort(), plain);
    EXPECT_GT(agent_.GetSslPort(), tls);
    EXPECT_NE(agent_.GetPort(), agent_.GetSslPort());
    EXPECT_TRUE(Pongs(agent_.GetPort(), false));
    EXPECT_TRUE(Pongs(agent_.GetSslPort(), true));

    // Starting again stops the running servers first and binds afresh.
    const unsigned short firstPort = agent_.GetPort();
    ASSERT_TRUE(agent_.StartListening("127.0.0.1", firstPort, firstPort, pem_));
    EXPECT_EQ(agent_.GetPort(), firstPort) << "the old plain server released its port";
    EXPECT_GT(agent_.GetSslPort(), firstPort);
    EXPECT_TRUE(Pongs(agent_.GetPort(), false));
    EXPECT_TRUE(Pongs(agent_.GetSslPort(), true));

    agent_.StopListening();
    EXPECT_FALSE(Pongs(agent_.GetPort(), false));
    EXPECT_FALSE(Pongs(agent_.GetSslPort(), true));
}

TEST_F(ListeningTest, TheConnectionLimitOfTheSetupHoldsOnBothServers) {
    wtc::AgentSetup setup;
    setup.maxConnections = 2;
    wtc::Agent limited(std::move(setup));
    ASSERT_TRUE(limited.StartListening("127.0.0.1", Hold(), Hold(), pem_));
    for (const bool tls : {false, true}) {
        const unsigned short port = tls ? limited.GetSslPort() : limited.GetPort();
        TestClient first, second;
        ASSERT_TRUE(first.Connect(port, tls));
        ASSERT_TRUE(second.Connect(port, tls));
        EXPECT_FALSE(Pongs(port, tls)) << "a third connection is closed at once, tls " << tls;
        second.Close();
        EXPECT_TRUE(testing_support::Eventually([&] { return Pongs(port, tls); })) << "tls " << tls;
    }
}

TEST_F(ListeningTest, Port65535IsNeverBound) {
    EXPECT_FALSE(agent_.StartListening("127.0.0.1", 65535, 0, pem_));
    EXPECT_EQ(agent_.GetPort(), kUnset);
    EXPECT_EQ(agent_.GetSslPort(), kUnset)
        << "the TLS server is not tried after the plain one failed";

    EXPECT_FALSE(agent_.StartListening("127.0.0.1", 0, 65535, pem_));
    EXPECT_NE(agent_.GetPort(), kUnset);
    EXPECT_EQ(agent_.GetSslPort(), kUnset);
    EXPECT_TRUE(Pongs(agent_.GetPort(), false)) << "the plain server keeps listening";
}

TEST_F(ListeningTest, Port65534IsTheLastOneTried) {
    const int fd = HoldPort(65534);
    if (fd < 0) {
        GTEST_SKIP() << "port 65534 is in use on this machine";
    }
    held_.push_back(fd);
    EXPECT_FALSE(agent_.StartListening("127.0.0.1", 65534, 0, pem_));
    EXPECT_EQ(agent_.GetPort(), kUnset);
    EXPECT_FALSE(agent_.StartListening("127.0.0.1", 0, 65534, pem_));
    EXPECT_EQ(agent_.GetSslPort(), kUnset);
}

TEST_F(ListeningTest, WithoutAUsableCertificateOnlyThePlainServerListens) {
    const std::string mismatchedFile = dir_.File("mismatched.pem");
    ASSERT_TRUE(testing_support::WriteMismatchedPem(mismatchedFile));
    const std::string mismatched = testing_support::ReadWholeFile(mismatchedFile);
    const std::string certificateOnly = pem_.substr(0, pem_.find("-----BEGIN PRIVATE KEY"));
    struct Case {
        const char* what;
        std::string certificate;
    } cases[] = {
        {"no text", ""},
        {"not PEM", "not a certificate\n"},
        {"certificate without its key", certificateOnly},
        {"key of another certificate", mismatched},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(agent_.StartListening("127.0.0.1", 0, 0, c.certificate)) << c.what;
        EXPECT_NE(agent_.GetPort(), kUnset) << c.what;
        EXPECT_EQ(agent_.GetSslPort(), kUnset) << c.what;
        EXPECT_TRUE(Pongs(agent_.GetPort(), false)) << c.what;
        agent_.StopListening();
    }
}

TEST(CertificateRejection, ABrowserThatRefusesTheCertificateIsReportedOncePerProcess) {
    testing_support::LogCapture log;
    testing_support::AgentHarness harness;
    ASSERT_TRUE(harness.started);
    // A client that trusts nothing: each attempt refuses the certificate.
    for (int attempt = 0; attempt < 3; ++attempt) {
        testing_support::VerifyingHandshake(harness.Port(true), "");
    }
    ASSERT_TRUE(testing_support::Eventually(
        [&] { return log.Contains("rifiuta il certificato di Quorix"); }));
    int reports = 0;
    std::string reported;
    for (const std::string& message : log.Messages()) {
        if (message.find("rifiuta il certificato di Quorix") != std::string::npos) {
            ++reports;
            reported += message + "\n";
            EXPECT_NE(message.find("--install-ca"), std::string::npos) << message;
            EXPECT_NE(message.find("riavviare il browser"), std::string::npos) << message;
            // The refusing process is this test's, or none when its socket
            // was gone before the look-up.
            const std::string self = "Il browser (processo " + std::to_string(::getpid()) + ")";
            EXPECT_TRUE(message.find(self) != std::string::npos ||
                        message.find("Il browser rifiuta") != std::string::npos)
                << message;
        }
    }
    EXPECT_EQ(reports, 1) << reported;
}

}  // namespace
