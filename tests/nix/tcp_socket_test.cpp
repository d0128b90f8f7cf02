// One TCP socket looked up by both its ends in the kernel's diagnostics.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "nix/nix-tcp_socket.h"
#include "support/wait.h"

namespace {

// A client of family `family` (AF_INET, or AF_INET6 reaching the IPv4
// listener through ::ffff:127.0.0.1) connected to a listener on 127.0.0.1,
// and both ends of the client socket as IPv4 addresses.
struct Connected {
    int listener = -1;
    int client = -1;
    int accepted = -1;
    sockaddr_in clientEnd{};
    sockaddr_in serverEnd{};

    explicit Connected(int family) {
        listener = ::socket(AF_INET, SOCK_STREAM, 0);
        serverEnd.sin_family = AF_INET;
        serverEnd.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof serverEnd;
        EXPECT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&serverEnd), sizeof serverEnd), 0);
        EXPECT_EQ(::listen(listener, 1), 0);
        EXPECT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&serverEnd), &length), 0);
        client = ::socket(family, SOCK_STREAM, 0);
        if (family == AF_INET6) {
            sockaddr_in6 mapped{};
            mapped.sin6_family = AF_INET6;
            mapped.sin6_port = serverEnd.sin_port;
            mapped.sin6_addr.s6_addr[10] = 0xFF;
            mapped.sin6_addr.s6_addr[11] = 0xFF;
            std::memcpy(&mapped.sin6_addr.s6_addr[12], &serverEnd.sin_addr, 4);
            EXPECT_EQ(::connect(client, reinterpret_cast<sockaddr*>(&mapped), sizeof mapped), 0);
        } else {
            EXPECT_EQ(::connect(client, reinterpret_cast<sockaddr*>(&serverEnd), sizeof serverEnd),
                      0);
        }
        accepted = ::accept(listener, reinterpret_cast<sockaddr*>(&clientEnd), &length);
        EXPECT_GE(accepted, 0);
    }
    ~Connected() {
        for (int fd : {accepted, client, listener}) {
            if (fd >= 0) {
                ::close(fd);
            }
        }
    }
};

unsigned long InodeOf(int fd) {
    struct stat status {};
    EXPECT_EQ(::fstat(fd, &status), 0);
    return static_cast<unsigned long>(status.st_ino);
}

}  // namespace

TEST(TcpSocketLookup, FindsTheClientSocketOfEitherFamilyByBothEnds) {
    for (const int family : {AF_INET, AF_INET6}) {
        Connected pair(family);
        nix::TcpSocketHolder holder;
        ASSERT_EQ(nix::FindTcpSocket(pair.clientEnd, pair.serverEnd, holder),
                  nix::TcpLookup::kFound)
            << family;
        EXPECT_EQ(holder.uid, ::geteuid()) << family;
        EXPECT_EQ(holder.inode, InodeOf(pair.client)) << family;
        // Seen from the other side, the same two ends name the accepted socket.
        ASSERT_EQ(nix::FindTcpSocket(pair.serverEnd, pair.clientEnd, holder),
                  nix::TcpLookup::kFound);
        EXPECT_EQ(holder.inode, InodeOf(pair.accepted)) << family;
    }
}

TEST(TcpSocketLookup, OtherEndsAreAbsent) {
    Connected pair(AF_INET);
    nix::TcpSocketHolder holder;
    sockaddr_in otherPort = pair.serverEnd;
    otherPort.sin_port = htons(static_cast<uint16_t>(ntohs(otherPort.sin_port) ^ 1));
    EXPECT_EQ(nix::FindTcpSocket(pair.clientEnd, otherPort, holder), nix::TcpLookup::kAbsent);
    sockaddr_in otherAddress = pair.clientEnd;
    otherAddress.sin_addr.s_addr = htonl(INADDR_LOOPBACK + 1);
    EXPECT_EQ(nix::FindTcpSocket(otherAddress, pair.serverEnd, holder), nix::TcpLookup::kAbsent);
}

TEST(TcpSocketLookup, AClosedSocketInTimeWaitHasNoInode) {
    Connected pair(AF_INET);
    // The client closes first: once the server's end closes too, the client's
    // end waits out TIME_WAIT with no process holding it.
    ::close(pair.client);
    pair.client = -1;
    ::close(pair.accepted);
    pair.accepted = -1;
    nix::TcpSocketHolder holder;
    nix::TcpLookup result = nix::TcpLookup::kUnavailable;
    EXPECT_TRUE(testing_support::Eventually([&] {
        holder.inode = 1;
        result = nix::FindTcpSocket(pair.clientEnd, pair.serverEnd, holder);
        return result != nix::TcpLookup::kFound || holder.inode == 0;
    }));
    EXPECT_EQ(result, nix::TcpLookup::kFound);
    EXPECT_EQ(holder.inode, 0u);
}
