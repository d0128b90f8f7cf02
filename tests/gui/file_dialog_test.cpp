// The file dialog command in the real program on the X server: the agent
// shows the desktop's open-file dialog, a user (xdotool) types a path and
// confirms, and the page gets the path back in base64.
#include <gtest/gtest.h>

#include <string>

#include "gui/agent_process.h"
#include "gui/paired_page.h"
#include "http/message.h"
#include "support/shell.h"
#include "support/test_client.h"
#include "support/wait.h"
#include "util/base64.h"

namespace gui_tests {
namespace {

using testing_support::RunShell;

TEST(RealFileDialog, OpenDialogReturnsTheTypedPath) {
    if (!HaveDisplay()) {
        GTEST_SKIP() << "no X display (scripts/test.sh starts Xvfb)";
    }
    AgentProcess agent;
    StorePairing(agent, "dlg");
    const std::string chosen = agent.temp.Write("scelto.txt", "contenuto");
    ASSERT_TRUE(agent.Start());
    testing_support::TestClient client;
    ASSERT_TRUE(OpenPairedSession(agent, "dlg", client));

    // Open-file dialog (type 2), the file must exist (0x1000).
    const std::string title = "QuorixDialogoProva";
    const std::string fields = U16(2) + Str("") + Str("Testi|*.txt|Tutti|*") + U32(1) +
                               Str(agent.temp.Path()) + U32(260) + Str("") + Str(title) +
                               U32(0x1000);
    ASSERT_TRUE(client.SendFrame(http::Message::Binary, U16(7) + U16(2) + U16(20) + fields));

    std::string window;
    ASSERT_TRUE(testing_support::Eventually([&] {
        window = RunShell("xdotool search --name '^" + title + "$' 2>/dev/null | head -n 1");
        return !window.empty();
    })) << "the dialog never appeared";
    window.erase(window.find_last_not_of("\n") + 1);
    // The location field takes a whole path; Return confirms it.
    int status = -1;
    RunShell("xdotool windowfocus --sync " + window +
                 " && xdotool key --clearmodifiers ctrl+l && "
                 "xdotool type --delay 20 '" +
                 chosen + "' && xdotool key Return",
             &status);
    ASSERT_EQ(status, 0);

    testing_support::Frame frame;
    ASSERT_TRUE(client.ReadFrame(frame));
    ASSERT_GT(frame.payload.size(), 6u);
    EXPECT_EQ(frame.payload.substr(0, 2), U16(7));
    const std::string expected = "{\"response\": {\"fileName\": \"" +
                                 util::base64::Encode(chosen.data(), chosen.size()) +
                                 "\", \"errorCode\": 1}}";
    EXPECT_EQ(frame.payload.substr(6), expected + std::string(1, '\0'));
}

}  // namespace
}  // namespace gui_tests
