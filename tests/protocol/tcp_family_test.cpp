// The TCP family's primitives and handler against a listening socket of the
// test on 127.0.0.1: connect, send, receive (fewer bytes than asked, a closed
// peer), close, the answers' byte layout and reading failures.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <future>

#include "json/json.h"
#include "protocol/family_session.h"
#include "protocol/protocol-tcp.h"
#include "support/test_client.h"
#include "wtc/agent.h"
#include "wtc/worker.h"

namespace protocol_tests {
namespace {

const std::string kTrue = Text("{\"response\": true}");
const std::string kFalse = Text("{\"response\": false}");

// A listening socket on a free loopback port; connections wait in its backlog
// until the test accepts them, so no thread is needed.
class Listener {
  public:
    Listener() { port = testing_support::HoldFreePort(fd); }
    ~Listener() { ::close(fd); }
    // The peer side of the next connection (-1 when none came).
    int Accept() { return ::accept(fd, nullptr, nullptr); }
    int fd = -1;
    unsigned short port = 0;
};

class TcpFamily : public ::testing::Test {
  protected:
    // The handler's answer to a command's fields ("<null>" for no answer).
    std::string Handle(const std::string& fields) {
        wxMemoryBuffer frame;
        frame.AppendData(fields.data(), fields.size());
        util::BufferReader reader(frame);
        unsigned int length = 12345;
        const char* answer = wtcTCPHandler(&worker, reader, &length);
        if (answer == nullptr) {
            return length == 0 ? "<null>" : "<null with a length>";
        }
        std::string bytes(answer, length);
        free(const_cast<char*>(answer));
        return bytes;
    }
    // CONNECT through the handler; the handle it answered.
    unsigned int Connect(unsigned short port) {
        const std::string answer = Handle(U16(1) + Str("127.0.0.1") + U16(port) + U32(5));
        util::JsonValue json;
        EXPECT_EQ(util::JsonReader::Parse(wxString::FromUTF8(answer.c_str()), json, false), 0)
            << answer;
        EXPECT_EQ(json.Size(), 2u) << answer;
        EXPECT_TRUE(json["response"].AsBool()) << answer;
        return static_cast<unsigned int>(json["handle"].AsInt64(kTcpNoHandle));
    }

    Worker worker{nullptr, 0, std::make_shared<wtc::AgentServices>(nullptr)};
    Listener listener;
};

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
    EXPECT_EQ(::recv(peer, got, sizeof got, 0), 6);
    EXPECT_EQ(std::string(got, 6), data);
    // An empty string sends nothing and succeeds.
    EXPECT_EQ(Handle(U16(2) + U32(handle) + U16(0) + U32(5)), kTrue);

    // Asking 100 when the peer sent 10 and closed: status 1, count 10, bytes.
    ASSERT_EQ(::send(peer, "0123456789", 10, 0), 10);
    ::close(peer);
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
    ASSERT_EQ(::send(peer, "abcdef", 6, 0), 6);
    // Fewer bytes asked than waiting: the rest stays for the next receive.
    EXPECT_EQ(Handle(U16(3) + U32(handle) + U32(4) + U32(5)), U32(1) + U32(4) + "abcd");
    EXPECT_EQ(Handle(U16(3) + U32(handle) + U32(4) + U32(5)), U32(1) + U32(2) + "ef");
    // Nothing arrives within the second: status 0 alone.
    EXPECT_EQ(Handle(U16(3) + U32(handle) + U32(4) + U32(1)), U32(0));
    // The primitives hand the bytes over in a block of their own.
    ASSERT_EQ(::send(peer, "z", 1, 0), 1);
    char* buffer = nullptr;
    unsigned int received = 99;
    ASSERT_TRUE(tcpRecv(handle, &buffer, 4, 5, &received));
    EXPECT_EQ(std::string(buffer, received), "z");
    free(buffer);
    ::close(peer);
    EXPECT_TRUE(tcpClose(handle));
}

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

TEST_F(TcpFamily, ConnectFailures) {
    unsigned int handle = 0;
    EXPECT_FALSE(tcpConnect("127.0.0.1", listener.port, 1, nullptr));
    // A refused port with no time to retry.
    int holder = -1;
    const unsigned short closedPort = testing_support::HoldFreePort(holder);
    ::close(holder);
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
    const int flags = ::fcntl(listener.fd, F_GETFL);
    ASSERT_EQ(::fcntl(listener.fd, F_SETFL, flags | O_NONBLOCK), 0);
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
    EXPECT_EQ(::recv(peer, &byte, 1, 0), 0);
    ::close(peer);
}

}  // namespace
}  // namespace protocol_tests
