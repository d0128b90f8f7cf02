// The server over real sockets, plain and TLS: upgrade, framing, control
// frames, size limits, and many writers on one connection.
#include <thread>

#include "http/server_harness.h"

namespace http_tests {
namespace {

class WebSocketTest : public ::testing::TestWithParam<bool> {
  protected:
    void SetUp() override { ASSERT_TRUE(harness.Start()); }
    // Connects and upgrades; the server's ready callback has run on return.
    void Open(TestClient& client) {
        ASSERT_TRUE(harness.Connect(client));
        const std::string head = client.Upgrade();
        ASSERT_EQ(head.rfind("HTTP/1.1 101 Switching Protocols\r\n", 0), 0u) << head;
    }
    ServerHarness harness{GetParam()};
};

TEST_P(WebSocketTest, UpgradeAnswersWithTheAcceptKeyOfTheProtocolExample) {
    TestClient client;
    ASSERT_TRUE(harness.Connect(client));
    const std::string head = client.Upgrade("dGhlIHNhbXBsZSBub25jZQ==",
                                            "Origin: http://example.com\r\n"
                                            "Sec-WebSocket-Protocol: chat\r\n");
    EXPECT_EQ(head,
              "HTTP/1.1 101 Switching Protocols\r\n"
              "Upgrade: websocket\r\n"
              "Access-Control-Allow-Credentials: true\r\n"
              "Access-Control-Allow-Headers: content-type\r\n"
              "Access-Control-Allow-Origin: 127.0.0.1\r\n"
              "Connection: Upgrade\r\n"
              "Sec-WebSocket-Protocol: chat\r\n"
              "Sec-WebSocket-Accept: s3pPLMBiTxaQ9kYGzzhZRbK+xOo=\r\n\r\n");
    EXPECT_TRUE(harness.ready.WaitFor(1));
}

TEST_P(WebSocketTest, AnswerNamesOneOfferedSubprotocolTokenAtMost) {
    struct Case {
        std::string offered;
        std::string answer;  // the header line expected, "" for none, "400" for a refusal
    } cases[] = {
        {"chat, superchat", "Sec-WebSocket-Protocol: chat\r\n"},
        {" (bad),\tv2.proto , chat", "Sec-WebSocket-Protocol: v2.proto\r\n"},
        {"a b, c", "Sec-WebSocket-Protocol: c\r\n"},
        {", ,", ""},
        {"caf\xc3\xa9", ""},
        {"chat\rX-Injected: 1", "400"},
        {"chat\x01", "400"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.offered);
        TestClient client;
        ASSERT_TRUE(harness.Connect(client));
        const std::string head = client.Upgrade("dGhlIHNhbXBsZSBub25jZQ==",
                                                "Sec-WebSocket-Protocol: " + c.offered + "\r\n");
        EXPECT_EQ(head.find("X-Injected"), std::string::npos) << head;
        if (c.answer == "400") {
            EXPECT_EQ(head.rfind("HTTP/1.1 400 Bad Request\r\n", 0), 0u) << head;
            continue;
        }
        ASSERT_EQ(head.rfind("HTTP/1.1 101 ", 0), 0u) << head;
        const size_t at = head.find("Sec-WebSocket-Protocol:");
        const size_t end = head.find("\r\n", at);
        EXPECT_EQ(at == std::string::npos ? "" : head.substr(at, end + 2 - at), c.answer) << head;
    }
}

TEST_P(WebSocketTest, IncompleteOrWrongVersionUpgradesAreRefused) {
    struct Case {
        const char* request;
        const char* statusLine;
    } cases[] = {
        {"GET / HTTP/1.1\r\nUpgrade: WebSocket\r\nConnection: Upgrade\r\n"
         "Sec-WebSocket-Key: x\r\nSec-WebSocket-Version: 13\r\n\r\n",
         "HTTP/1.1 400 Bad Request\r\n"},
        {"GET / HTTP/1.1\r\nHost: h\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
         "Sec-WebSocket-Key: x\r\nSec-WebSocket-Version: 8\r\n\r\n",
         "HTTP/1.1 426 Upgrade Required\r\n"},
    };
    for (const Case& c : cases) {
        TestClient client;
        ASSERT_TRUE(harness.Connect(client));
        ASSERT_TRUE(client.SendRaw(c.request));
        const std::string answer = client.ReadResponse();
        EXPECT_EQ(answer.rfind(c.statusLine, 0), 0u) << answer;
    }
    // 426 has no body and no headers; 400 carries the page.
    EXPECT_EQ(harness.ready.Count(), 0);
}

TEST_P(WebSocketTest, MaskedFrameSplitAcrossWritesIsDeliveredOnce) {
    TestClient client;
    Open(client);
    const std::string frame = TestClient::EncodeFrame(http::Message::Text, "Hello");
    ASSERT_TRUE(client.SendRaw(frame.substr(0, 2)));
    ASSERT_TRUE(client.SendRaw(frame.substr(2, 3)));
    ASSERT_TRUE(client.SendRaw(frame.substr(5)));
    ASSERT_TRUE(harness.messages.WaitFor(1));
    Frame echo;
    ASSERT_TRUE(client.ReadFrame(echo));
    EXPECT_EQ(echo.payload, "Hello");
    EXPECT_EQ(echo.opcode, http::Message::Text);
    EXPECT_FALSE(echo.masked);
    const auto messages = harness.Messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].data, "Hello");
}

