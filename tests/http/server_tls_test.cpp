// TLS specifics: the certificate and key given as PEM text in memory, and
// peers that refuse our certificate.
#include <mutex>
#include <string>
#include <vector>

#include "http/server_harness.h"
#include "support/files.h"
#include "support/tls_probe.h"

namespace http_tests {
namespace {

using testing_support::ReadWholeFile;
using testing_support::VerifyingHandshake;

bool AnswerToEveryRequest(http::Connection* connection, http::Request* request) {
    http::Response response(connection, request, http::Status::OK);
    response.MakeFromText("ok", "text/plain");
    return connection->Send(response);
}

TEST(ServerTlsTest, CertificateAndKeyFromMemoryAreServedAndTheCopyIsWiped) {
    testing_support::TempDir dir;
    ASSERT_TRUE(testing_support::WriteSelfSignedPem(dir.File("server.pem")));
    const std::string pem = testing_support::ReadWholeFile(dir.File("server.pem"));
    ASSERT_NE(pem.find("PRIVATE KEY"), std::string::npos);

    http::Context context;
    context.port = 0;
    context.onRequest = AnswerToEveryRequest;
    context.certificatePem = pem;
    http::Server server;
    ASSERT_TRUE(server.Start(&context));
    EXPECT_TRUE(server.GetContext().certificatePem.empty());
    // A client trusting exactly that certificate accepts the server.
    EXPECT_EQ(VerifyingHandshake(server.GetPort(), pem), "");
    TestClient client;
    ASSERT_TRUE(client.Connect(server.GetPort(), true));
    ASSERT_TRUE(client.SendRaw("GET /x HTTP/1.1\r\nHost: h\r\n\r\n"));
    EXPECT_EQ(client.ReadResponse().rfind("HTTP/1.1 200 OK\r\n", 0), 0u);
    server.Stop();

    // Key first, then the certificate: the order of the blocks does not matter.
    const size_t keyAt = pem.find("-----BEGIN PRIVATE KEY");
    ASSERT_NE(keyAt, std::string::npos);
    context.certificatePem = pem.substr(keyAt) + pem.substr(0, keyAt);
    ASSERT_TRUE(server.Start(&context));
    EXPECT_EQ(VerifyingHandshake(server.GetPort(), pem), "");
    server.Stop();
}

TEST(ServerTlsTest, BadPemInMemoryFailsStart) {
    testing_support::TempDir dir;
    ASSERT_TRUE(testing_support::WriteMismatchedPem(dir.File("mismatch.pem")));
    ASSERT_TRUE(testing_support::WriteSelfSignedPem(dir.File("server.pem")));
    const std::string good = testing_support::ReadWholeFile(dir.File("server.pem"));
    const std::string certificateOnly = good.substr(0, good.find("-----BEGIN PRIVATE KEY"));
    for (const std::string& pem : {testing_support::ReadWholeFile(dir.File("mismatch.pem")),
                                   std::string("not a certificate"), certificateOnly}) {
        http::Context context;
        context.port = 0;
        context.certificatePem = pem;
        http::Server server;
        EXPECT_FALSE(server.Start(&context)) << pem;
        EXPECT_FALSE(server.IsListening());
        EXPECT_TRUE(server.GetContext().certificatePem.empty());
    }
}

TEST(ServerTlsTest, PeerRefusingTheCertificateIsReportedOncePerHandshake) {
    ServerHarness harness(true);
    harness.context.onRequest = AnswerToEveryRequest;
    std::mutex lock;
    std::vector<std::string> reasons;
    harness.context.onTlsRejected = [&](http::Connection*, const wxString& reason) {
        std::lock_guard<std::mutex> guard(lock);
        reasons.push_back(reason.utf8_string());
    };
    ASSERT_TRUE(harness.Start());
    const auto rejections = [&] {
        std::lock_guard<std::mutex> guard(lock);
        return reasons.size();
    };
    int connections = 0;
    // A client that trusts nothing refuses the certificate, twice.
    for (int attempt = 1; attempt <= 2; ++attempt) {
        EXPECT_EQ(VerifyingHandshake(harness.Port(), "").rfind("handshake: ", 0), 0u);
        ASSERT_TRUE(harness.ended.WaitFor(++connections));
        EXPECT_EQ(rejections(), static_cast<size_t>(attempt));
    }
    {
        std::lock_guard<std::mutex> guard(lock);
        for (const std::string& reason : reasons) {
            EXPECT_NE(reason.find("alert"), std::string::npos) << reason;
        }
    }
    // Failures of other kinds, and a trusting client, are not refusals.
    {
        TestClient plain;
        ASSERT_TRUE(plain.Connect(harness.Port(), false));
        ASSERT_TRUE(plain.SendRaw("GET / HTTP/1.1\r\nHost: h\r\n\r\n"));
        EXPECT_TRUE(plain.WaitClosed());
    }
    ASSERT_TRUE(harness.ended.WaitFor(++connections));
    {
        TestClient gone;
        ASSERT_TRUE(gone.Connect(harness.Port(), false));
        ASSERT_TRUE(gone.SendRaw(std::string("\x16\x03\x01\x02\x00\x01", 6)));
    }
    ASSERT_TRUE(harness.ended.WaitFor(++connections));
    EXPECT_EQ(
        VerifyingHandshake(harness.Port(), testing_support::ReadWholeFile(harness.certificate)),
        "");
    ASSERT_TRUE(harness.ended.WaitFor(++connections));
    EXPECT_EQ(rejections(), 2u);
}

}  // namespace
}  // namespace http_tests
