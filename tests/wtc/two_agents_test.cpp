// Two agents side by side in one process, as two desktop sessions' agents
// meet on one machine: discovery on either names the same agent of the
// caller's session, and a stop request to the ports from the first reaches
// both.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "service/instance.h"
#include "support/files.h"
#include "support/temp_dir.h"
#include "support/test_certificate.h"
#include "support/test_client.h"
#include "support/wait.h"
#include "wtc/agent.h"

namespace {

using testing_support::EventCounter;
using testing_support::TestClient;

std::string Discover(unsigned short port) {
    TestClient client;
    if (!client.Connect(port, false) ||
        !client.SendRaw("GET /discovery?callback=cb HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n")) {
        return "<no connection>";
    }
    const std::string answer = client.ReadResponse();
    const size_t body = answer.find("\r\n\r\n");
    return body == std::string::npos ? answer : answer.substr(body + 4);
}

class TwoAgents : public ::testing::Test {
  protected:
    void SetUp() override {
        wtcSetInstanceFolder(dir.File("instances"));
        const std::string file = dir.File("server.pem");
        ASSERT_TRUE(testing_support::WriteSelfSignedPem(file));
        pem = testing_support::ReadWholeFile(file);
        first = Make(firstExits);
        second = Make(secondExits);
        ASSERT_TRUE(first->StartListening("127.0.0.1", 0, 0, pem));
        // The second scans upwards from just above the first, as a second
        // desktop session's agent does from the same configured ports.
        ASSERT_TRUE(second->StartListening("127.0.0.1", first->GetPort(),
                                           static_cast<unsigned short>(first->GetSslPort() + 1),
                                           pem));
        ASSERT_TRUE(first->RegisterInstance());
        ASSERT_TRUE(second->RegisterInstance());
    }
    void TearDown() override {
        second.reset();
        first.reset();
        wtcSetInstanceFolder("");
    }
    static std::unique_ptr<wtc::Agent> Make(EventCounter& exits) {
        wtc::AgentSetup setup;
        setup.onExitRequest = [&exits] { exits.Add(); };
        return std::make_unique<wtc::Agent>(std::move(setup));
    }

    testing_support::TempDir dir;
    std::string pem;
    EventCounter firstExits, secondExits;
    std::unique_ptr<wtc::Agent> first, second;
};

TEST_F(TwoAgents, DiscoveryOnEitherNamesTheSameAgentOfTheCallersSession) {
    EXPECT_NE(first->GetSslPort(), second->GetSslPort());
    const std::string expected =
        "cb({ 'Quorix': {'version': '20180300', 'port': " + std::to_string(first->GetSslPort()) +
        "} });";
    EXPECT_EQ(Discover(first->GetPort()), expected);
    EXPECT_EQ(Discover(second->GetPort()), expected);
    // The first leaves the machine's list: the second names itself.
    ASSERT_TRUE(first->UnregisterInstance());
    EXPECT_EQ(Discover(second->GetPort()), "cb({ 'Quorix': {'version': '20180300', 'port': " +
                                               std::to_string(second->GetSslPort()) + "} });");
}

TEST_F(TwoAgents, AStopRequestToThePortsFromTheFirstReachesBoth) {
    ASSERT_LE(second->GetSslPort() - first->GetSslPort(), 20) << "ports too far apart here";
    EXPECT_TRUE(wtcCloseAll(first->GetSslPort(), false));
    EXPECT_TRUE(firstExits.WaitFor(1));
    EXPECT_TRUE(secondExits.WaitFor(1));
}

}  // namespace
