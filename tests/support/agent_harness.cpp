#include "support/agent_harness.h"

#include "support/files.h"
#include "support/test_certificate.h"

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
    return {
        "wE1ag7r6fbktmbriGunrKU1FtlwQXEMFyOdfezEIky611nXykXahESKMnrYJM3BdzrWoHJ9TPk1a4KY3heXYKM"
        "UpW6iMyiaS5rXCz8BezUHKwg0CU9B2iYYAsxncCOhZLAhGmFwTNvpJwh5RYcwl92zLnd82TlAxTa7KjVzBAdq"
        "8PzCng4TyhyTrND41KtRhYhIUtyAligFENqq1gwSatxF7A378fJGCT8cB8xWRrhWz52gw6EzwvDZW9VAa2kL6",
        "KDSQn8tFvNgIliP8P43csnbYwEKvWQubmMGCAuJZ8OILS11PaOJMZS1iMUPzRMZcu92eqdlRGRYlHTCjIVqYeh"
        "78rrJhcd0OhDcgB5tF93gsyHeRb5cT5vZ3dFad3vXGaQCUssy9CgCBT1hiS09xGaWeQ72OAhwX5jWSzvYGLwqd"
        "TV4CTY4FmeFafsS9iY7DW7ATtxbBFZgoHd8eGn7LsEF3TqDO78mJFIJAXTzi7GR3ZQ5V0Ngyf3nPciFLkVkd"};
}

AgentHarness::AgentHarness(AgentOptions options) {
    wtc::AgentSetup setup;
    setup.desk = options.desk;
    setup.pairings = &pairings;
    setup.keys = TestKeys();
    setup.onExitRequest = options.onExitRequest;
    if (options.sessionOpener) {
        setup.sessionOpener = options.sessionOpener;
    } else if (!options.realOpening) {
        setup.sessionOpener = TestOpener;
    }
    setup.maxWorkersPerSession = options.maxWorkersPerSession;
    setup.questionTimeoutMs = options.questionTimeoutMs;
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

bool AgentHarness::OpenSession(TestClient& client, bool tls, int protocol) {
    if (!client.Connect(Port(tls), tls)) {
        return false;
    }
    if (client.Upgrade().find(" 101 ") == std::string::npos) {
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
