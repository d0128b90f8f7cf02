// Handles of the TCP family never reach the agent's own descriptors (the
// check that they stay open asks the POSIX descriptor table).
#include <gtest/gtest.h>

#include <fcntl.h>

#include "protocol/tcp_fixture.h"

namespace protocol_tests {
namespace {

TEST_F(TcpFamily, OnlyHandlesThatConnectGaveAreAccepted) {
    EXPECT_EQ(Handle(U16(4) + U32(0xFFFFFFFF)), kFalse);
    EXPECT_FALSE(tcpClose(kTcpNoHandle));
    // The agent's own descriptors (here the listening socket and the standard
    // streams) are out of reach of the pages.
    for (const int fd : {listener.fd, 0, 1, 2}) {
        const unsigned int handle = static_cast<unsigned int>(fd);
        EXPECT_EQ(Handle(U16(2) + U32(handle) + Str("x") + U32(1)), kFalse) << fd;
        EXPECT_EQ(Handle(U16(3) + U32(handle) + U32(1) + U32(1)), U32(0)) << fd;
        EXPECT_EQ(Handle(U16(4) + U32(handle)), kFalse) << fd;
        EXPECT_NE(::fcntl(fd, F_GETFD), -1) << fd << " was closed";
    }
}

}  // namespace
}  // namespace protocol_tests
