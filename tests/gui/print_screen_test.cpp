// The invoke family's screen printing in the real program on the X server: a
// real screenshot of the display goes to the agent, which keeps it in a
// private temporary file while its print dialog is open; the dialog (the
// desktop's own) is answered from within the program through the answer file
// the program is given, and the page gets the cancellation text, or the page
// lands in a queue of the private print scheduler.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <regex>
#include <string>

#include "gui/agent_process.h"
#include "http/message.h"
#include "support/files.h"
#include "support/page_session.h"
#include "support/shell.h"
#include "support/temp_dir.h"
#include "support/test_client.h"
#include "support/wait.h"
#include "util/base64.h"

namespace gui_tests {
namespace {

using testing_support::RunShell;

std::string U16(unsigned int v) {
    return {static_cast<char>((v >> 8) & 0xFF), static_cast<char>(v & 0xFF)};
}
std::string U32(unsigned int v) {
    return U16(v >> 16) + U16(v & 0xFFFF);
}
std::string LargeStr(const std::string& bytes) {
    return U32(static_cast<unsigned int>(bytes.size() + 1)) + bytes + std::string(1, '\0');
}

constexpr int kInvoke = 120;

std::string Script() {
    return std::string(QUORIX_SOURCE_DIR) + "/scripts/cups-test-server.sh";
}

// The private print scheduler: ctest's fixture names it in CUPS_SERVER; a run
// by hand starts one of its own (and the agent inherits the variable).
class Scheduler {
  public:
    bool Ready() {
        if (std::getenv("CUPS_SERVER") != nullptr) {
            return true;
        }
        own_ = std::make_unique<testing_support::TempDir>();
        int status = -1;
        RunShell(Script() + " start " + own_->Path() + " >/dev/null", &status);
        setenv("CUPS_SERVER", (own_->Path() + "/cups.sock").c_str(), 1);
        return status == 0;
    }
    ~Scheduler() {
        if (own_) {
            RunShell(Script() + " stop " + own_->Path());
            unsetenv("CUPS_SERVER");
        }
    }

  private:
    std::unique_ptr<testing_support::TempDir> own_;
};

class PrintScreen : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!HaveDisplay()) {
            GTEST_SKIP() << "no X display (scripts/test.sh starts Xvfb)";
        }
        ASSERT_TRUE(scheduler.Ready()) << "the private print scheduler did not start";
        agent.home.Write(".Quorix", agent.SettingsFile() +
                                        "IdentifiedServerKey=shotIdentifiedKey0123456789\n"
                                        "AnonymousServerKey=shotAnonymousKey0123456789\n"
                                        "Huxj88hA=srv-shot;\n"
                                        "PairingOrigins=srv-shot=https://erp.example.com;\n");
        ASSERT_TRUE(agent.Start({"QUORIX_PRINT_DIALOG_ANSWER=" + answerFile}));
        testing_support::PageOptions page;
        page.pairingId = "srv-shot";
        page.version = "";
        page.identifiedKey = "shotIdentifiedKey0123456789";
        page.anonymousKey = "shotAnonymousKey0123456789";
        ASSERT_TRUE(client.Connect(agent.boundTls, true));
        ASSERT_TRUE(testing_support::UpgradeAsPage(client, page));
        ASSERT_EQ(
            testing_support::AnswerChallenge(client, testing_support::SendOpening(client, page)),
            "OK");
        // The agent's work area on the display, as the page would capture it.
        screenshot = RunShell("import -window root png:- 2>/dev/null");
        ASSERT_EQ(screenshot.compare(0, 8, "\x89PNG\r\n\x1a\n"), 0) << "no screenshot";
    }

    // The folder the agent keeps the screenshot in while the dialog is open.
    std::string WorkFolder() const { return agent.home.File("Quorix/workdir"); }
    std::vector<std::filesystem::path> WorkFiles() const {
        std::vector<std::filesystem::path> files;
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(WorkFolder(), error)) {
            files.push_back(entry.path());
        }
        return files;
    }

    // Sends the screenshot, checks the file the agent keeps while its dialog
    // is open, gives the dialog its answer and returns the page's answer.
    std::string PrintAnswering(const std::string& answer) {
        const std::string request = "{\"action\":\"printScreen\", \"img\":\"" +
                                    util::base64::Encode(screenshot.data(), screenshot.size()) +
                                    "\"}";
        if (!client.SendFrame(http::Message::Binary,
                              U16(1) + U16(kInvoke) + U16(1) + LargeStr(request))) {
            return "<not sent>";
        }
        // The screenshot is on disk, readable by its owner alone, until the
        // dialog has been answered.
        std::vector<std::filesystem::path> kept;
        EXPECT_TRUE(testing_support::Eventually([&] {
            kept = WorkFiles();
            return kept.size() == 1 &&
                   testing_support::ReadWholeFile(kept[0].string()) == screenshot;
        })) << "no screenshot file in "
            << WorkFolder();
        if (kept.size() == 1) {
            struct stat info {};
            EXPECT_EQ(::stat(kept[0].c_str(), &info), 0);
            EXPECT_EQ(info.st_mode & 07777, 0600u) << kept[0];
        }
        // Written whole before the program looks at it.
        const std::string draft = answerFile + ".part";
        FILE* out = std::fopen(draft.c_str(), "wb");
        if (out == nullptr) {
            return "<no answer file>";
        }
        std::fputs(answer.c_str(), out);
        std::fclose(out);
        std::rename(draft.c_str(), answerFile.c_str());
        // The program removes the file once it has pressed the button.
        EXPECT_TRUE(testing_support::Eventually([&] {
            return !std::filesystem::exists(answerFile);
        })) << "the print dialog was not answered";
        testing_support::Frame frame;
        if (!client.ReadFrame(frame) || frame.payload.size() < 6 ||
            frame.payload.compare(0, 2, U16(1)) != 0) {
            return "<no answer>";
        }
        return frame.payload.substr(6);
    }

    Scheduler scheduler;  // before the agent, which inherits CUPS_SERVER
    testing_support::TempDir answers;
    const std::string answerFile = answers.File("answer");
    AgentProcess agent;
    testing_support::TestClient client;
    std::string screenshot;
};

TEST_F(PrintScreen, CancelledInTheDialogAnswersTheCancellationAndLeavesNoFile) {
    EXPECT_EQ(PrintAnswering("cancel"),
              std::string("{\"result\": false, \"message\":\"Operazione annullata dall'utente\"}") +
                  '\0');
    EXPECT_TRUE(WorkFiles().empty());
}

}  // namespace
}  // namespace gui_tests
