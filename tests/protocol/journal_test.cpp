// The journal of a real session: what a page that printed, uploaded a file,
// ran a program and wrote the clipboard leaves in the journal file, through
// real frames and the real families; and that neither the file's contents
// nor the clipboard text nor the program's arguments reach it.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "protocol/families.h"
#include "protocol/family_session.h"
#include "support/agent_harness.h"
#include "support/files.h"
#include "support/test_client.h"
#include "support/wait.h"
#include "wtc/file_journal.h"

namespace protocol_tests {
namespace {

constexpr char kOrigin[] = "https://erp.example.com";
constexpr char kFileMarker[] = "QRX-FILE-CONTENT-51c2";
constexpr char kClipMarker[] = "QRX-CLIPBOARD-TEXT-9e0d";
constexpr char kLineMarker[] = "QRX-PRINTED-LINE-44ab";
constexpr char kArgMarker[] = "QRX-PROGRAM-ARG-7a1f";

class JournaledSession : public ::testing::Test {
  protected:
    void SetUp() override {
        journal = std::make_shared<wtc::FileJournal>(dir.File("Quorix"));
        testing_support::AgentOptions options;
        options.journal = journal;
        agent = std::make_unique<testing_support::AgentHarness>(options);
        wtcRegisterFamilies(agent->agent->Families());
        ASSERT_TRUE(agent->started);
        ASSERT_TRUE(client.Connect(agent->Port(false), false));
        ASSERT_NE(
            client.Upgrade("dGhlIHNhbXBsZSBub25jZQ==", std::string("Origin: ") + kOrigin + "\r\n")
                .find(" 101 "),
            std::string::npos);
        testing_support::Frame frame;
        ASSERT_TRUE(client.ReadFrame(frame));  // the greeting
        ASSERT_TRUE(client.SendFrame(http::Message::Text, "admit:1"));
        ASSERT_TRUE(client.ReadFrame(frame));
        ASSERT_EQ(frame.payload, "OK");
    }
    void TearDown() override {
        client.Close();
        EXPECT_TRUE(
            testing_support::Eventually([this] { return agent->agent->LiveWorkers() == 0; }));
    }

    // One command frame under worker 5, and its answer's block.
    std::string Ask(int family, const std::string& rest) {
        const int requestId = ++lastRequest_;
        const std::string frame = U16(5) + U16(static_cast<unsigned int>(requestId)) +
                                  U16(static_cast<unsigned int>(family));
        if (!client.SendFrame(http::Message::Binary, frame + rest)) {
            return "<not sent>";
        }
        testing_support::Frame answer;
        if (!client.ReadFrame(answer) || answer.payload.size() < 8 ||
            answer.payload.compare(2, 2, U16(static_cast<unsigned int>(requestId))) != 0) {
            return "<no answer>";
        }
        return answer.payload.substr(8);
    }

    // The journal file's lines without their time.
    std::vector<std::string> JournalLines() {
        journal->Flush();
        std::vector<std::string> lines;
        std::ifstream in(journal->FilePath());
        for (std::string line; std::getline(in, line);) {
            lines.push_back(line.substr(line.find('\t') + 1));
        }
        return lines;
    }

    testing_support::TempDir dir;
    std::shared_ptr<wtc::FileJournal> journal;
    std::unique_ptr<testing_support::AgentHarness> agent;
    testing_support::TestClient client;
    int lastRequest_ = 0;
};

TEST_F(JournaledSession, PrintUploadProgramAndClipboardAreJournaledWithoutContents) {
    ASSERT_EQ(Ask(111, U16(0) + Str("utf8")), Text("{\"response\": true}"));  // information
    // A print job of three lines on a named printer. No print system is
    // reached here: what the page asked is journaled whatever printing gives.
    Ask(1, U16(18) + LargeStr("Ufficio-3") + std::string(16, '\0') + LargeStr("fattura"));
    Ask(1, U16(2) + std::string(1, '\0'));
    for (int line = 0; line < 3; ++line) {
        Ask(1, U16(4) + U16(1) + U16(1) + Str(kLineMarker));
    }
    Ask(1, U16(3) + U16(1) + std::string(1, '\0'));
    // An upload of a local file to the server: its path, then its block.
    const std::string contents = std::string(kFileMarker) + "\n";
    const std::string path = dir.Write("fattura.txt", contents);
    ASSERT_EQ(Ask(2, U16(2) + Str(path) + U16(8000)),
              Text("{\"fileId\": 1, \"file_size\": " + std::to_string(contents.size()) +
                   ", \"block_num\": 1}"));
    ASSERT_EQ(Ask(2, U16(3) + U16(1) + U16(1)), contents);
    // A program with arguments.
    ASSERT_EQ(Ask(4, U16(1) + Str(std::string("/bin/true ") + kArgMarker) + U16(0)),
              Text("{\"response\": {\"retCode\": 0}}"));
    // The clipboard (the desk cancels it here: the request is journaled).
    Ask(6, U16(2) + Str(kClipMarker));

    const std::string o = std::string(kOrigin) + "\t";
    const std::vector<std::string> expected = {
        o + "session\tOPEN\tserver non identificato",
        o + "printing\tCLOSE\tstampante 'Ufficio-3', 3 righe",
        o + "files\tCOPY CLIENT2SERVER\t'" + path + "' verso il server",
        o + "programs\tEXEC\tprogramma 'true'",
        o + "clipboard\tSET TEXT\tscrittura del testo",
    };
    EXPECT_EQ(JournalLines(), expected);

    const std::string text = testing_support::ReadWholeFile(journal->FilePath());
    for (const char* marker : {kFileMarker, kClipMarker, kLineMarker, kArgMarker}) {
        EXPECT_EQ(text.find(marker), std::string::npos) << marker;
    }
    // The window reads the same records back, by origin.
    const std::vector<wtc::JournalRecord> recent = journal->Recent(kOrigin, 10);
    ASSERT_EQ(recent.size(), expected.size());
    EXPECT_EQ(recent[2].summary, "'" + path + "' verso il server");
    EXPECT_TRUE(journal->Recent("https://other.example", 10).empty());
}

TEST_F(JournaledSession, AJobsLinesAreCountedWhicheverThreadRunsThem) {
    agent->agent->Services()->SetWorkerIdleMs(20);
    ASSERT_EQ(Ask(111, U16(0) + Str("utf8")), Text("{\"response\": true}"));
    // The journal's own state does not hold the thread.
    ASSERT_TRUE(testing_support::Eventually([this] { return agent->agent->LiveWorkers() == 0; }));
    Ask(1, U16(18) + LargeStr("Ufficio-3") + std::string(16, '\0') + LargeStr("fattura"));
    Ask(1, U16(2) + std::string(1, '\0'));
    // Lines with pauses longer than the idle time between them: the job's
    // lines run on the worker's thread, a new one, or the connection's.
    for (int line = 0; line < 4; ++line) {
        Ask(1, U16(4) + U16(1) + U16(1) + Str(kLineMarker));
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    Ask(1, U16(3) + U16(1) + std::string(1, '\0'));
    const std::string o = std::string(kOrigin) + "\t";
    EXPECT_EQ(JournalLines(), (std::vector<std::string>{
                                  o + "session\tOPEN\tserver non identificato",
                                  o + "printing\tCLOSE\tstampante 'Ufficio-3', 4 righe",
                              }));
}

}  // namespace
}  // namespace protocol_tests
