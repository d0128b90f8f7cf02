// Pairings scoped to capabilities, through real session openings and real
// command frames of the real families: what a page asks for at opening, the
// commands its pairing does not allow (refused without running: the folder
// or file they would make stays absent), the question that adds a capability,
// taking one back while the session is open, and grants that expire.
#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>

#include "protocol/families.h"
#include "protocol/family_session.h"
#include "support/agent_harness.h"
#include "support/page_session.h"
#include "support/scripted_desk.h"
#include "support/test_client.h"
#include "support/wait.h"
#include "wtc/agent.h"

namespace protocol_tests {
namespace {

using testing_support::Frame;
using testing_support::TestClient;
using wtc::Capability;

const std::string kRefusedFiles = Text("{\"response\": false, \"refused\": \"files\"}");
const std::string kRefusedPrograms = Text("{\"response\": false, \"refused\": \"programs\"}");
const std::string kRefusedPrinting = Text("{\"response\": false, \"refused\": \"printing\"}");
const std::string kTrue = Text("{\"response\": true}");
const wxString kOrigin = "https://erp.example.com";

struct Page : testing_support::PageOptions {
    explicit Page(const std::string& token) {
        identifiedKey = testing_support::TestKeys().identified;
        anonymousKey = testing_support::TestKeys().anonymous;
        capabilities = token;
    }
};

std::vector<Capability> Held(const wtc::MemoryPairingStore& store) {
    std::vector<Capability> held;
    for (const wtc::Pairing& pairing : store.Pairings()) {
        if (const auto* grants = wtc::GrantsOf(pairing, kOrigin)) {
            for (const wtc::CapabilityGrant& grant : *grants) {
                held.push_back(grant.capability);
            }
        }
    }
    return held;
}

class CapabilityGateTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(harness.started);
        wtcRegisterFamilies(harness.agent->Families());
    }
    void TearDown() override {
        harness.agent->StopListening();
        EXPECT_TRUE(
            testing_support::Eventually([this] { return harness.agent->LiveWorkers() == 0; }));
    }

    // The whole opening; returns the replies ("WAITING,OK", "OK", ...).
    std::string Open(TestClient& client, const Page& page) {
        EXPECT_TRUE(client.Connect(harness.agent->GetSslPort(), true));
        EXPECT_TRUE(testing_support::UpgradeAsPage(client, page));
        return testing_support::AnswerChallenge(client, testing_support::SendOpening(client, page));
    }

    // One command frame (protocol version 1, worker 5) and its answer block.
    std::string Ask(TestClient& client, int family, const std::string& rest) {
        const unsigned int id = ++requestId;
        EXPECT_TRUE(client.SendFrame(http::Message::Binary,
                                     U16(5) + U16(id) + U16(static_cast<unsigned>(family)) + rest));
        Frame answer;
        if (!client.ReadFrame(answer) || answer.payload.size() < 8 ||
            answer.payload.substr(0, 4) != U16(5) + U16(id)) {
            return "<no answer>";
        }
        return answer.payload.substr(8);
    }
    std::string MakeDir(TestClient& client, const std::string& path) {
        return Ask(client, 2, U16(6) + Str(path));
    }
    std::string Run(TestClient& client, const std::string& line) {
        return Ask(client, 4, U16(1) + Str(line) + U16(0));
    }
    // Print family GET CAPABILITIES: answered without a print system.
    std::string PrintCapabilities(TestClient& client) { return Ask(client, 1, U16(28)); }

    std::shared_ptr<testing_support::ScriptedDesk> desk =
        std::make_shared<testing_support::ScriptedDesk>();
    testing_support::AgentHarness harness{[this] {
        testing_support::AgentOptions options;
        options.realOpening = true;
        options.desk = desk;
        return options;
    }()};
    unsigned int requestId = 0;
};

