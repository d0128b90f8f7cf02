// The server over real sockets: HTTP requests, bad input, lifecycle.
#include <filesystem>
#include <thread>

#include "http/server_harness.h"
#include "portability/socket_ops.h"

namespace http_tests {
namespace {

using testing_support::Eventually;

// Answers every request with "<method> <uri>" as text; unknown paths get 400.
bool EchoRequest(http::Connection* connection, http::Request* request) {
    if (request->GetUri() == "/missing") {
        return false;  // falls back to the static files
    }
    if (request->GetMethod().empty()) {
        return connection->Send(http::Response(connection, request, http::Status::BadRequest));
    }
    http::Response response(connection, request, http::Status::OK);
    response.MakeFromText(request->GetMethod() + " " + request->GetUri(), "text/plain");
    return connection->Send(response);
}

std::string BodyOf(const std::string& response) {
    const size_t at = response.find("\r\n\r\n");
    return at == std::string::npos ? std::string() : response.substr(at + 4);
}

class HttpTest : public ::testing::TestWithParam<bool> {
  protected:
    void SetUp() override {
        harness.context.onRequest = EchoRequest;
        ASSERT_TRUE(harness.Start());
    }
    ServerHarness harness{GetParam()};
};

TEST_P(HttpTest, RequestSplitAcrossWritesIsHandledOnceAndPipelinedOnesInOrder) {
    TestClient client;
    ASSERT_TRUE(harness.Connect(client));
    const std::string request =
        "POST /form HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 3\r\n\r\nabc";
    for (size_t i = 0; i < request.size(); i += 7) {
        ASSERT_TRUE(client.SendRaw(request.substr(i, 7)));
    }
    EXPECT_EQ(BodyOf(client.ReadResponse()), "POST /form");
    ASSERT_TRUE(
        client.SendRaw("GET /one HTTP/1.1\r\nHost: h\r\n\r\nGET /two HTTP/1.1\r\nHost: h\r\n\r\n"));
    EXPECT_EQ(BodyOf(client.ReadResponse()), "GET /one");
    EXPECT_EQ(BodyOf(client.ReadResponse()), "GET /two");
}

TEST_P(HttpTest, HalfARequestThenTheEndIsStillAnswered) {
    TestClient client;
    ASSERT_TRUE(harness.Connect(client));
    ASSERT_TRUE(client.SendRaw("GET /half HTTP/1.1\r\nHo"));
    client.ShutdownWrite();
    std::string answer;
    ASSERT_TRUE(client.ReadUntilClosed(answer));
    EXPECT_EQ(answer.rfind("HTTP/1.1 400 Bad Request\r\n", 0), 0u) << answer;
}

TEST_P(HttpTest, OversizedHeadsGetThe400PageAndTheConnectionEnds) {
    struct Case {
        const char* name;
        size_t size;
    } cases[] = {{"head just over 64 KiB", 64 * 1024 + 10}, {"10 MB header line", 10u << 20}};
    for (const Case& c : cases) {
        TestClient client;
        ASSERT_TRUE(harness.Connect(client));
        const std::string request =
            "GET / HTTP/1.1\r\nX-Big: " + std::string(c.size, 'a') + "\r\n\r\n";
        // The server answers after the first 64 KiB and then drains the rest.
        client.SendRaw(request);
        client.ShutdownWrite();
        std::string answer;
        EXPECT_TRUE(client.ReadUntilClosed(answer)) << c.name;
        EXPECT_EQ(answer.rfind("HTTP/1.1 400 Bad Request\r\n", 0), 0u) << c.name;
        EXPECT_NE(answer.find("<h1>400 - Bad Request</h1>"), std::string::npos) << c.name;
    }
    TestClient later;
    ASSERT_TRUE(harness.Connect(later));
    ASSERT_TRUE(later.SendRaw("GET /after HTTP/1.1\r\nHost: h\r\n\r\n"));
    EXPECT_EQ(BodyOf(later.ReadResponse()), "GET /after");
}

TEST_P(HttpTest, GarbageEndsOnlyItsOwnConnection) {
    TestClient bystander;
    ASSERT_TRUE(harness.Connect(bystander));
    const std::string garbage[] = {std::string("\x00\x01\x02\xff\r\n\r\n", 8),
                                   std::string("\x16\x03\x01\x02\x00\x01", 6)};
    for (const std::string& bytes : garbage) {
        TestClient client;
        ASSERT_TRUE(harness.Connect(client));
        ASSERT_TRUE(client.SendRaw(bytes));
        std::string answer;
        EXPECT_TRUE(client.ReadUntilClosed(answer));
        EXPECT_EQ(answer.rfind("HTTP/1.1 400 Bad Request\r\n", 0), 0u) << answer;
    }
    ASSERT_TRUE(bystander.SendRaw("GET /still HTTP/1.1\r\nHost: h\r\n\r\n"));
    EXPECT_EQ(BodyOf(bystander.ReadResponse()), "GET /still");
}

TEST_P(HttpTest, StaticFilesAreServedOnlyFromTheDocumentRoot) {
    harness.dir.Write("index.html", "<p>home</p>");
    std::filesystem::create_directory(harness.dir.File("sub"));
    harness.dir.Write("sub/a.txt", "inside");
    testing_support::TempDir outside;
    outside.Write("secret.txt", "secret");
    // A C++ library without symbolic links (mingw's) says so; the link case
    // is then left out, the others still hold.
    std::error_code linkError;
    std::filesystem::create_symlink(outside.File("secret.txt"), harness.dir.File("link.txt"),
                                    linkError);
    ASSERT_TRUE(!linkError || linkError == std::errc::function_not_supported) << linkError;
    const std::string secret = outside.File("secret.txt");

    harness.context.onRequest = nullptr;  // only the file fallback answers
    harness.server.Stop();
    ASSERT_TRUE(harness.Start());
    struct Case {
        std::string uri;
        std::string expect;  // body for 200, or the status line
    } cases[] = {
        {"/", "<p>home</p>"},
        {"/sub/a.txt", "inside"},
        {"/sub/../sub/a.txt", "inside"},
        {secret, "HTTP/1.1 404 Not Found"},
        {"/../" + std::filesystem::path(outside.Path()).filename().string() + "/secret.txt",
         "HTTP/1.1 404 Not Found"},
        {"/link.txt", "HTTP/1.1 404 Not Found"},
        {"/sub", "HTTP/1.1 404 Not Found"},
        {"/nothing-here", "HTTP/1.1 404 Not Found"},
    };
    for (const Case& c : cases) {
        if (linkError && c.uri == "/link.txt") {
            continue;
        }
        TestClient client;
        ASSERT_TRUE(harness.Connect(client));
        ASSERT_TRUE(client.SendRaw("GET " + c.uri + " HTTP/1.1\r\nHost: h\r\n\r\n"));
        const std::string answer = client.ReadResponse();
        if (c.expect.rfind("HTTP/", 0) == 0) {
            EXPECT_EQ(answer.rfind(c.expect, 0), 0u) << c.uri << "\n" << answer;
            EXPECT_EQ(answer.find("secret\r"), std::string::npos);
        } else {
            EXPECT_EQ(BodyOf(answer), c.expect) << c.uri;
        }
    }
}

TEST_P(HttpTest, The404PageNamesMethodAndUri) {
    TestClient client;
    ASSERT_TRUE(harness.Connect(client));
    ASSERT_TRUE(client.SendRaw("GET /missing HTTP/1.1\r\nHost: h\r\n\r\n"));
    const std::string answer = client.ReadResponse();
    const std::string body = BodyOf(answer);
    EXPECT_EQ(answer.rfind("HTTP/1.1 404 Not Found\r\nContent-Type: text/html; utf-8\r\n"
                           "Content-Length: " +
                               std::to_string(body.size()) + "\r\n\r\n",
                           0),
              0u)
        << answer;
    EXPECT_NE(body.find("<dt>Method</dt><dd>GET</dd>"), std::string::npos);
    EXPECT_NE(body.find("<dt>Requested URI</dt><dd>/missing</dd>"), std::string::npos);
}

TEST_P(HttpTest, StopWithOpenWebSocketsJoinsEveryConnection) {
    constexpr int kClients = 5;
    std::vector<std::unique_ptr<TestClient>> clients;
    for (int i = 0; i < kClients; ++i) {
        clients.push_back(std::make_unique<TestClient>());
        ASSERT_TRUE(harness.Connect(*clients.back()));
        ASSERT_NE(clients.back()->Upgrade().find("101"), std::string::npos);
    }
    ASSERT_TRUE(harness.ready.WaitFor(kClients));
    EXPECT_TRUE(harness.server.Stop());
    // Stop returned: every connection thread has run its last callbacks.
    EXPECT_EQ(harness.closed.Count(), kClients);
    EXPECT_EQ(harness.ended.Count(), kClients);
    EXPECT_EQ(harness.serverErrors.Count(), 0);
    EXPECT_EQ(harness.server.GetConnectionCount(), 0u);
    for (auto& client : clients) {
        EXPECT_TRUE(client->WaitClosed());
    }
}

TEST_P(HttpTest, FinishedConnectionsAreReclaimedWhileRunning) {
    for (int i = 0; i < 20; ++i) {
        TestClient client;
        ASSERT_TRUE(harness.Connect(client));
        ASSERT_TRUE(client.SendRaw("GET /x HTTP/1.1\r\nHost: h\r\n\r\n"));
        EXPECT_FALSE(client.ReadResponse().empty());
    }
    ASSERT_TRUE(harness.ended.WaitFor(20));
    EXPECT_TRUE(Eventually([&] { return harness.server.GetConnectionCount() == 0; }));
}

TEST_P(HttpTest, KillingTheListeningSocketReportsOneServerError) {
    portability::ShutdownSocket(harness.server.GetSocket(), false);
    ASSERT_TRUE(harness.serverErrors.WaitFor(1));
    harness.server.Stop();
    EXPECT_EQ(harness.serverErrors.Count(), 1);
}

INSTANTIATE_TEST_SUITE_P(PlainAndTls, HttpTest, ::testing::Values(false, true),
                         [](const auto& param) { return param.param ? "Tls" : "Plain"; });

TEST(ServerStart, PortInUseFailsAndTheSameObjectStartsElsewhere) {
    int holder = -1;
    const unsigned short taken = testing_support::HoldFreePort(holder);
    http::Context context;
    context.port = taken;
    http::Server server;
    EXPECT_FALSE(server.Start(&context));
    server.Stop();
    context.port = 0;
    EXPECT_TRUE(server.Start(&context));
    EXPECT_NE(server.GetPort(), taken);
    server.Stop();
    portability::CloseSocket(holder);
}

TEST(ServerStart, CertificateProblemsFailStart) {
    testing_support::TempDir dir;
    const std::string mismatched = dir.File("mismatch.pem");
    ASSERT_TRUE(testing_support::WriteMismatchedPem(mismatched));
    const std::string garbage = dir.Write("garbage.pem", "not a certificate");
    for (const std::string& file : {mismatched, garbage, dir.File("missing.pem")}) {
        http::Context context;
        context.port = 0;
        context.certificateFile = wxString::FromUTF8(file);
        http::Server server;
        EXPECT_FALSE(server.Start(&context)) << file;
        EXPECT_FALSE(server.IsListening()) << file;
    }
}

TEST(ServerProtocolMix, TlsOnThePlainPortAndPlainOnTheTlsPort) {
    ServerHarness plain(false);
    plain.context.onRequest = EchoRequest;
    ASSERT_TRUE(plain.Start());
    {
        // The TLS client fails its handshake on the plain-text 400 page.
        TestClient client;
        EXPECT_FALSE(client.Connect(plain.Port(), true));
    }
    ServerHarness tls(true);
    tls.context.onRequest = EchoRequest;
    ASSERT_TRUE(tls.Start());
    {
        TestClient client;
        ASSERT_TRUE(client.Connect(tls.Port(), false));
        ASSERT_TRUE(client.SendRaw("GET /ping HTTP/1.1\r\nHost: h\r\n\r\n"));
        std::string answer;
        EXPECT_TRUE(client.ReadUntilClosed(answer));
        EXPECT_EQ(answer.find("HTTP/1.1"), std::string::npos);
    }
    for (ServerHarness* harness : {&plain, &tls}) {
        TestClient client;
        ASSERT_TRUE(harness->Connect(client));
        ASSERT_TRUE(client.SendRaw("GET /fine HTTP/1.1\r\nHost: h\r\n\r\n"));
        EXPECT_EQ(BodyOf(client.ReadResponse()), "GET /fine");
    }
}

}  // namespace
}  // namespace http_tests
