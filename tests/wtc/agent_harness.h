// The agent's real listening servers on ports the system chose, with a test
// session opener: the text message "admit:0" or "admit:1" admits the session
// with that protocol version and is answered "OK".
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "http/message.h"
#include "service/ports.h"
#include "support/temp_dir.h"
#include "support/test_certificate.h"
#include "support/test_client.h"
#include "wtc/listening.h"

namespace wtc_tests {

class AgentHarness {
  public:
    AgentHarness() {
        const std::string pem = dir.File("server.pem");
        EXPECT_TRUE(testing_support::WriteSelfSignedPem(pem));
        wtcSetSessionOpener([](http::Connection* connection, http::Message* message) {
            const std::string text(reinterpret_cast<const char*>(message->Bytes()),
                                   message->Length());
            if (text == "admit:0" || text == "admit:1") {
                wtcAdmitSession(connection, text == "admit:1" ? 1 : 0);
                connection->Send(http::Message("OK"));
            }
        });
        started = wtcStartListening("127.0.0.1", 0, 0, pem.c_str());
    }
    ~AgentHarness() {
        wtcStopListening();
        wtcSetSessionOpener(nullptr);
    }

    // Connects, upgrades, reads the greeting and admits the session.
    bool OpenSession(testing_support::TestClient& client, bool tls, int protocol) {
        if (!client.Connect(tls ? g_sslport : g_port, tls)) {
            return false;
        }
        if (client.Upgrade().find(" 101 ") == std::string::npos) {
            return false;
        }
        testing_support::Frame frame;
        if (!client.ReadFrame(frame) || frame.payload.find("\"version\"") == std::string::npos) {
            return false;
        }
        if (!client.SendFrame(http::Message::Text, "admit:" + std::to_string(protocol))) {
            return false;
        }
        return client.ReadFrame(frame) && frame.payload == "OK";
    }

    testing_support::TempDir dir;
    bool started = false;
};

}  // namespace wtc_tests
