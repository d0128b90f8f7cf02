#include "support/agent_harness.h"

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
    if (!client.Connect(Port(tls), tls)) {
        return false;
    }
    const std::string header = origin.empty() ? std::string() : "Origin: " + origin + "\r\n";
    if (client.Upgrade("dGhlIHNhbXBsZSBub25jZQ==", header).find(" 101 ") == std::string::npos) {
        return false;
    }
    Frame frame;
    if (!client.ReadFrame(frame) || frame.payload.find("\"version\"") == std::string::npos) {
        return false;
    }
    if (!client.SendFrame(http::Message::Text, "admit:" + std::to_string(protocol))) {
        return false;
    }
    return client.ReadFrame(frame) && frame.payload == "OK";
}

}  // namespace testing_support
