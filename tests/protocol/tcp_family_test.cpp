// The TCP family's primitives and handler against a listening socket of the
// test on 127.0.0.1: connect, send, receive (fewer bytes than asked, a closed
// peer), close, the answers' byte layout and reading failures.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <future>

#include "portability/socket_ops.h"
#include "protocol/tcp_fixture.h"
#include "support/test_client.h"

namespace protocol_tests {
namespace {

using portability::CloseSocket;
using portability::ReceiveSome;
using portability::SendSome;

TEST_F(TcpFamily, ConnectSendReceiveAndCloseThroughTheHandler) {
    const unsigned int handle = Connect(listener.port);
    ASSERT_NE(handle, kTcpNoHandle);
    const int peer = listener.Accept();
    ASSERT_GE(peer, 0);

    // The string's bytes travel as they arrived, without the terminator, even
    // when they are no text.
    const std::string data("he\xFFllo", 6);
    EXPECT_EQ(Handle(U16(2) + U32(handle) + Str(data) + U32(5)), kTrue);
    char got[16] = {};
    EXPECT_EQ(ReceiveSome(peer, got, sizeof got), 6);
    EXPECT_EQ(std::string(got, 6), data);
    // An empty string sends nothing and succeeds.
    EXPECT_EQ(Handle(U16(2) + U32(handle) + U16(0) + U32(5)), kTrue);

    // Asking 100 when the peer sent 10 and closed: status 1, count 10, bytes.
    ASSERT_EQ(SendSome(peer, "0123456789", 10), 10);
    CloseSocket(peer);
    EXPECT_EQ(Handle(U16(3) + U32(handle) + U32(100) + U32(5)), U32(1) + U32(10) + "0123456789");
    // Then the closed peer: still a success, with nothing.
    EXPECT_EQ(Handle(U16(3) + U32(handle) + U32(100) + U32(5)), U32(1) + U32(0));

    EXPECT_EQ(Handle(U16(4) + U32(handle)), kTrue);
    // The handle is gone: every command on it fails.
    EXPECT_EQ(Handle(U16(4) + U32(handle)), kFalse);
    EXPECT_EQ(Handle(U16(2) + U32(handle) + Str("x") + U32(5)), kFalse);
    EXPECT_EQ(Handle(U16(3) + U32(handle) + U32(1) + U32(5)), U32(0));
}

TEST_F(TcpFamily, ReceiveTakesWhatIsThereAndFailsOnItsTimeout) {
    const unsigned int handle = Connect(listener.port);
    const int peer = listener.Accept();
    ASSERT_GE(peer, 0);
    ASSERT_EQ(SendSome(peer, "abcdef", 6), 6);
    // Fewer bytes asked than waiting: the rest stays for the next receive.
    EXPECT_EQ(Handle(U16(3) + U32(handle) + U32(4) + U32(5)), U32(1) + U32(4) + "abcd");
    EXPECT_EQ(Handle(U16(3) + U32(handle) + U32(4) + U32(5)), U32(1) + U32(2) + "ef");
    // Nothing arrives within the second: status 0 alone.
    EXPECT_EQ(Handle(U16(3) + U32(handle) + U32(4) + U32(1)), U32(0));
    // The primitives hand the bytes over in a block of their own.
    ASSERT_EQ(SendSome(peer, "z", 1), 1);
    char* buffer = nullptr;
    unsigned int received = 99;
    ASSERT_TRUE(tcpRecv(handle, &buffer, 4, 5, &received));
    EXPECT_EQ(std::string(buffer, received), "z");
    free(buffer);
    CloseSocket(peer);
    EXPECT_TRUE(tcpClose(handle));
}

TEST_F(TcpFamily, ConnectFailures) {
    unsigned int handle = 0;
    EXPECT_FALSE(tcpConnect("127.0.0.1", listener.port, 1, nullptr));
    // A refused port with no time to retry.
    int holder = -1;
    const unsigned short closedPort = testing_support::HoldFreePort(holder);
    CloseSocket(holder);
    EXPECT_FALSE(tcpConnect("127.0.0.1", closedPort, 0, &handle));
    EXPECT_EQ(handle, kTcpNoHandle);
    // Names are never resolved: the attempt fails once the time-out has passed.
    handle = 0;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(tcpConnect("localhost", listener.port, 1, &handle));
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    EXPECT_EQ(handle, kTcpNoHandle);
    EXPECT_EQ(Handle(U16(1) + Str("agent.invalid") + U16(listener.port) + U32(0)), kFalse);
    EXPECT_EQ(Handle(U16(1) + Str("127.0.0.1") + U16(closedPort) + U32(0)), kFalse);
}

TEST_F(TcpFamily, UnreadableFrames) {
    struct Case {
        std::string fields, answer;
    };
    const Case cases[] = {
        {"", "<null>"},
        {Bytes({0}), "<null>"},
        {U16(0), "<null>"},
        {U16(5) + U32(1), "<null>"},
        {U16(1), kFalse},
        {U16(1) + Str("127.0.0.1"), kFalse},
        {U16(1) + Str("127.0.0.1") + U16(listener.port), kFalse},
        {U16(1) + Str("127.0.0.1") + U16(listener.port) + U16(1), kFalse},
        {U16(2) + U32(3), kFalse},
        {U16(2) + U32(3) + Str("x"), kFalse},
        {U16(2) + U32(3) + U16(9) + "x", kFalse},
        {U16(4), kFalse},
        {U16(4) + U16(1), kFalse},
        // RECV: nothing at all after the request identifier.
        {U16(3), ""},
        {U16(3) + U32(3), ""},
        {U16(3) + U32(3) + U32(10), ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Handle(c.fields), c.answer) << "fields of " << c.fields.size() << " bytes";
    }
    // Nothing was connected on the way.
    ASSERT_TRUE(portability::SetSocketNonBlocking(listener.fd));
    EXPECT_EQ(listener.Accept(), -1);
}

TEST_F(TcpFamily, CloseFromAnotherThreadEndsAWaitingReceive) {
    const unsigned int handle = Connect(listener.port);
    const int peer = listener.Accept();
    ASSERT_GE(peer, 0);
    // Time-out 0: the receive would wait for ever.
    auto receive = std::async(std::launch::async, [handle] {
        char* buffer = nullptr;
        unsigned int received = 1;
        const bool ok = tcpRecv(handle, &buffer, 8, 0, &received);
        free(buffer);
        return !ok || received == 0;
    });
    EXPECT_TRUE(tcpClose(handle));
    ASSERT_EQ(receive.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    EXPECT_TRUE(receive.get());
    // The peer sees the connection end.
    char byte = 0;
    EXPECT_EQ(ReceiveSome(peer, &byte, 1), 0);
    CloseSocket(peer);
}

}  // namespace
}  // namespace protocol_tests
