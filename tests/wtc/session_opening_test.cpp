// Session opening through a real WebSocket client that plays the page:
// tokens, challenge, the pairing question (answered by a scripted desk), what
// the pairing store keeps, and a question that outlives its page. The pairing
// decision itself is covered case by case in admission_test.cpp.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <thread>

#include "support/agent_harness.h"
#include "support/page_session.h"
#include "support/scripted_desk.h"
#include "support/test_client.h"
#include "support/wait.h"
#include "util/protocol_words.h"
#include "wtc/agent.h"
#include "wtc/worker.h"

namespace wtc_tests {
namespace {

using testing_support::Frame;
using testing_support::TestClient;

// Answers "<family 210>" frames with the bytes after the header.
const char* EchoFamily(Worker*, util::BufferReader& reader, unsigned int* length) {
    std::string rest;
    unsigned char byte = 0;
    while (reader.GetInteger(&byte)) {
        rest += static_cast<char>(byte);
    }
    char* block = static_cast<char*>(malloc(rest.size() + 1));
    memcpy(block, rest.c_str(), rest.size() + 1);
    *length = static_cast<unsigned int>(rest.size());
    return block;
}

struct Page : testing_support::PageOptions {
    Page() {
        identifiedKey = testing_support::TestKeys().identified;
        anonymousKey = testing_support::TestKeys().anonymous;
    }
    bool answerRight = true;
};

testing_support::AgentOptions RealOpening(std::shared_ptr<wtc::Desk> desk) {
    testing_support::AgentOptions options;
    options.realOpening = true;
    options.desk = std::move(desk);
    return options;
}

class SessionOpeningTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(harness.started);
        harness.agent->Families().Set(210, EchoFamily);
    }
    void TearDown() override {
        harness.agent->StopListening();
        EXPECT_TRUE(testing_support::Eventually([this] { return Agent().LiveWorkers() == 0; }));
    }
    wtc::Agent& Agent() { return *harness.agent; }

    // Plays the page up to the challenge; returns the decoded challenge.
    std::string SendOpening(TestClient& client, const Page& page, bool connect = true) {
        if (connect) {
            EXPECT_TRUE(client.Connect(Agent().GetSslPort(), true));
            EXPECT_TRUE(testing_support::UpgradeAsPage(client, page));
        }
        return testing_support::SendOpening(client, page);
    }

    // The whole opening; returns the replies after the answer ("WAITING,OK").
    std::string Open(TestClient& client, const Page& page, bool connect = true) {
        return testing_support::AnswerChallenge(client, SendOpening(client, page, connect),
                                                page.answerRight);
    }

    std::shared_ptr<testing_support::ScriptedDesk> desk =
        std::make_shared<testing_support::ScriptedDesk>();
    testing_support::AgentHarness harness{RealOpening(desk)};
};

TEST_F(SessionOpeningTest, FirstServerIsAskedAndRememberedOnlyOnYes) {
    Page page;
    {
        TestClient client;
        desk->QueueAnswer(wtc::kDeskNo);
        EXPECT_EQ(Open(client, page), "WAITING,KO");
        EXPECT_TRUE(harness.pairings.Pairings().empty());
    }
    {
        TestClient client;
        desk->QueueAnswer(wtc::kDeskYes);
        EXPECT_EQ(Open(client, page), "WAITING,OK");
    }
    ASSERT_EQ(desk->QuestionCount(), 2u);
    const wxString question = desk->Questions().back();
    EXPECT_NE(question.Find("Il server 'ERP srv-1' sta richiedendo la connessione"), wxNOT_FOUND);
    EXPECT_NE(question.Find("nome utente => Anna"), wxNOT_FOUND);
    EXPECT_NE(question.Find("origine => https://erp.example.com"), wxNOT_FOUND);
    const std::vector<wtc::Pairing> stored = harness.pairings.Pairings();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].id, "srv-1");
    EXPECT_EQ(stored[0].origins, std::vector<wxString>{"https://erp.example.com"});
    EXPECT_EQ(harness.pairings.SaveCount(), 1);
    // Stored now: the next session is admitted without a question.
    TestClient again;
    EXPECT_EQ(Open(again, page), "OK");
    EXPECT_EQ(desk->QuestionCount(), 2u);
}

TEST_F(SessionOpeningTest, AQuestionClosesWhenItsPageLeavesAndNothingIsStored) {
    desk->HoldQuestions(true);
    {
        TestClient client;
        const std::string challenge = SendOpening(client, Page());
        ASSERT_EQ(challenge.size(), 264u);
        ASSERT_TRUE(client.SendFrame(http::Message::Text, challenge.substr(8)));
        Frame waiting;
        ASSERT_TRUE(client.ReadFrame(waiting));
        EXPECT_EQ(waiting.payload, "WAITING");
        ASSERT_TRUE(testing_support::Eventually([&] { return desk->OpenQuestions() == 1; }));
    }  // the page gives up
    EXPECT_TRUE(testing_support::Eventually([&] { return desk->OpenQuestions() == 0; }));
    EXPECT_EQ(desk->Withdrawn(), 1);
    // A late Yes finds no question: nothing is stored.
    desk->ReleaseHeld(wtc::kDeskYes);
    EXPECT_TRUE(harness.pairings.Pairings().empty());
}

