// A whole connection driven from memory: one byte stream with requests, an
// upgrade and frames, delivered in every split and with every I/O step
// failing in turn.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "http/message.h"
#include "support/connection_script.h"
#include "support/test_client.h"

namespace {

using testing_support::ConnectionRun;
using testing_support::IncoherenceOf;
using testing_support::IsPrefix;
using testing_support::RunConnection;
using testing_support::TestClient;

std::string Stream() {
    std::string s =
        "GET /one HTTP/1.1\r\nHost: h\r\n\r\n"
        "POST /two HTTP/1.1\r\nHost: h\r\nContent-Length: 3\r\n\r\nabc"
        "GET /ws HTTP/1.1\r\nHost: h\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
        "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n"
        "Sec-WebSocket-Protocol: chat\r\n\r\n";
    s += TestClient::EncodeFrame(http::Message::Text, "hello");
    s += TestClient::EncodeFrame(http::Message::Text, "ab", false);
    s += TestClient::EncodeFrame(http::Message::Ping, "p");
    s += TestClient::EncodeFrame(http::Message::Continuation, "cd");
    s += TestClient::EncodeFrame(http::Message::Binary, std::string(200, 'z'));
    s += TestClient::EncodeFrame(http::Message::Close, "");
    return s;
}

TEST(ConnectionMemoryTest, EverySplitOfTheStreamGivesTheSameRun) {
    const std::string stream = Stream();
    const ConnectionRun whole = RunConnection({stream});
    ASSERT_EQ(IncoherenceOf(whole), "");
    const std::vector<std::string> expected = {"request GET /one",
                                               "request POST /two",
                                               "connect",
                                               "ready",
                                               "message 1 hello",
                                               "message 1 abcd",
                                               "message 2 " + std::string(200, 'z'),
                                               "close",
                                               "end"};
    ASSERT_EQ(whole.events, expected);
    EXPECT_EQ(whole.output.rfind("HTTP/1.1 200 OK\r\nContent-Length: 8\r\n\r\nGET /one", 0), 0u);
    EXPECT_NE(whole.output.find("Sec-WebSocket-Protocol: chat\r\n"), std::string::npos);

    for (size_t at = 1; at < stream.size(); ++at) {
        const ConnectionRun split = RunConnection({stream.substr(0, at), stream.substr(at)});
        ASSERT_EQ(split.events, whole.events) << "split at " << at;
        ASSERT_EQ(split.output, whole.output) << "split at " << at;
    }
    std::vector<std::string> bytes;
    for (char c : stream) {
        bytes.emplace_back(1, c);
    }
    const ConnectionRun single = RunConnection(bytes);
    EXPECT_EQ(single.events, whole.events);
    EXPECT_EQ(single.output, whole.output);
}

TEST(ConnectionMemoryTest, FailingEveryReadOrWriteInTurnEndsCleanly) {
    // Small chunks, so that there are many reads to fail.
    const std::string stream = Stream();
    std::vector<std::string> chunks;
    for (size_t at = 0; at < stream.size(); at += 23) {
        chunks.push_back(stream.substr(at, 23));
    }
    const ConnectionRun clean = RunConnection(chunks);
    ASSERT_EQ(IncoherenceOf(clean), "");
    ASSERT_GT(clean.operations, 20u);
    for (size_t n = 1; n <= clean.operations + 1; ++n) {
        const ConnectionRun run = RunConnection(chunks, n);
        ASSERT_EQ(IncoherenceOf(run), "") << "failing step " << n;
        // Whatever happened before the failure is what a clean run does.
        std::vector<std::string> before(run.events.begin(), run.events.end() - 1);
        if (!before.empty() && before.back() == "close") {
            before.pop_back();
        }
        EXPECT_TRUE(IsPrefix(before, clean.events)) << "failing step " << n;
        EXPECT_TRUE(IsPrefix(run.output, clean.output)) << "failing step " << n << "\n"
                                                        << run.output << "\n----\n"
                                                        << clean.output;
        if (n > clean.operations) {
            EXPECT_EQ(run.events, clean.events);
            EXPECT_EQ(run.output, clean.output);
        }
    }
}

}  // namespace
