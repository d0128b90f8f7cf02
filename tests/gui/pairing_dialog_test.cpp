// The pairing question in the real program's real message box: the test
// presses "Yes" on the X server (xdotool) and the page is admitted.
#include <gtest/gtest.h>

#include <signal.h>

#include <cstdio>
#include <future>
#include <set>

#include "gui/agent_process.h"
#include "support/page_session.h"
#include "support/shell.h"
#include "support/test_client.h"
#include "support/wait.h"

namespace gui_tests {
namespace {

TEST(PairingDialog, TheUserPressesYesInTheRealMessageBox) {
    if (!HaveDisplay()) {
        GTEST_SKIP() << "no X display (scripts/test.sh starts Xvfb)";
    }
    AgentProcess agent;
    // The shared keys come from the settings file as an administrator sets them.
    const std::string keys =
        "IdentifiedServerKey=e2eIdentifiedKey0123456789\n"
        "AnonymousServerKey=e2eAnonymousKey0123456789\n";
    agent.home.Write(".Quorix", agent.SettingsFile() + keys);
    ASSERT_TRUE(agent.Start());
    const std::set<std::string> before = QuorixWindows();

    testing_support::PageOptions page;
    page.pairingId = "srv-e2e";
    page.origin = "https://erp.example.com";
    page.identifiedKey = "e2eIdentifiedKey0123456789";
    page.anonymousKey = "e2eAnonymousKey0123456789";
    testing_support::TestClient client;
    ASSERT_TRUE(client.Connect(agent.boundTls, true));
    ASSERT_TRUE(testing_support::UpgradeAsPage(client, page));
    const std::string challenge = testing_support::SendOpening(client, page);
    ASSERT_EQ(challenge.size(), 264u);
    // The answer waits for the user: read the replies on the side.
    auto replies = std::async(std::launch::async,
                              [&] { return testing_support::AnswerChallenge(client, challenge); });

    std::string dialog;
    ASSERT_TRUE(WaitForNewQuorixWindow(before, &dialog)) << "no message box appeared";
    // The question names the server; Yes is the default button.
    testing_support::RunShell("xdotool windowfocus --sync " + dialog +
                              " key --clearmodifiers Return");
    ASSERT_EQ(replies.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    EXPECT_EQ(replies.get(), "WAITING,OK");

    const std::string settings = agent.SettingsFile();
    EXPECT_NE(settings.find("Huxj88hA=srv-e2e;"), std::string::npos) << settings;
    EXPECT_NE(settings.find("erp.example.com"), std::string::npos) << settings;
}

// The agent asking its pairing question on the X server: started, a page
// connected and its challenge answered, the dialog found.
class OpenQuestion {
  public:
    bool Ask() {
        agent.home.Write(".Quorix",
                         agent.SettingsFile() + "IdentifiedServerKey=k1\nAnonymousServerKey=k2\n");
        if (!agent.Start()) {
            return false;
        }
        const std::set<std::string> before = QuorixWindows();
        page.identifiedKey = "k1";
        page.anonymousKey = "k2";
        if (!client.Connect(agent.boundTls, true) ||
            !testing_support::UpgradeAsPage(client, page)) {
            return false;
        }
        const std::string challenge = testing_support::SendOpening(client, page);
        replies = std::async(std::launch::async, [this, challenge] {
            return testing_support::AnswerChallenge(client, challenge);
        });
        return testing_support::Eventually([&] {
            for (const std::string& window : QuorixWindows()) {
                if (before.count(window) == 0) {
                    dialog = window;
                    return true;
                }
            }
            return false;
        });
    }
    bool DialogOpen() { return QuorixWindows().count(dialog) != 0; }

    AgentProcess agent;
    testing_support::PageOptions page;
    testing_support::TestClient client;
    std::future<std::string> replies;
    std::string dialog;
};

TEST(PairingDialog, EscapeAndClosingTheWindowMeanNo) {
    if (!HaveDisplay()) {
        GTEST_SKIP() << "no X display (scripts/test.sh starts Xvfb)";
    }
    struct Case {
        const char* what;
        std::string command;  // run with the dialog's window id appended
    } cases[] = {
        {"Escape", "xdotool windowfocus --sync %s key --clearmodifiers Escape"},
        {"the window's close request", QUORIX_CLOSE_REQUEST_PATH " %s"},
    };
    for (const Case& c : cases) {
        OpenQuestion question;
        ASSERT_TRUE(question.Ask()) << c.what;
        char command[512];
        std::snprintf(command, sizeof command, c.command.c_str(), question.dialog.c_str());
        testing_support::RunShell(command);
        ASSERT_EQ(question.replies.wait_for(std::chrono::seconds(20)), std::future_status::ready)
            << c.what;
        EXPECT_EQ(question.replies.get(), "WAITING,KO") << c.what;
        EXPECT_EQ(question.agent.SettingsFile().find("Huxj88hA"), std::string::npos) << c.what;
    }
}

TEST(PairingDialog, TheQuestionClosesWhenItsPageLeaves) {
    if (!HaveDisplay()) {
        GTEST_SKIP() << "no X display (scripts/test.sh starts Xvfb)";
    }
    OpenQuestion question;
    ASSERT_TRUE(question.Ask());
    question.client.Close();
    EXPECT_TRUE(testing_support::Eventually([&] { return !question.DialogOpen(); }))
        << "the question stayed on the desktop";
    question.replies.wait();
    // Nothing was stored, and the agent still serves: a new page is asked.
    EXPECT_EQ(question.agent.SettingsFile().find("Huxj88hA"), std::string::npos);
    testing_support::TestClient again;
    ASSERT_TRUE(again.Connect(question.agent.boundTls, true));
    EXPECT_TRUE(testing_support::UpgradeAsPage(again, question.page));
}

TEST(PairingDialog, TheProgramEndsCleanlyWhileTheQuestionIsOpen) {
    if (!HaveDisplay()) {
        GTEST_SKIP() << "no X display (scripts/test.sh starts Xvfb)";
    }
    AgentProcess agent;
    agent.home.Write(".Quorix",
                     agent.SettingsFile() + "IdentifiedServerKey=k1\nAnonymousServerKey=k2\n");
    ASSERT_TRUE(agent.Start());
    const std::set<std::string> before = QuorixWindows();
    testing_support::PageOptions page;
    page.identifiedKey = "k1";
    page.anonymousKey = "k2";
    testing_support::TestClient client;
    ASSERT_TRUE(client.Connect(agent.boundTls, true));
    ASSERT_TRUE(testing_support::UpgradeAsPage(client, page));
    const std::string challenge = testing_support::SendOpening(client, page);
    auto replies = std::async(std::launch::async,
                              [&] { return testing_support::AnswerChallenge(client, challenge); });
    ASSERT_TRUE(
        testing_support::Eventually([&] { return QuorixWindows().size() > before.size(); }));
    // The connection's thread waits for the box; ending must not wait for it.
    const pid_t running = agent.pid;
    ASSERT_EQ(kill(running, SIGTERM), 0);
    EXPECT_EQ(agent.WaitForExit(running), 0);
    ASSERT_EQ(replies.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    // Nobody said yes: the page is refused (or the connection just ends).
    const std::string answer = replies.get();
    EXPECT_EQ(answer.find("OK"), std::string::npos) << answer;
    EXPECT_EQ(agent.InstanceRecords(), "");
    EXPECT_EQ(agent.SettingsFile().find("Huxj88hA=srv-1"), std::string::npos);
}

}  // namespace
}  // namespace gui_tests