TEST_F(SessionOpeningTest, ARetryWaitsForTheOpenQuestionInsteadOfStackingASecond) {
    desk->HoldQuestions(true);
    TestClient first;
    const std::string challenge = SendOpening(first, Page());
    ASSERT_TRUE(first.SendFrame(http::Message::Text, challenge.substr(8)));
    ASSERT_TRUE(testing_support::Eventually([&] { return desk->OpenQuestions() == 1; }));
    // The same server again, from a second page, while the question is open.
    std::string secondReplies;
    std::thread second([&] {
        TestClient client;
        secondReplies = Open(client, Page());
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_EQ(desk->QuestionCount(), 1u) << "a second question was stacked";
    desk->ReleaseHeld(wtc::kDeskYes);  // the user allows the first page
    second.join();
    // The first page's Yes stored the pairing: the second is admitted by it.
    EXPECT_EQ(secondReplies, "OK");
    EXPECT_EQ(desk->QuestionCount(), 1u);
    Frame waiting, admitted;
    ASSERT_TRUE(first.ReadFrame(waiting));
    ASSERT_TRUE(first.ReadFrame(admitted));
    EXPECT_EQ(waiting.payload + "," + admitted.payload, "WAITING,OK");
}

TEST_F(SessionOpeningTest, AQuestionNobodyAnswersTimesOutAsNo) {
    testing_support::AgentOptions options = RealOpening(desk);
    options.questionTimeoutMs = 300;
    testing_support::AgentHarness quick(options);
    ASSERT_TRUE(quick.started);
    desk->HoldQuestions(true);
    TestClient client;
    ASSERT_TRUE(client.Connect(quick.agent->GetSslPort(), true));
    ASSERT_TRUE(testing_support::UpgradeAsPage(client, Page()));
    const std::string challenge = testing_support::SendOpening(client, Page());
    EXPECT_EQ(testing_support::AnswerChallenge(client, challenge), "WAITING,KO");
    EXPECT_EQ(desk->Withdrawn(), 1);
    EXPECT_TRUE(quick.pairings.Pairings().empty());
}

TEST_F(SessionOpeningTest, AWrongAnswerIsNotAnsweredAndTheNextMessageOpensAgain) {
    harness.pairings.AddPairing("srv-1", "https://erp.example.com");
    TestClient client;
    const std::string challenge = SendOpening(client, Page());
    ASSERT_EQ(challenge.size(), 264u);
    std::string answer = challenge.substr(8);
    answer[0] = answer[0] == 'a' ? 'b' : 'a';
    ASSERT_TRUE(client.SendFrame(http::Message::Text, answer));
    // No reply to it: the next frame the page reads answers its ping.
    ASSERT_TRUE(client.SendFrame(http::Message::Ping, ""));
    Frame pong;
    ASSERT_TRUE(client.ReadFrame(pong));
    EXPECT_EQ(pong.opcode, http::Message::Pong);
    // The old challenge is forgotten: its right answer now counts as an
    // opening message (no reply), and a real opening gets a fresh challenge.
    ASSERT_TRUE(client.SendFrame(http::Message::Text, challenge.substr(8)));
    EXPECT_EQ(Open(client, Page(), false), "OK");
    EXPECT_EQ(desk->QuestionCount(), 0u);
}

TEST_F(SessionOpeningTest, CommandsBeforeAdmissionAreDropped) {
    harness.pairings.AddPairing("srv-1", "https://erp.example.com");
    TestClient client;
    ASSERT_TRUE(client.Connect(Agent().GetSslPort(), true));
    ASSERT_NE(client.Upgrade().find(" 101 "), std::string::npos);
    Frame greeting;
    ASSERT_TRUE(client.ReadFrame(greeting));
    ASSERT_TRUE(client.SendFrame(http::Message::Binary, std::string("\x00\x01\x00\xd2zz", 6)));
    ASSERT_TRUE(client.SendFrame(http::Message::Ping, ""));
    Frame next;
    ASSERT_TRUE(client.ReadFrame(next));
    EXPECT_EQ(next.opcode, http::Message::Pong);
    EXPECT_EQ(Agent().LiveWorkers(), 0);
}

TEST_F(SessionOpeningTest, VersionTokensChooseTheFrameLayout) {
    harness.pairings.AddPairing("srv-1", "https://erp.example.com");
    struct Case {
        const char* token;
        bool workerPrefix;
    } cases[] = {{"ver=0", false}, {"ver=1", true}, {"ver=2", true}, {"ver=-3", true}, {"", false}};
    for (const Case& c : cases) {
        Page page;
        page.version = c.token;
        TestClient client;
        ASSERT_EQ(Open(client, page), "OK") << c.token;
        const std::string frame = c.workerPrefix ? std::string("\x00\x05\x00\x09\x00\xd2hi", 8)
                                                 : std::string("\x00\x09\x00\xd2hi", 6);
        ASSERT_TRUE(client.SendFrame(http::Message::Binary, frame));
        Frame answer;
        ASSERT_TRUE(client.ReadFrame(answer)) << c.token;
        const std::string expected = c.workerPrefix
                                         ? std::string("\x00\x05\x00\x09\x00\x00\x00\x02hi", 10)
                                         : std::string("\x00\x09\x00\x00\x00\x02hi", 8);
        EXPECT_EQ(answer.payload, expected) << c.token;
    }
}

}  // namespace
}  // namespace wtc_tests
