// A session admitted on the agent's real servers, for command families tested
// through real WebSocket frames; protocol version 0 or 1 (the test parameter).
// Family 210 is a probe: it answers the worker's code page and the client
// program values stored in its session, as "cp=..;v=..;a=.." (UTF-8).
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "protocol/fields.h"
#include "support/agent_harness.h"
#include "support/scripted_desk.h"
#include "support/test_client.h"

namespace protocol_tests {

inline constexpr unsigned short kProbeFamily = 210;

class FamilySession : public ::testing::TestWithParam<int> {
  protected:
    static testing_support::AgentOptions DeskOptions(std::shared_ptr<wtc::Desk> desk) {
        testing_support::AgentOptions options;
        options.desk = std::move(desk);
        return options;
    }

    // The worker identifier frames carry under protocol version 1.
    static constexpr int kWorkerId = 5;

    void SetUp() override;
    void TearDown() override;

    // Sends one command frame: [worker id,] request id, family, rest.
    void Send(int requestId, int family, const std::string& rest) {
        SendOn(client, requestId, family, rest);
    }
    // Reads the next answer, checks its header against requestId and returns
    // its block; "<no answer>" when none came or the header is wrong.
    std::string Answer(int requestId) { return AnswerOn(client, requestId); }
    std::string Ask(int requestId, int family, const std::string& rest) {
        Send(requestId, family, rest);
        return Answer(requestId);
    }
    // The same on another session of the agent (opened with OpenSession).
    void SendOn(testing_support::TestClient& on, int requestId, int family,
                const std::string& rest);
    std::string AnswerOn(testing_support::TestClient& on, int requestId);
    std::string AskOn(testing_support::TestClient& on, int requestId, int family,
                      const std::string& rest) {
        SendOn(on, requestId, family, rest);
        return AnswerOn(on, requestId);
    }
    // What the probe family reports.
    std::string Probe(int requestId);
    // Sends a frame that no handler answers, then a probe: the next answer
    // must be the probe's (on Windows, after the fixed answer that the
    // program gives such frames).
    void ExpectNoAnswer(int family, const std::string& rest);

    // The desk the session's commands reach (a scripted one).
    std::shared_ptr<testing_support::ScriptedDesk> desk =
        std::make_shared<testing_support::ScriptedDesk>();
    testing_support::AgentHarness agent{DeskOptions(desk)};
    testing_support::TestClient client;
    int nextSilent_ = 30000;
};

}  // namespace protocol_tests
