// What the server does with each accepted socket before any byte flows, and
// the receive buffer that holds what a connection has not consumed yet.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "http/input_buffer.h"
#include "http/socket_channel.h"

namespace {

TEST(SocketChannelTest, AcceptedSocketsSendWithoutWaitingForAcknowledgements) {
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener, 1), 0);
    ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
    const int client = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_EQ(::connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    const int accepted = ::accept(listener, nullptr, nullptr);
    ASSERT_GE(accepted, 0);

    int noDelay = 0;
    socklen_t size = sizeof noDelay;
    ASSERT_EQ(::getsockopt(accepted, IPPROTO_TCP, TCP_NODELAY, &noDelay, &size), 0);
    ASSERT_EQ(noDelay, 0);  // the system's default, so that the check below means something
    http::SocketChannel channel(accepted);
    ASSERT_EQ(::getsockopt(accepted, IPPROTO_TCP, TCP_NODELAY, &noDelay, &size), 0);
    EXPECT_NE(noDelay, 0);
    ::close(client);
    ::close(listener);
}

TEST(InputBufferTest, HeldBytesSurviveMovesAndGrowthAndStorageGoesWhenEmpty) {
    http::InputBuffer buffer;
    std::string expected;
    unsigned char next = 0;
    // Alternate appends and partial consumption, with appends that fit after
    // moving the front away and ones that need larger storage.
    const size_t steps[][2] = {{10, 3}, {100, 50}, {5000, 4000}, {20, 0}, {70000, 60000}, {1, 0}};
    for (const auto& [append, consume] : steps) {
        char* space = buffer.Reserve(append);
        ASSERT_GE(buffer.Room(), append);
        for (size_t i = 0; i < append; ++i) {
            space[i] = static_cast<char>(next);
            expected += static_cast<char>(next++);
        }
        buffer.Commit(append);
        buffer.Consume(consume);
        expected.erase(0, consume);
        buffer.ReleaseIfEmpty();
        ASSERT_EQ(std::string(buffer.Data(), buffer.Size()), expected) << append;
    }
    buffer.Consume(expected.size() + 5);  // more than held: all of it
    EXPECT_TRUE(buffer.Empty());
    buffer.ReleaseIfEmpty();
    EXPECT_EQ(buffer.Room(), 0u);
}

}  // namespace
