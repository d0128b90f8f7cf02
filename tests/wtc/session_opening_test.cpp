// Session opening and pairing through a real WebSocket client that plays the
// page: tokens, challenge, the pairing question (answered by a scripted desk)
// and what the settings file remembers.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include "service/ports.h"
#include "support/files.h"
#include "support/page_session.h"
#include "support/temp_dir.h"
#include "support/test_certificate.h"
#include "support/test_client.h"
#include "support/wait.h"
#include "ui/desk.h"
#include "ui/settings.h"
#include "util/protocol_words.h"
#include "wtc/dispatch.h"
#include "wtc/listening.h"
#include "wtc/session_opening.h"
#include "wtc/worker.h"

namespace wtc_tests {
namespace {

using testing_support::Frame;
using testing_support::TestClient;

class ScriptedDesk : public ui::CancellingDesk {
  public:
    int MessageBox(const wxString& message, const wxString&, int) override {
        std::lock_guard<std::mutex> guard(mutex);
        questions.push_back(message);
        return answer;
    }
    std::mutex mutex;
    std::vector<wxString> questions;
    int answer = ui::kDeskNo;
};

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
        identifiedKey = ui::Settings::Get().IdentifiedServerKey();
        anonymousKey = ui::Settings::Get().AnonymousServerKey();
    }
    bool answerRight = true;
};

class SessionOpeningTest : public ::testing::Test {
  protected:
    void SetUp() override {
        setenv("HOME", home.Path().c_str(), 1);
        ui::Settings::Get().Close();
        ui::Settings::Get().Read(wxString::FromUTF8(home.File(".Quorix")),
                                 wxString::FromUTF8(home.File("global.conf")));
        g_allowUnsecure = false;
        ui::SetDesk(desk);
        wtcSetFamilyHandler(210, EchoFamily);
        const std::string pem = home.File("server.pem");
        ASSERT_TRUE(testing_support::WriteSelfSignedPem(pem));
        ASSERT_TRUE(wtcStartListening("127.0.0.1", 0, 0, pem.c_str()));
        wtcInstallSessionOpening();
    }
    void TearDown() override {
        wtcStopListening();
        wtcSetSessionOpener(nullptr);
        ui::SetDesk(nullptr);
        ui::Settings::Get().Close();
        g_allowUnsecure = false;
        EXPECT_TRUE(testing_support::Eventually([] { return Worker::LiveCount() == 0; }));
    }

    // Plays the page up to the challenge; returns the decoded challenge.
    std::string SendOpening(TestClient& client, const Page& page, bool connect = true) {
        if (connect) {
            EXPECT_TRUE(client.Connect(g_sslport, true));
            EXPECT_TRUE(testing_support::UpgradeAsPage(client, page));
        }
        return testing_support::SendOpening(client, page);
    }

    // The whole opening; returns the replies after the answer ("WAITING,OK").
    std::string Open(TestClient& client, const Page& page, bool connect = true) {
        return testing_support::AnswerChallenge(client, SendOpening(client, page, connect),
                                                page.answerRight);
    }

    std::string SettingsFile() { return testing_support::ReadWholeFile(home.File(".Quorix")); }
    size_t Questions() {
        std::lock_guard<std::mutex> guard(desk->mutex);
        return desk->questions.size();
    }

    testing_support::TempDir home;
    std::shared_ptr<ScriptedDesk> desk = std::make_shared<ScriptedDesk>();
};

TEST_F(SessionOpeningTest, FirstServerIsAskedAndRememberedOnlyOnYes) {
    Page page;
    {
        TestClient client;
        desk->answer = ui::kDeskNo;
        EXPECT_EQ(Open(client, page), "WAITING,KO");
        EXPECT_TRUE(ui::Settings::Get().Pairings().empty());
    }
    {
        TestClient client;
        desk->answer = ui::kDeskYes;
        EXPECT_EQ(Open(client, page), "WAITING,OK");
    }
    ASSERT_EQ(Questions(), 2u);
    const wxString question = desk->questions.back();
    EXPECT_NE(question.Find("Il server 'ERP srv-1' sta richiedendo la connessione"), wxNOT_FOUND);
    EXPECT_NE(question.Find("nome utente => Anna"), wxNOT_FOUND);
    EXPECT_NE(question.Find("origine => https://erp.example.com"), wxNOT_FOUND);
    const std::string file = SettingsFile();
    EXPECT_NE(file.find("Huxj88hA=srv-1;"), std::string::npos) << file;
    EXPECT_NE(file.find("https://erp.example.com"), std::string::npos) << file;
    // Stored now: the next session is admitted without a question.
    TestClient again;
    EXPECT_EQ(Open(again, page), "OK");
    EXPECT_EQ(Questions(), 2u);
}