TEST_F(CapabilityGateTest, PrintingOnlyPairingPrintsAndRefusesTheRestWithoutRunningIt) {
    TestClient client;
    desk->QueueAnswer(wtc::kDeskYes);
    ASSERT_EQ(Open(client, Page("cap=printing")), "WAITING,OK");
    ASSERT_EQ(desk->QuestionCount(), 1u);
    const wxString pairingQuestion = desk->Questions()[0];
    EXPECT_NE(pairingQuestion.Find("origine => https://erp.example.com.\r\n"
                                   "\tpermessi richiesti => stampa.\r\n\r\nConsentire l'accesso?"),
              wxNOT_FOUND)
        << pairingQuestion;
    EXPECT_EQ(Held(harness.pairings), std::vector<Capability>{Capability::Printing});

    EXPECT_EQ(PrintCapabilities(client), Text("{\"response\": {\"capabilities\": false}}"));
    EXPECT_EQ(desk->QuestionCount(), 1u);

    // Each missing capability is asked about once; No refuses.
    const std::string folder = harness.dir.File("made-by-page");
    const std::string marker = harness.dir.File("ran");
    desk->QueueAnswer(wtc::kDeskNo);
    EXPECT_EQ(MakeDir(client, folder), kRefusedFiles);
    desk->QueueAnswer(wtc::kDeskNo);
    EXPECT_EQ(Run(client, "touch '" + marker + "'"), kRefusedPrograms);
    ASSERT_EQ(desk->QuestionCount(), 3u);
    EXPECT_EQ(desk->Questions()[1],
              "Il server 'ERP srv-1' (origine => https://erp.example.com) chiede a Quorix su "
              "questa postazione un permesso che non gli era stato concesso:\r\n"
              "\tlettura e scrittura di file.\r\n\r\nConsentire?");
    EXPECT_NE(desk->Questions()[2].Find("\tavvio di programmi."), wxNOT_FOUND);
    // Refused again without a second question in this session.
    EXPECT_EQ(MakeDir(client, folder), kRefusedFiles);
    EXPECT_EQ(desk->QuestionCount(), 3u);
    EXPECT_FALSE(std::filesystem::exists(folder));
    EXPECT_FALSE(std::filesystem::exists(marker));
    EXPECT_EQ(Held(harness.pairings), std::vector<Capability>{Capability::Printing});
    // Information commands need nothing.
    EXPECT_EQ(Ask(client, 111, U16(0) + Str("utf8")), kTrue);
}

TEST_F(CapabilityGateTest, YesToTheQuestionAddsTheCapabilityAndTheCommandRuns) {
    TestClient client;
    desk->QueueAnswer(wtc::kDeskYes);
    ASSERT_EQ(Open(client, Page("cap=printing")), "WAITING,OK");
    const std::string folder = harness.dir.File("allowed");
    desk->QueueAnswer(wtc::kDeskYes);
    EXPECT_EQ(MakeDir(client, folder), kTrue);
    EXPECT_TRUE(std::filesystem::is_directory(folder));
    EXPECT_EQ(Held(harness.pairings),
              (std::vector<Capability>{Capability::Printing, Capability::Files}));
    EXPECT_EQ(harness.pairings.SaveCount(), 2);
    // Held now: the next file command runs without a question, and so does
    // a new session of the page.
    EXPECT_EQ(MakeDir(client, folder + "/inner"), kTrue);
    EXPECT_EQ(desk->QuestionCount(), 2u);
    TestClient again;
    EXPECT_EQ(Open(again, Page("cap=printing+files")), "OK");
    EXPECT_EQ(MakeDir(again, folder + "/again"), kTrue);
    EXPECT_EQ(desk->QuestionCount(), 2u);
}

TEST_F(CapabilityGateTest, EscapeOnTheQuestionRefuses) {
    harness.pairings.Put({"srv-1", {kOrigin}, {{{Capability::Printing, std::time(nullptr), 0}}}});
    TestClient client;
    ASSERT_EQ(Open(client, Page("cap=printing+files")), "OK");
    desk->QueueAnswer(wtc::kDeskCancel);
    const std::string folder = harness.dir.File("escaped");
    EXPECT_EQ(MakeDir(client, folder), kRefusedFiles);
    EXPECT_EQ(desk->QuestionCount(), 1u);
    EXPECT_FALSE(std::filesystem::exists(folder));
}

TEST_F(CapabilityGateTest, RevokingRefusesTheNextCommandOfAnOpenSession) {
    const std::int64_t now = std::time(nullptr);
    harness.pairings.Put(
        {"srv-1", {kOrigin}, {{{Capability::Printing, now, 0}, {Capability::Files, now, 0}}}});
    TestClient client;
    ASSERT_EQ(Open(client, Page("cap=printing+files")), "OK");
    EXPECT_EQ(MakeDir(client, harness.dir.File("before")), kTrue);
    harness.pairings.Revoke("srv-1", kOrigin, Capability::Files);
    const std::string folder = harness.dir.File("after");
    EXPECT_EQ(MakeDir(client, folder), kRefusedFiles);  // the desk's default answer is No
    EXPECT_EQ(desk->QuestionCount(), 1u);
    EXPECT_FALSE(std::filesystem::exists(folder));
    EXPECT_EQ(PrintCapabilities(client), Text("{\"response\": {\"capabilities\": false}}"));
}

