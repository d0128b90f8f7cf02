// The process and session behind a local connection.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "pong_server.h"
#include "service/service-private.h"
#include "service/session.h"

namespace {

// A listening socket and a client connected to it, both in this process.
struct LoopbackPair {
    int listener = -1;
    int client = -1;
    int accepted = -1;
    sockaddr_in clientAddress{};

    LoopbackPair() {
        listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        EXPECT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        EXPECT_EQ(::listen(listener, 1), 0);
        EXPECT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
        client = ::socket(AF_INET, SOCK_STREAM, 0);
        EXPECT_EQ(::connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        accepted = ::accept(listener, nullptr, nullptr);
        length = sizeof clientAddress;
        EXPECT_EQ(::getsockname(client, reinterpret_cast<sockaddr*>(&clientAddress), &length), 0);
    }
    ~LoopbackPair() {
        ::close(accepted);
        ::close(client);
        ::close(listener);
    }
};

}  // namespace

TEST(SessionLookup, PidOfOwnClientSocket) {
    LoopbackPair pair;
    // The port exactly as the socket address holds it (network byte order).
    EXPECT_EQ(getPidFromPort(pair.clientAddress.sin_port), static_cast<unsigned>(::getpid()));
    EXPECT_EQ(getPidFromPort(htons(ClosedPort())), kNoId);
}

TEST(SessionLookup, NetstatLinesAreReadStrictly) {
    const std::string header =
        "Active Internet connections (servers and established)\n"
        "Proto Recv-Q Send-Q Local Address           Foreign Address         State       "
        "PID/Program name\n";
    struct Case {
        const char* what;
        std::string line;
        unsigned expected;
    };
    const Case cases[] = {
        {"client end", "tcp 0 0 127.0.0.1:41000 127.0.0.1:8444 ESTABLISHED 4242/firefox", 4242},
        {"program name with a blank",
         "tcp 0 0 127.0.0.1:41000 127.0.0.1:8444 ESTABLISHED 77/Socket Process  ", 77},
        {"crlf line ends", "tcp 0 0 127.0.0.1:41000 127.0.0.1:8444 ESTABLISHED 5/a\r\n", 5},
        {"other user's process", "tcp 0 0 127.0.0.1:41000 127.0.0.1:8444 ESTABLISHED -", kNoId},
        {"server end only", "tcp 0 0 127.0.0.1:8444 127.0.0.1:41000 ESTABLISHED 9/agent", kNoId},
        {"longer port", "tcp 0 0 127.0.0.1:141000 127.0.0.1:8444 ESTABLISHED 9/x", kNoId},
        {"not loopback", "tcp 0 0 10.0.0.2:41000 10.0.0.3:8444 ESTABLISHED 9/x", kNoId},
        {"too few fields", "tcp 0 0 127.0.0.1:41000 127.0.0.1:8444 9/x", kNoId},
        {"not a number", "tcp 0 0 127.0.0.1:41000 127.0.0.1:8444 ESTABLISHED 9x/y", kNoId},
        {"udp", "udp 0 0 127.0.0.1:41000 127.0.0.1:8444 ESTABLISHED 9/x", kNoId},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(_getPidFromNetstat(header + c.line + "\n", 41000), c.expected) << c.what;
    }
    // The first matching line wins, after lines that do not match.
    EXPECT_EQ(_getPidFromNetstat(header + cases[4].line + "\n" + cases[0].line, 41000), 4242u);
}

TEST(SessionLookup, SessionOfAProcess) {
    std::ifstream in("/proc/self/sessionid");
    unsigned long expected = 0;
    ASSERT_TRUE(in >> expected);
    EXPECT_EQ(getSidFromPid(static_cast<unsigned>(::getpid())), static_cast<unsigned>(expected));

    // Process identifiers are always below pid_max.
    std::ifstream limit("/proc/sys/kernel/pid_max");
    unsigned pidMax = 0;
    ASSERT_TRUE(limit >> pidMax);
    EXPECT_EQ(getSidFromPid(pidMax), kNoId);
}