TEST_F(SessionOpeningTest, AStoredPairingFromAnotherOriginIsAskedAgain) {
    ui::Settings::Get().AddPairing("srv-1", "https://erp.example.com");
    Page other;
    other.origin = "https://evil.example.net";
    TestClient client;
    desk->answer = ui::kDeskNo;
    EXPECT_EQ(Open(client, other), "WAITING,KO");
    EXPECT_EQ(Questions(), 1u);
    TestClient original;
    EXPECT_EQ(Open(original, Page()), "OK");
    EXPECT_EQ(Questions(), 1u);
}

TEST_F(SessionOpeningTest, APairingWithoutOriginIsAdmittedAndBoundToIt) {
    ui::Settings::Get().AddPairing("srv-1", "");
    TestClient first;
    EXPECT_EQ(Open(first, Page()), "OK");
    EXPECT_NE(SettingsFile().find("https://erp.example.com"), std::string::npos);
    Page other;
    other.origin = "https://elsewhere.example.org";
    TestClient second;
    desk->answer = ui::kDeskNo;
    EXPECT_EQ(Open(second, other), "WAITING,KO");
    EXPECT_EQ(Questions(), 1u);
}

TEST_F(SessionOpeningTest, ASecondServerNeedsMultiplePairing) {
    ui::Settings::Get().AddPairing("srv-1", "https://erp.example.com");
    Page second;
    second.pairingId = "srv-2";
    desk->answer = ui::kDeskYes;
    {
        TestClient client;
        EXPECT_EQ(Open(client, second), "KO");
        EXPECT_EQ(Questions(), 0u);
    }
    ui::Settings::Get().SetAllowMultiPairing(true);
    TestClient client;
    EXPECT_EQ(Open(client, second), "WAITING,OK");
    EXPECT_EQ(Questions(), 1u);
    EXPECT_EQ(ui::Settings::Get().Pairings().size(), 2u);
}

TEST_F(SessionOpeningTest, AnonymousServersOnlyWhenOutdatedServersAreAllowed) {
    Page anonymous;
    anonymous.pairingId = "";
    {
        TestClient client;
        EXPECT_EQ(Open(client, anonymous), "KO");
    }
    g_allowUnsecure = true;
    TestClient client;
    EXPECT_EQ(Open(client, anonymous), "OK");
    EXPECT_EQ(Questions(), 0u);
}

TEST_F(SessionOpeningTest, AWrongAnswerIsNotAnsweredAndTheNextMessageOpensAgain) {
    ui::Settings::Get().AddPairing("srv-1", "https://erp.example.com");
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
    EXPECT_EQ(Questions(), 0u);
}

TEST_F(SessionOpeningTest, CommandsBeforeAdmissionAreDropped) {
    ui::Settings::Get().AddPairing("srv-1", "https://erp.example.com");
    TestClient client;
    ASSERT_TRUE(client.Connect(g_sslport, true));
    ASSERT_NE(client.Upgrade().find(" 101 "), std::string::npos);
    Frame greeting;
    ASSERT_TRUE(client.ReadFrame(greeting));
    ASSERT_TRUE(client.SendFrame(http::Message::Binary, std::string("\x00\x01\x00\xd2zz", 6)));
    ASSERT_TRUE(client.SendFrame(http::Message::Ping, ""));
    Frame next;
    ASSERT_TRUE(client.ReadFrame(next));
    EXPECT_EQ(next.opcode, http::Message::Pong);
    EXPECT_EQ(Worker::LiveCount(), 0);
}

TEST_F(SessionOpeningTest, VersionTokensChooseTheFrameLayout) {
    ui::Settings::Get().AddPairing("srv-1", "https://erp.example.com");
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
