// The question that adds a capability to a site's pairing, in the real
// program's real message box: the page's pairing allows printing only, its
// file command asks, Yes (the default button, pressed on the X server) lets
// that command run, and the next one runs without asking again.
#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <future>
#include <set>
#include <string>

#include "gui/agent_process.h"
#include "gui/paired_page.h"
#include "support/shell.h"
#include "support/test_client.h"
#include "support/wait.h"

namespace gui_tests {
namespace {

constexpr int kFileSystem = 2;
constexpr int kMakeDir = 6;

TEST(CapabilityQuestion, YesInTheRealMessageBoxAddsTheCapabilityAndTheCommandRuns) {
    if (!HaveDisplay()) {
        GTEST_SKIP() << "no X display (scripts/test.sh starts Xvfb)";
    }
    AgentProcess agent;
    StorePairing(agent, "caps");
    agent.home.Write(".Quorix", agent.SettingsFile() +
                                    "PairingGrants=srv-caps=https://erp.example.com=printing:" +
                                    std::to_string(std::time(nullptr)) + ":0;\n");
    ASSERT_TRUE(agent.Start());
    testing_support::TestClient client;
    ASSERT_TRUE(OpenPairedSession(agent, "caps", client));
    const std::set<std::string> before = QuorixWindows();

    const std::string first = agent.home.File("made-after-yes");
    auto answer = std::async(std::launch::async, [&] {
        return Ask(client, 1, kFileSystem, U16(kMakeDir) + Str(first));
    });
    std::string dialog;
    ASSERT_TRUE(WaitForNewQuorixWindow(before, &dialog)) << "no question appeared";
    EXPECT_FALSE(std::filesystem::exists(first)) << "the command ran before the answer";
    testing_support::RunShell("xdotool windowfocus --sync " + dialog +
                              " key --clearmodifiers Return");
    ASSERT_EQ(answer.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    EXPECT_EQ(answer.get(), std::string("{\"response\": true}") + '\0');
    EXPECT_TRUE(std::filesystem::is_directory(first));

    // Granted now: the next file command asks nothing.
    const std::string second = agent.home.File("made-without-question");
    EXPECT_EQ(Ask(client, 2, kFileSystem, U16(kMakeDir) + Str(second)),
              std::string("{\"response\": true}") + '\0');
    EXPECT_TRUE(std::filesystem::is_directory(second));
    EXPECT_TRUE(testing_support::Eventually([&] { return QuorixWindows() == before; }));
}

}  // namespace
}  // namespace gui_tests
