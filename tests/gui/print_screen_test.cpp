// The invoke family's screen printing in the real program on the X server: a
// real screenshot of the display goes to the agent, which keeps it in a
// private temporary file while its print dialog is open; the dialog (the
// desktop's own) is answered from within the program through the answer file
// the program is given, and the page gets the cancellation text, or the page
// lands in a queue of the private print scheduler.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "gui/agent_process.h"
#include "gui/paired_page.h"
#include "http/message.h"
#include "support/files.h"
#include "support/shell.h"
#include "support/temp_dir.h"
#include "support/test_client.h"
#include "support/wait.h"
#include "util/base64.h"

namespace gui_tests {
namespace {

using testing_support::RunShell;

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
        StorePairing(agent, "shot");
        ASSERT_TRUE(agent.Start({"QUORIX_PRINT_DIALOG_ANSWER=" + answerFile}));
        ASSERT_TRUE(OpenPairedSession(agent, "shot", client));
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

    bool SendScreenshot() {
        const std::string request = "{\"action\":\"printScreen\", \"img\":\"" +
                                    util::base64::Encode(screenshot.data(), screenshot.size()) +
                                    "\"}";
        return client.SendFrame(http::Message::Binary,
                                U16(1) + U16(kInvoke) + U16(1) + LargeStr(request));
    }

    // Sends the screenshot, checks the file the agent keeps while its dialog
    // is open, gives the dialog its answer and returns the page's answer.
    std::string PrintAnswering(const std::string& answer) {
        if (!SendScreenshot()) {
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

// Ending the program while nobody has answered the print dialog closes it as
// cancelled: the program ends, the page hears the cancellation (or its
// connection ends) and the screenshot does not stay on disk.
TEST_F(PrintScreen, EndingTheProgramClosesTheOpenDialogAndRemovesTheScreenshot) {
    ASSERT_TRUE(SendScreenshot());
    ASSERT_TRUE(testing_support::Eventually([&] { return WorkFiles().size() == 1; }))
        << "no screenshot file in " << WorkFolder();
    ASSERT_TRUE(testing_support::Eventually([] {
        return !RunShell("xdotool search --onlyvisible --name '^Stampa$|^Print$' 2>/dev/null")
                    .empty();
    })) << "the print dialog did not open";
    const pid_t running = agent.pid;
    ASSERT_EQ(::kill(running, SIGTERM), 0);
    EXPECT_EQ(agent.WaitForExit(running), 0);
    testing_support::Frame frame;
    if (client.ReadFrame(frame)) {
        EXPECT_EQ(frame.payload.substr(6),
                  std::string("{\"result\": false, \"message\":\"Operazione annullata "
                              "dall'utente\"}") +
                      '\0');
    }
    EXPECT_TRUE(WorkFiles().empty());
}

// A queue of the private scheduler that prints into a file of its own.
class FileQueue {
  public:
    explicit FileQueue(int number)
        : name("quorix-shot-" + std::to_string(::getpid()) + "-" + std::to_string(number)) {
        const std::string ppd = std::string(QUORIX_SOURCE_DIR) + "/tests/print/ppd/office.ppd";
        RunShell("lpadmin -p " + name + " -E -v file://" + device + " -P " + ppd + " 2>&1",
                 &status);
    }
    ~FileQueue() { RunShell("lpadmin -x " + name + " 2>&1"); }
    // What the printer received, once the queue has finished its job.
    std::string Received() const {
        const bool done = testing_support::Eventually([&] {
            return RunShell("lpstat -o " + name + " 2>/dev/null").empty() &&
                   !RunShell("lpstat -W completed -o " + name + " 2>/dev/null").empty();
        });
        return done ? testing_support::ReadWholeFile(device) : "";
    }

    const std::string name;
    testing_support::TempDir folder;
    const std::string device = folder.File("page.out");
    int status = -1;
};

// The marked area of the first pages of a PDF or PostScript document (up to
// two: enough to tell one page from more): width and height in points.
std::vector<std::pair<double, double>> MarkedAreas(const std::string& path) {
    const std::string report =
        RunShell("gs -q -dSAFER -dBATCH -dNOPAUSE -dFirstPage=1 -dLastPage=2 -sDEVICE=bbox '" +
                 path + "' 2>&1");
    static const std::regex line(R"(%%HiResBoundingBox: ([0-9.]+) ([0-9.]+) ([0-9.]+) ([0-9.]+))");
    std::vector<std::pair<double, double>> pages;
    for (auto m = std::sregex_iterator(report.begin(), report.end(), line);
         m != std::sregex_iterator(); ++m) {
        pages.emplace_back(std::stod((*m)[3]) - std::stod((*m)[1]),
                           std::stod((*m)[4]) - std::stod((*m)[2]));
    }
    return pages;
}

// Width and height from a PNG's header.
std::pair<double, double> PngSize(const std::string& png) {
    auto at = [&](size_t offset) {
        unsigned int value = 0;
        for (size_t i = 0; i < 4; ++i) {
            value = (value << 8) | static_cast<unsigned char>(png[offset + i]);
        }
        return static_cast<double>(value);
    };
    return {at(16), at(20)};
}

TEST_F(PrintScreen, PrintedInTheDialogLandsAsOnePageInTheChosenQueue) {
    // The dialog's page choice as it stands, and "all pages" chosen in it
    // (which once printed the toolkit's default range of 32000 pages).
    const char* choices[] = {"", " all"};
    const auto [width, height] = PngSize(screenshot);
    ASSERT_GT(width * height, 0);
    int number = 0;
    for (const char* choice : choices) {
        SCOPED_TRACE(std::string("answer \"print QUEUE") + choice + "\"");
        FileQueue queue(++number);
        ASSERT_EQ(queue.status, 0) << "lpadmin could not add the queue";
        EXPECT_EQ(PrintAnswering("print " + queue.name + choice),
                  std::string("{\"result\": true}") + '\0');
        EXPECT_TRUE(WorkFiles().empty());
        const std::string job = queue.Received();
        ASSERT_FALSE(job.empty()) << "nothing reached " << queue.device;
        EXPECT_TRUE(job.rfind("%PDF-", 0) == 0 || job.rfind("%!PS", 0) == 0) << job.substr(0, 16);
        // One page, the screenshot on it scaled to the page's width (A4 is
        // 595 points wide) with its proportions kept.
        const auto pages = MarkedAreas(queue.device);
        ASSERT_EQ(pages.size(), 1u);
        EXPECT_NEAR(pages[0].first, 595.0, 2.0);
        EXPECT_NEAR(pages[0].first / pages[0].second, width / height, 0.01);
    }
}

}  // namespace
}  // namespace gui_tests
