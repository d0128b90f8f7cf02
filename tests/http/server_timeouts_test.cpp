// Peers that stall: a TLS hello never finished, a request head trickled in
// (slowloris), an idle keep-alive connection, a silent WebSocket. Each is
// closed after its limit while others are served; a WebSocket whose limit the
// application switched off stays.

#include "http/server_harness.h"
#include "portability/socket_ops.h"

namespace http_tests {
namespace {

constexpr int kShort = 300;   // the limit under test, in ms
constexpr int kLong = 60000;  // the others: never reached in a test

bool AnswerToEveryRequest(http::Connection* connection, http::Request* request) {
    http::Response response(connection, request, http::Status::OK);
    response.MakeFromText("ok", "text/plain");
    return connection->Send(response);
}

bool Answers(ServerHarness& harness) {
    TestClient client;
    return harness.Connect(client) && client.SendRaw("GET /x HTTP/1.1\r\nHost: h\r\n\r\n") &&
           client.ReadResponse().rfind("HTTP/1.1 200 OK\r\n", 0) == 0;
}

// Sends bytes one at a time, each after waiting up to 50 ms for the server
// to close; true once it has (within 10 s).
bool TrickleUntilClosed(TestClient& client, const std::string& bytes) {
    for (int i = 0; i < 200; ++i) {
        portability::SocketPoll fd{client.Socket(), POLLIN, 0};
        if (portability::PollSockets(&fd, 1, 50) > 0) {
            return client.WaitClosed();
        }
        if (!client.SendRaw(bytes.substr(static_cast<size_t>(i) % bytes.size(), 1))) {
            return true;
        }
    }
    return false;
}

class TimeoutTest : public ::testing::Test {
  protected:
    void Start(bool tls, void (*configure)(http::Context&)) {
        harness = std::make_unique<ServerHarness>(tls);
        http::Context& c = harness->context;
        c.onRequest = AnswerToEveryRequest;
        c.tlsHandshakeTimeoutMs = c.requestTimeoutMs = c.keepAliveTimeoutMs =
            c.webSocketIdleTimeoutMs = kLong;
        configure(c);
        ASSERT_TRUE(harness->Start());
    }
    std::unique_ptr<ServerHarness> harness;
};

TEST_F(TimeoutTest, StalledTlsHelloIsClosed) {
    Start(true, [](http::Context& c) { c.tlsHandshakeTimeoutMs = kShort; });
    TestClient silent, partial;
    ASSERT_TRUE(silent.Connect(harness->Port(), false));
    ASSERT_TRUE(partial.Connect(harness->Port(), false));
    ASSERT_TRUE(partial.SendRaw(std::string("\x16\x03\x01\x02\x00\x01", 6)));
    EXPECT_TRUE(Answers(*harness));
    EXPECT_TRUE(silent.WaitClosed());
    EXPECT_TRUE(partial.WaitClosed());
    EXPECT_TRUE(harness->ended.WaitFor(3));
}

TEST_F(TimeoutTest, RequestTrickledInOrNeverSentIsClosed) {
    for (bool tls : {false, true}) {
        SCOPED_TRACE(tls ? "TLS" : "plain");
        Start(tls, [](http::Context& c) { c.requestTimeoutMs = kShort; });
        TestClient slow, silent;
        ASSERT_TRUE(harness->Connect(slow));
        ASSERT_TRUE(harness->Connect(silent));
        ASSERT_TRUE(slow.SendRaw("GET / HTTP/1.1\r\n"));
        EXPECT_TRUE(Answers(*harness));
        EXPECT_TRUE(TrickleUntilClosed(slow, "X-Slow: a\r\n"));
        EXPECT_TRUE(silent.WaitClosed());
        // A served keep-alive connection whose next request trickles in, too.
        TestClient again;
        ASSERT_TRUE(harness->Connect(again));
        ASSERT_TRUE(again.SendRaw("GET /one HTTP/1.1\r\nHost: h\r\n\r\n"));
        EXPECT_FALSE(again.ReadResponse().empty());
        EXPECT_TRUE(TrickleUntilClosed(again, "GET /two HTTP/1.1\r\n"));
        EXPECT_TRUE(Answers(*harness));
    }
}

TEST_F(TimeoutTest, IdleKeepAliveConnectionIsClosed) {
    Start(false, [](http::Context& c) { c.keepAliveTimeoutMs = kShort; });
    TestClient client;
    ASSERT_TRUE(harness->Connect(client));
    ASSERT_TRUE(client.SendRaw("GET /x HTTP/1.1\r\nHost: h\r\n\r\n"));
    EXPECT_FALSE(client.ReadResponse().empty());
    EXPECT_TRUE(client.WaitClosed());
    EXPECT_TRUE(Answers(*harness));
}

TEST_F(TimeoutTest, SilentWebSocketIsClosedUnlessItsLimitWasSwitchedOff) {
    for (bool tls : {false, true}) {
        SCOPED_TRACE(tls ? "TLS" : "plain");
        Start(tls, [](http::Context& c) {
            c.webSocketIdleTimeoutMs = kShort;
            // As an application does once it admits a session.
            c.onConnect = [](http::Connection* connection, http::Request* request) {
                if (!request->GetHeaders()["X-Keep"].empty()) {
                    connection->SetIdleTimeout(0);
                }
                return true;
            };
        });
        TestClient kept, silent;
        ASSERT_TRUE(harness->Connect(kept));
        ASSERT_NE(kept.Upgrade("dGhlIHNhbXBsZSBub25jZQ==", "X-Keep: 1\r\n").find(" 101 "),
                  std::string::npos);
        ASSERT_TRUE(harness->Connect(silent));
        ASSERT_NE(silent.Upgrade().find(" 101 "), std::string::npos);
        EXPECT_TRUE(Answers(*harness));
        EXPECT_TRUE(silent.WaitClosed());
        ASSERT_TRUE(harness->closed.WaitFor(1));
        // The kept one was silent longer than the limit and still answers.
        ASSERT_TRUE(kept.SendFrame(http::Message::Ping, ""));
        Frame pong;
        ASSERT_TRUE(kept.ReadFrame(pong));
        EXPECT_EQ(pong.opcode, http::Message::Pong);
        EXPECT_EQ(harness->closed.Count(), 1);
    }
}

}  // namespace
}  // namespace http_tests
