// The TCP family's test fixture: a listening socket of the test on
// 127.0.0.1 and the handler called directly on a worker without a session.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "json/json.h"
#include "portability/socket_ops.h"
#include "protocol/fields.h"
#include "protocol/protocol-tcp.h"
#include "support/test_client.h"
#include "wtc/agent.h"
#include "wtc/worker.h"

namespace protocol_tests {

inline const std::string kTrue = Text("{\"response\": true}");
inline const std::string kFalse = Text("{\"response\": false}");

// A listening socket on a free loopback port; connections wait in its backlog
// until the test accepts them, so no thread is needed.
class Listener {
  public:
    Listener() { port = testing_support::HoldFreePort(fd); }
    ~Listener() { portability::CloseSocket(fd); }
    // The peer side of the next connection (-1 when none came).
    int Accept() { return portability::AcceptSocket(fd, nullptr); }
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

}  // namespace protocol_tests
