// The program's own certificate authority as the browsers meet it: the
// install option puts it into an NSS database, QUORIX_INSTCERT=n keeps it
// out, and a client that trusts only ca.pem connects to the running agent.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "gui/agent_process.h"
#include "support/shell.h"

namespace gui_tests {
namespace {

class AgentCertificateTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!HaveDisplay()) {
            GTEST_SKIP() << "no X display (scripts/test.sh starts Xvfb)";
        }
        database = agent.home.File(".pki/nssdb");
        std::filesystem::create_directories(database);
        testing_support::RunShell("certutil -N -d sql:" + database + " --empty-password 2>&1");
    }
    std::string Listing() {
        return testing_support::RunShell("certutil -L -d sql:" + database + " 2>&1");
    }
    AgentProcess agent;
    std::string database;
};

TEST_F(AgentCertificateTest, InstallOptionImportsTheAuthorityUnlessSuppressed) {
    EXPECT_EQ(agent.Run({"--install-ca-exit"}, {"QUORIX_INSTCERT=n"}), 0);
    EXPECT_EQ(Listing().find("Sarnelo CA"), std::string::npos);

    EXPECT_EQ(agent.Run({"--install-ca-exit"}), 0);
    const std::string listing = Listing();
    const size_t at = listing.find("Sarnelo CA");
    ASSERT_NE(at, std::string::npos) << listing;
    EXPECT_NE(listing.find("C,,", at), std::string::npos) << listing;
    // The browsers' newer location is not created while the old one exists.
    EXPECT_FALSE(std::filesystem::exists(agent.home.File(".local/share/pki/nssdb")));
    EXPECT_TRUE(agent.TempFolderEmpty());
}

TEST_F(AgentCertificateTest, AStoreThatCannotBeUpdatedFailsTheInstallOption) {
    // A database folder whose files are not a database: certutil fails there.
    std::filesystem::remove_all(database);
    std::filesystem::create_directories(database);
    agent.home.Write(".pki/nssdb/cert9.db", "not a database");
    agent.home.Write(".pki/nssdb/key4.db", "not a database");
    EXPECT_NE(agent.Run({"--install-ca-exit"}), 0);
}

TEST_F(AgentCertificateTest, AClientTrustingOnlyTheAuthorityConnects) {
    ASSERT_TRUE(agent.Start());
    const std::string ca = agent.home.File(".local/share/Quorix/ca.pem");
    for (const char* expectedHost : {"127.0.0.1", "10.0.0.1"}) {
        SSL_CTX* context = SSL_CTX_new(TLS_client_method());
        ASSERT_EQ(SSL_CTX_load_verify_locations(context, ca.c_str(), nullptr), 1);
        SSL_CTX_set_verify(context, SSL_VERIFY_PEER, nullptr);
        SSL* ssl = SSL_new(context);
        X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl), expectedHost);
        const int fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(agent.boundTls);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        SSL_set_fd(ssl, fd);
        const bool connected = SSL_connect(ssl) == 1;
        // Only the loopback address the certificate names verifies.
        EXPECT_EQ(connected, std::string(expectedHost) == "127.0.0.1") << expectedHost;
        if (connected) {
            EXPECT_EQ(SSL_get_verify_result(ssl), X509_V_OK);
            EXPECT_EQ(SSL_version(ssl) >= TLS1_2_VERSION, true);
        }
        SSL_free(ssl);
        SSL_CTX_free(context);
        close(fd);
    }
}

}  // namespace
}  // namespace gui_tests
