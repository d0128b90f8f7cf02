// The clipboard family in the real program on the X server: text set through
// the agent is what other programs paste (xclip), text they copy is what the
// agent reads, the empty clipboard, and non-ASCII text in both session
// encodings (the agent running under an ISO-8859-1 locale, so that code page
// 0 differs from UTF-8).
#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "gui/agent_process.h"
#include "gui/paired_page.h"
#include "http/message.h"
#include "support/shell.h"
#include "support/test_client.h"
#include "support/wait.h"

namespace gui_tests {
namespace {

using testing_support::RunShell;

std::string Text(const std::string& text) {
    return text + std::string(1, '\0');
}

// Compiles an ISO-8859-1 locale into a folder (none is installed usually) and
// hands it to the agent through the environment it inherits.
class Latin1Environment {
  public:
    Latin1Environment() {
        char folder[] = "/tmp/quorix-gui-latin1-XXXXXX";
        if (mkdtemp(folder) == nullptr) {
            return;
        }
        folder_ = folder;
        int status = -1;
        RunShell("localedef -i it_IT -f ISO-8859-1 " + folder_ + "/it_IT.ISO-8859-1 2>&1", &status);
        ready_ = status == 0;
        setenv("LOCPATH", folder_.c_str(), 1);
        setenv("LC_ALL", "it_IT.ISO-8859-1", 1);
    }
    ~Latin1Environment() {
        unsetenv("LOCPATH");
        unsetenv("LC_ALL");
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    bool Ready() const { return ready_; }

  private:
    std::string folder_;
    bool ready_ = false;
};

class RealClipboard : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!HaveDisplay()) {
            GTEST_SKIP() << "no X display (scripts/test.sh starts Xvfb)";
        }
        ASSERT_TRUE(locale.Ready()) << "localedef could not build it_IT.ISO-8859-1";
        // Paired with this server and origin beforehand: no question is asked.
        StorePairing(agent, "clip");
        ASSERT_TRUE(agent.Start());
        ASSERT_TRUE(OpenPairedSession(agent, "clip", client));
    }
    void TearDown() override {
        // xclip serves what it copied until someone else owns the clipboard.
        if (xclip_ > 0) {
            kill(xclip_, SIGTERM);
        }
    }

    std::string Ask(int requestId, int family, const std::string& rest) {
        return gui_tests::Ask(client, requestId, family, rest);
    }
    // Copies bytes to the clipboard as another program does.
    void CopyWithXclip(const std::string& bytes) {
        if (xclip_ > 0) {
            kill(xclip_, SIGTERM);
        }
        const std::string file = agent.temp.Write("copied.txt", bytes);
        xclip_ = std::stoi(RunShell("xclip -selection clipboard -quiet -i '" + file +
                                    "' >/dev/null 2>&1 & echo $!"));
        // The copy has happened once xclip serves it.
        ASSERT_TRUE(testing_support::Eventually(
            [&] { return RunShell("xclip -selection clipboard -o 2>/dev/null") == bytes; }));
    }
    std::string Pasted(const std::string& selection = "clipboard") {
        return RunShell("xclip -selection " + selection + " -o 2>/dev/null");
    }

    Latin1Environment locale;  // before the agent starts
    AgentProcess agent;
    testing_support::TestClient client;
    pid_t xclip_ = -1;
};

const std::string kTrue = Text("{\"response\": true}");
const std::string kFalse = Text("{\"response\": false}");
constexpr int kClipboard = 6;
constexpr int kInfo = 111;

TEST_F(RealClipboard, EmptyThenSetThroughTheAgentThenCopiedByAnotherProgram) {
    // A fresh X server: nobody owns the clipboard.
    ASSERT_EQ(Pasted(), "");
    EXPECT_EQ(Ask(1, kClipboard, U16(3)), kFalse);
    EXPECT_EQ(Ask(2, kClipboard, U16(1)), Text("{\"retCode\": false}"));

    // UTF-8 session: what the agent sets is what xclip pastes, in the
    // CLIPBOARD selection (not PRIMARY).
    ASSERT_EQ(Ask(3, kInfo, U16(0) + Str("utf8")), kTrue);
    const std::string text = "Quorix: caff\xC3\xA8 \xE2\x82\xAC 3 \xE2\x9C\x93";
    EXPECT_EQ(Ask(4, kClipboard, U16(2) + Str(text)), kTrue);
    EXPECT_EQ(Pasted(), text);
    EXPECT_NE(Pasted("primary"), text);
    EXPECT_EQ(Ask(5, kClipboard, U16(3)), kTrue);
    EXPECT_EQ(Ask(6, kClipboard, U16(1)), Text("{\"retCode\": true, \"text\": \"" + text + "\"}"));

    // Another program copies: the agent reads it.
    const std::string copied = "dal terminale: \xC3\xBC \"x\"";
    CopyWithXclip(copied);
    EXPECT_EQ(Ask(7, kClipboard, U16(3)), kTrue);
    EXPECT_EQ(Ask(8, kClipboard, U16(1)),
              Text("{\"retCode\": true, \"text\": \"dal terminale: \xC3\xBC \\\"x\\\"\"}"));
}

TEST_F(RealClipboard, CodePageZeroIsTheAgentsLocalEncoding) {
    // Under code page 0 the agent reads ISO-8859-1 (its locale here): the
    // byte E8 is an e with a grave accent, which xclip pastes as UTF-8.
    EXPECT_EQ(Ask(1, kClipboard, U16(2) + Str("perch\xE8 s\xEC")), kTrue);
    EXPECT_EQ(Pasted(), "perch\xC3\xA8 s\xC3\xAC");
    // UTF-8 bytes under code page 0 are two characters each.
    EXPECT_EQ(Ask(2, kClipboard, U16(2) + Str("\xC3\xA8")), kTrue);
    EXPECT_EQ(Pasted(), "\xC3\x83\xC2\xA8");
    // The text read comes back as UTF-8 whatever the session's encoding.
    CopyWithXclip("gi\xC3\xB9");
    EXPECT_EQ(Ask(3, kClipboard, U16(1)), Text("{\"retCode\": true, \"text\": \"gi\xC3\xB9\"}"));
}

}  // namespace
}  // namespace gui_tests