TEST_P(WebSocketTest, FramesInTheSameWriteAsTheUpgradeAreKept) {
    TestClient client;
    ASSERT_TRUE(harness.Connect(client));
    const std::string request =
        "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
        "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n";
    ASSERT_TRUE(client.SendRaw(request + TestClient::EncodeFrame(http::Message::Binary, "first") +
                               TestClient::EncodeFrame(http::Message::Binary, "second")));
    ASSERT_NE(client.ReadHead().find("101"), std::string::npos);
    ASSERT_TRUE(harness.messages.WaitFor(2));
    const auto messages = harness.Messages();
    EXPECT_EQ(messages[0].data, "first");
    EXPECT_EQ(messages[1].data, "second");
}

TEST_P(WebSocketTest, FragmentsAreJoinedAroundControlFrames) {
    TestClient client;
    Open(client);
    ASSERT_TRUE(client.SendFrame(http::Message::Text, "ab", false));
    ASSERT_TRUE(client.SendFrame(http::Message::Ping, "are you there?"));
    ASSERT_TRUE(client.SendFrame(http::Message::Continuation, "cd", false));
    ASSERT_TRUE(client.SendFrame(http::Message::Continuation, "ef", true));
    Frame pong;
    ASSERT_TRUE(client.ReadFrame(pong));
    EXPECT_EQ(pong.opcode, http::Message::Pong);
    EXPECT_EQ(pong.payload, "");  // the ping's payload is not echoed
    Frame echo;
    ASSERT_TRUE(client.ReadFrame(echo));
    EXPECT_EQ(echo.opcode, http::Message::Text);
    EXPECT_EQ(echo.payload, "abcdef");
    EXPECT_EQ(harness.Messages().size(), 1u);
}

TEST_P(WebSocketTest, CloseIsAnsweredAndTheSocketStaysOpen) {
    TestClient client;
    Open(client);
    ASSERT_TRUE(client.SendFrame(http::Message::Close, std::string("\x03\xe8", 2)));
    Frame close;
    ASSERT_TRUE(client.ReadFrame(close));
    EXPECT_EQ(close.opcode, http::Message::Close);
    EXPECT_EQ(close.payload, "");
    // Still served: the browser closes the socket, not the agent.
    ASSERT_TRUE(client.SendFrame(http::Message::Binary, "after"));
    Frame echo;
    ASSERT_TRUE(client.ReadFrame(echo));
    EXPECT_EQ(echo.payload, "after");
    EXPECT_EQ(harness.closed.Count(), 0);
    client.Close();
    EXPECT_TRUE(harness.closed.WaitFor(1));
}

