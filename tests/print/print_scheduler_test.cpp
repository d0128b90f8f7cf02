// A long job written line by line, and a job whose scheduler has stopped by
// the time it is closed (on a scheduler of its own, started for the test).
#include <cstdio>
#include <cstdlib>

#include "print/cups_queue.h"
#include "protocol/families.h"
#include "protocol/family_session.h"
#include "support/log_capture.h"
#include "support/shell.h"
#include "support/temp_dir.h"

namespace print_tests {
namespace {

using protocol_tests::Bytes;
using protocol_tests::Str;
using protocol_tests::Text;
using protocol_tests::U16;
using protocol_tests::U32;

constexpr int kPrint = 1;
const std::string kTrue = Text("{\"response\": true}");
const std::string kFalse = Text("{\"response\": false}");

std::string SetPrinter(const std::string& name) {
    const auto large = [](const std::string& s) {
        return U32(static_cast<unsigned>(s.size() + 1)) + s + std::string(1, '\0');
    };
    return U16(18) + large(name) + std::string(16, '\0') + large("");
}

class LongJobTest : public protocol_tests::FamilySession {};

TEST_P(LongJobTest, HundredThousandLinesArriveCompleteAndInOrder) {
    CupsQueue queue;
    int request = 0;
    ASSERT_EQ(Ask(++request, kPrint, SetPrinter(queue.Name())), kTrue);
    ASSERT_EQ(Ask(++request, kPrint, U16(2) + Bytes({1})), Text("{\"response\": {\"fileId\": 1}}"));
    constexpr int kLines = 100000, kBatch = 1000;
    std::string expected;
    expected.reserve(kLines * 14);
    for (int first = 0; first < kLines; first += kBatch) {
        // A batch goes out before its answers are read: the frames queue up
        // behind one another as a page's would.
        for (int i = first; i < first + kBatch; ++i) {
            char line[16];
            std::snprintf(line, sizeof line, "riga %06d", i);
            Send(10000 + i % 1000, kPrint, U16(4) + U16(1) + U16(1) + Str(line));
            expected += std::string(line) + "\r\n";
        }
        for (int i = first; i < first + kBatch; ++i) {
            ASSERT_EQ(Answer(10000 + i % 1000), kTrue) << i;
        }
    }
    ASSERT_EQ(Ask(++request, kPrint, U16(3) + U16(1) + Bytes({0})), kTrue);
    const std::string received = queue.Received();
    EXPECT_EQ(received.size(), expected.size());
    EXPECT_TRUE(received == expected);
}

INSTANTIATE_TEST_SUITE_P(Protocols, LongJobTest, ::testing::Values(1));

// A scheduler of the test's own, so that stopping it troubles no other test.
// Worker threads read CUPS_SERVER when they first reach the print system.
class StoppedSchedulerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const char* previous = std::getenv("CUPS_SERVER");
        previous_ = previous != nullptr ? previous : "";
        script_ = std::string(QUORIX_SOURCE_DIR) + "/scripts/cups-test-server.sh";
        ASSERT_EQ(Admin(script_ + " start " + folder_.Path()), 0);
        setenv("CUPS_SERVER", (folder_.Path() + "/cups.sock").c_str(), 1);
    }
    void TearDown() override {
        Admin(script_ + " stop " + folder_.Path());
        setenv("CUPS_SERVER", previous_.c_str(), 1);
    }
    testing_support::TempDir folder_;
    std::string script_, previous_;
};

TEST_F(StoppedSchedulerTest, CloseAnswersFalse) {
    // The default destination of this scheduler takes the job.
    testing_support::AgentHarness agent;
    wtcRegisterFamilies(agent.agent->Families());
    testing_support::TestClient client;
    ASSERT_TRUE(agent.OpenSession(client, false, 0));
    const auto ask = [&](int id, const std::string& rest) {
        EXPECT_TRUE(client.SendFrame(http::Message::Binary,
                                     U16(static_cast<unsigned>(id)) + U16(kPrint) + rest));
        testing_support::Frame frame;
        return client.ReadFrame(frame) ? frame.payload.substr(6) : std::string("<no answer>");
    };
    ASSERT_EQ(ask(1, SetPrinter("quorix-default")), kTrue);
    ASSERT_EQ(ask(2, U16(2) + Bytes({1})), Text("{\"response\": {\"fileId\": 1}}"));
    ASSERT_EQ(ask(3, U16(4) + U16(1) + U16(1) + Str("mai stampata")), kTrue);
    ASSERT_EQ(Admin(script_ + " stop " + folder_.Path()), 0);
    testing_support::LogCapture log;
    EXPECT_EQ(ask(4, U16(3) + U16(1) + Bytes({0})), kFalse);
    EXPECT_TRUE(log.Contains("retCode: 0"));
    EXPECT_EQ(SpoolFilesOf("quorix-default"), 0);
    client.Close();
}

}  // namespace
}  // namespace print_tests