TEST_F(CapabilityGateTest, AQuickCommandOfAnIdleWorkerLackingItsCapabilityIsStillAskedAbout) {
    harness.pairings.Put({"srv-1", {kOrigin}, {{{Capability::Files, std::time(nullptr), 0}}}});
    harness.agent->Services()->SetWorkerIdleMs(20);
    TestClient client;
    ASSERT_EQ(Open(client, Page("cap=files+printing")), "OK");
    EXPECT_EQ(MakeDir(client, harness.dir.File("first")), kTrue);
    // The worker's thread has ended: a print job's line (a quick command)
    // would run on the connection's thread if its gate could not ask.
    ASSERT_TRUE(testing_support::Eventually([this] { return harness.agent->LiveWorkers() == 0; }));
    const std::string line = U16(4) + U16(1) + U16(1) + Str("riga");
    EXPECT_EQ(Ask(client, 1, line), kRefusedPrinting);  // the desk's default answer is No
    EXPECT_EQ(desk->QuestionCount(), 1u);
    // Declined once, it is refused without asking again, idle or not.
    ASSERT_TRUE(testing_support::Eventually([this] { return harness.agent->LiveWorkers() == 0; }));
    EXPECT_EQ(Ask(client, 1, line), kRefusedPrinting);
    EXPECT_EQ(desk->QuestionCount(), 1u);
}

TEST_F(CapabilityGateTest, UsesAreNotedOnTheGrantWithoutASavePerCommand) {
    harness.pairings.Put({"srv-1", {kOrigin}, {{{Capability::Files, 1000, 0}}}});
    TestClient client;
    ASSERT_EQ(Open(client, Page("cap=files")), "OK");
    const int savesBefore = harness.pairings.SaveCount();
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(MakeDir(client, harness.dir.File("d" + std::to_string(i))), kTrue);
    }
    const std::vector<wtc::Pairing> stored = harness.pairings.Pairings();
    EXPECT_GE(stored.at(0).grants.at(0).at(0).lastUsedAt, std::time(nullptr) - 60);
    EXPECT_LE(harness.pairings.SaveCount() - savesBefore, 1);
}

TEST_F(CapabilityGateTest, AnExpiredPairingIsAskedAboutAgainAtOpening) {
    const std::int64_t tenDaysAgo = std::time(nullptr) - 10 * 24 * 3600;
    harness.pairings.Put({"srv-1", {kOrigin}, {{{Capability::Files, tenDaysAgo, 0}}}});
    harness.agent->SetPairingLifetimeDays(30);
    {
        TestClient client;
        EXPECT_EQ(Open(client, Page("cap=files")), "OK");
    }
    harness.agent->SetPairingLifetimeDays(5);
    {
        TestClient client;
        desk->QueueAnswer(wtc::kDeskNo);
        EXPECT_EQ(Open(client, Page("cap=files")), "WAITING,KO");
    }
    TestClient client;
    desk->QueueAnswer(wtc::kDeskYes);
    EXPECT_EQ(Open(client, Page("cap=files")), "WAITING,OK");
    EXPECT_EQ(desk->QuestionCount(), 2u);
    const auto grants = harness.pairings.Pairings().at(0).grants.at(0);
    ASSERT_EQ(grants.size(), 1u);
    EXPECT_GE(grants[0].grantedAt, std::time(nullptr) - 60);
    EXPECT_EQ(MakeDir(client, harness.dir.File("renewed")), kTrue);
    EXPECT_EQ(desk->QuestionCount(), 2u);
}

TEST_F(CapabilityGateTest, PagesThatNameNoCapabilitiesMayDoEverythingAsBefore) {
    // A pairing stored before capabilities existed.
    harness.pairings.AddPairing("srv-1", kOrigin);
    {
        TestClient client;
        ASSERT_EQ(Open(client, Page("")), "OK");
        EXPECT_EQ(MakeDir(client, harness.dir.File("old-pairing")), kTrue);
        // The program command that a printing-only pairing is refused runs
        // here: its missing marker there shows the refusal, not a failure.
        const std::string marker = harness.dir.File("ran");
        Run(client, "touch '" + marker + "'");
        EXPECT_TRUE(testing_support::Eventually([&] { return std::filesystem::exists(marker); }));
    }
    // A new pairing for a page that names none: the question says it gets
    // everything, and everything is granted.
    testing_support::PageOptions other = Page("");
    other.pairingId = "srv-2";
    harness.pairings.SetAllowMultiPairing(true);
    desk->QueueAnswer(wtc::kDeskYes);
    TestClient second;
    ASSERT_TRUE(second.Connect(harness.agent->GetSslPort(), true));
    ASSERT_TRUE(testing_support::UpgradeAsPage(second, other));
    ASSERT_EQ(testing_support::AnswerChallenge(second, testing_support::SendOpening(second, other)),
              "WAITING,OK");
    EXPECT_NE(desk->Questions().back().Find(
                  "\tpermessi richiesti => tutti (stampa, lettura e scrittura di file, avvio di "
                  "programmi, appunti, connessioni di rete).\r\n"),
              wxNOT_FOUND);
    EXPECT_EQ(MakeDir(second, harness.dir.File("new-pairing")), kTrue);
    EXPECT_EQ(desk->QuestionCount(), 1u);
}

}  // namespace
}  // namespace protocol_tests