TEST_P(WebSocketTest, OutgoingLengthFormsAtTheirBoundaries) {
    TestClient client;
    Open(client);
    struct Case {
        size_t length;
        std::string header;  // bytes 1.. of the frame header
    } cases[] = {
        {125, std::string("\x7d", 1)},
        {126, std::string("\x7e\x00\x7e", 3)},
        {65535, std::string("\x7e\xff\xff", 3)},
        {65536, std::string("\x7f\x00\x00\x00\x00\x00\x01\x00\x00", 9)},
    };
    for (const Case& c : cases) {
        std::string payload(c.length, 'x');
        payload.front() = 'a';
        payload.back() = 'z';
        ASSERT_TRUE(client.SendFrame(http::Message::Binary, payload));
        const std::string header = client.ReadExactly(1 + c.header.size());
        EXPECT_EQ(header, "\x82" + c.header) << c.length;
        EXPECT_EQ(client.ReadExactly(c.length), payload) << c.length;
    }
}

TEST_P(WebSocketTest, MessageAboveTheLimitEndsTheConnectionWith1009) {
    harness.server.Stop();
    harness.context.maxMessageSize = 1000;
    ASSERT_TRUE(harness.Start());
    struct Case {
        const char* name;
        std::vector<std::string> frames;
    } cases[] = {
        {"one frame", {TestClient::EncodeFrame(http::Message::Binary, std::string(1001, 'a'))}},
        {"fragments",
         {TestClient::EncodeFrame(http::Message::Binary, std::string(600, 'a'), false),
          TestClient::EncodeFrame(http::Message::Continuation, std::string(600, 'b'))}},
        {"2^63 announced", {std::string("\x82\xff\x80\x00\x00\x00\x00\x00\x00\x00", 10)}},
    };
    for (const Case& c : cases) {
        TestClient client;
        Open(client);
        for (const std::string& frame : c.frames) {
            client.SendRaw(frame);
        }
        Frame close;
        ASSERT_TRUE(client.ReadFrame(close)) << c.name;
        EXPECT_EQ(close.opcode, http::Message::Close) << c.name;
        EXPECT_EQ(close.payload, std::string("\x03\xf1", 2)) << c.name;
        EXPECT_TRUE(client.WaitClosed()) << c.name;
    }
    EXPECT_TRUE(harness.Messages().empty());
    // A message exactly at the limit still passes, on a fresh connection.
    TestClient client;
    Open(client);
    ASSERT_TRUE(client.SendFrame(http::Message::Binary, std::string(1000, 'k')));
    Frame echo;
    ASSERT_TRUE(client.ReadFrame(echo));
    EXPECT_EQ(echo.payload.size(), 1000u);
}

TEST_P(WebSocketTest, FramesFromManyWritersNeverInterleave) {
    std::mutex lock;
    std::vector<http::Connection*> connections;
    harness.context.onReady = [&](http::Connection* c) {
        std::lock_guard<std::mutex> guard(lock);
        connections.push_back(c);
        harness.ready.Add();
    };
    harness.server.Stop();
    ASSERT_TRUE(harness.Start());
    TestClient client;
    Open(client);
    ASSERT_TRUE(harness.ready.WaitFor(1));
    http::Connection* connection = connections.front();

    constexpr int kThreads = 4;
    constexpr int kFrames = 50;
    std::vector<std::thread> writers;
    for (int t = 0; t < kThreads; ++t) {
        writers.emplace_back([connection, t] {
            // Large enough to need several writes each over TLS and TCP.
            const std::string payload(70000 + static_cast<size_t>(t), static_cast<char>('a' + t));
            for (int i = 0; i < kFrames; ++i) {
                connection->Send(
                    http::Message(payload.data(), static_cast<unsigned>(payload.size())));
            }
        });
    }
    int counts[kThreads] = {};
    for (int i = 0; i < kThreads * kFrames; ++i) {
        Frame frame;
        ASSERT_TRUE(client.ReadFrame(frame)) << i;
        const int t = frame.payload.empty() ? -1 : frame.payload[0] - 'a';
        ASSERT_TRUE(t >= 0 && t < kThreads);
        ASSERT_EQ(frame.payload, std::string(70000 + static_cast<size_t>(t), frame.payload[0]));
        ++counts[t];
    }
    for (std::thread& w : writers) {
        w.join();
    }
    for (int count : counts) {
        EXPECT_EQ(count, kFrames);
    }
}

INSTANTIATE_TEST_SUITE_P(PlainAndTls, WebSocketTest, ::testing::Values(false, true),
                         [](const auto& param) { return param.param ? "Tls" : "Plain"; });

}  // namespace
}  // namespace http_tests
