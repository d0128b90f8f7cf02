// Which thread runs a session's commands, through real frames: a worker's
// thread ends when it has waited the idle time and holds no command state,
// and the next frame starts a new one; a quick command of an idle worker
// runs on the connection's thread; the order of the answers stays the order
// of the frames.
#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "protocol/answer_block.h"
#include "protocol/family_session.h"
#include "support/wait.h"
#include "wtc/worker.h"

namespace protocol_tests {
namespace {

constexpr int kInfo = 111;
const std::string kTrue = Text("{\"response\": true}");

// A family that leaves state in the worker, as an open file or print job does.
constexpr unsigned short kStateFamily = 211;
const char* KeepState(Worker* worker, util::BufferReader&, unsigned int* length) {
    worker->SetFamilyState(kStateFamily, std::make_unique<wtc::FamilyState>());
    return answer_block::Text("kept", length);
}

// A quick command, and one that waits until the test lets it go.
constexpr unsigned short kQuickFamily = 212;
constexpr unsigned short kSlowFamily = 213;
std::atomic<bool> slowMayEnd{false};
const char* Quick(Worker*, util::BufferReader&, unsigned int* length) {
    return answer_block::Text("quick", length);
}
const char* Slow(Worker*, util::BufferReader&, unsigned int* length) {
    while (!slowMayEnd.load()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return answer_block::Text("slow", length);
}

class WorkerThreads : public FamilySession {
  protected:
    void SetUp() override {
        FamilySession::SetUp();
        auto& families = agent.agent->Families();
        families.Set(kStateFamily, KeepState);
        families.Set(kQuickFamily, Quick);
        families.MarkQuick(kQuickFamily, 0);
        families.Set(kSlowFamily, Slow);
        slowMayEnd = false;
    }
    void TearDown() override {
        slowMayEnd = true;
        FamilySession::TearDown();
    }
    bool ThreadsEnd() {
        return testing_support::Eventually([this] { return agent.agent->LiveWorkers() == 0; });
    }
    std::string Frame(int requestId, int family, const std::string& rest = "") {
        return testing_support::TestClient::EncodeFrame(
            http::Message::Binary, (GetParam() == 1 ? U16(kWorkerId) : "") +
                                       U16(static_cast<unsigned int>(requestId)) +
                                       U16(static_cast<unsigned int>(family)) + rest);
    }
};

TEST_P(WorkerThreads, AnIdleWorkerEndsItsThreadAndTheNextFrameFindsItsStateUnchanged) {
    agent.agent->Services()->SetWorkerIdleMs(20);
    ASSERT_EQ(Ask(1, kInfo, U16(0) + Str("utf8")), kTrue);
    ASSERT_EQ(Ask(2, kInfo, U16(1) + U32(3) + Str("https://a.example/x.zip")), kTrue);
    ASSERT_TRUE(ThreadsEnd());
    // The same worker answers on a new thread: its code page is still UTF-8.
    EXPECT_EQ(Probe(3), "cp=65001;v=3;a=https://a.example/x.zip");
    // Frames sent while the thread ends or starts again are all answered, in
    // order.
    for (int round = 0; round < 20; ++round) {
        ASSERT_TRUE(ThreadsEnd());
        const int first = 100 + round * 3;
        ASSERT_TRUE(client.SendRaw(Frame(first, kProbeFamily) + Frame(first + 1, kProbeFamily) +
                                   Frame(first + 2, kProbeFamily)));
        for (int id = first; id < first + 3; ++id) {
            ASSERT_EQ(Answer(id), Text("cp=65001;v=3;a=https://a.example/x.zip"));
        }
    }
    // CLOSE reaches a worker without a thread, and the session goes on.
    ASSERT_TRUE(ThreadsEnd());
    EXPECT_EQ(Ask(200, kInfo, U16(2)), kTrue);
    EXPECT_EQ(Probe(201), "cp=0;v=3;a=https://a.example/x.zip");
}

TEST_P(WorkerThreads, AWorkerHoldingCommandStateKeepsItsThread) {
    agent.agent->Services()->SetWorkerIdleMs(20);
    ASSERT_EQ(Ask(1, kStateFamily, ""), Text("kept"));
    // Ten times the idle time later the thread is still there.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(agent.agent->LiveWorkers(), 1);
    // And a quick command goes to that thread: it does not end either.
    EXPECT_EQ(Ask(2, kQuickFamily, U16(0)), Text("quick"));
    EXPECT_EQ(agent.agent->LiveWorkers(), 1);
    // TearDown checks that closing the session still ends it.
}

TEST_P(WorkerThreads, QuickCommandsOfAnIdleWorkerRunWithoutItsThread) {
    // Long enough that a thread started for a frame is still there when its
    // answer has been read.
    agent.agent->Services()->SetWorkerIdleMs(1000);
    ASSERT_EQ(Probe(1), "cp=0;v=0;a=");
    ASSERT_TRUE(ThreadsEnd());
    for (int id = 2; id < 12; ++id) {
        ASSERT_EQ(Ask(id, kQuickFamily, U16(0)), Text("quick"));
        ASSERT_EQ(agent.agent->LiveWorkers(), 0) << "request " << id;
    }
    // What a quick command changes is the worker's own: the probe, on a new
    // thread, reads it.
    ASSERT_EQ(Ask(12, kInfo, U16(0) + Str("utf8")), kTrue);
    ASSERT_EQ(agent.agent->LiveWorkers(), 0);
    EXPECT_EQ(Probe(13), "cp=65001;v=0;a=");
    EXPECT_EQ(agent.agent->LiveWorkers(), 1);
    // The command that is not quick took the thread; the quick one after it
    // is answered whichever thread runs it.
    EXPECT_EQ(Ask(14, kQuickFamily, U16(0)), Text("quick"));
}

TEST_P(WorkerThreads, AQuickCommandBehindASlowOneIsAnsweredAfterIt) {
    ASSERT_EQ(Probe(1), "cp=0;v=0;a=");
    for (int round = 0; round < 3; ++round) {
        const int slow = 10 + round * 3;
        slowMayEnd = false;
        ASSERT_TRUE(client.SendRaw(Frame(slow, kSlowFamily) +
                                   Frame(slow + 1, kQuickFamily, U16(0)) +
                                   Frame(slow + 2, kQuickFamily, U16(0))));
        // Run ahead, the quick ones would have answered by now.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        slowMayEnd = true;
        EXPECT_EQ(Answer(slow), Text("slow"));
        EXPECT_EQ(Answer(slow + 1), Text("quick"));
        EXPECT_EQ(Answer(slow + 2), Text("quick"));
    }
}

INSTANTIATE_TEST_SUITE_P(Protocols, WorkerThreads, ::testing::Values(0, 1),
                         [](const auto& p) { return "protocol" + std::to_string(p.param); });

}  // namespace
}  // namespace protocol_tests
