#include "support/agent_harness.h"

#include <cstdio>

#include "support/files.h"
#include "support/test_certificate.h"
#include "util/protocol_words.h"

namespace testing_support {

namespace {

void TestOpener(wtc::Agent& agent, http::Connection* connection, http::Message* message) {
    const std::string text(reinterpret_cast<const char*>(message->Bytes()), message->Length());
    if (text == "admit:0" || text == "admit:1") {
        agent.AdmitSession(connection, text == "admit:1" ? 1 : 0);
        connection->Send(http::Message("OK"));
    }
}

}  // namespace

wtc::SessionKeys TestKeys() {
    return {wtc::kDefaultIdentifiedKey, wtc::kDefaultAnonymousKey};
}

AgentHarness::AgentHarness(AgentOptions options) {
    wtc::AgentSetup setup;
    setup.desk = options.desk;
    setup.pairings = options.pairingStore != nullptr ? options.pairingStore : &pairings;
    setup.keys = TestKeys();
    setup.onExitRequest = options.onExitRequest;
    setup.trustDownloadedProgram = options.trustDownloadedProgram;
    if (options.sessionOpener) {
        setup.sessionOpener = options.sessionOpener;
    } else if (!options.realOpening) {
        setup.sessionOpener = TestOpener;
    }
    setup.maxWorkersPerSession = options.maxWorkersPerSession;
    setup.questionTimeoutMs = options.questionTimeoutMs;
    setup.journal = options.journal;
    agent = std::make_unique<wtc::Agent>(std::move(setup));
    agent->SetAllowUnsecure(options.allowUnsecure);
    const std::string pem = dir.File("server.pem");
    started =
        WriteSelfSignedPem(pem) && agent->StartListening("127.0.0.1", 0, 0, ReadWholeFile(pem));
}

AgentHarness::~AgentHarness() {
    agent->StopListening();
}

unsigned short AgentHarness::Port(bool tls) const {
    return tls ? agent->GetSslPort() : agent->GetPort();
}

bool AgentHarness::OpenSession(TestClient& client, bool tls, int protocol,
                               const std::string& origin) {
    // Each step that fails says so on standard error: a test only sees false.
    const auto failed = [](const char* step, const std::string& got) {
        std::fprintf(stderr, "OpenSession: %s failed (got %zu bytes: \"%s\")\n", step, got.size(),
                     got.substr(0, 200).c_str());
        return false;
    };
    if (!client.Connect(Port(tls), tls)) {
        return failed(tls ? "TLS connect" : "connect", std::string());
    }
    const std::string header = origin.empty() ? std::string() : "Origin: " + origin + "\r\n";
    const std::string head = client.Upgrade("dGhlIHNhbXBsZSBub25jZQ==", header);
    if (head.find(" 101 ") == std::string::npos) {
        return failed("upgrade", head);
    }
    Frame frame;
    if (!client.ReadFrame(frame) || frame.payload.find("\"version\"") == std::string::npos) {
        return failed("greeting", frame.payload);
    }
    if (!client.SendFrame(http::Message::Text, "admit:" + std::to_string(protocol))) {
        return failed("admission request", std::string());
    }
    frame.payload.clear();
    if (!client.ReadFrame(frame) || frame.payload != "OK") {
        return failed("admission", frame.payload);
    }
    return true;
}

}  // namespace testing_support
