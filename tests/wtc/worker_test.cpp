// Workers and dispatch through real WebSocket frames: answer framing for both
// protocol versions, ordering, parallel workers, "EXIT", closing mid-command.
#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "support/agent_harness.h"
#include "support/wait.h"
#include "wtc/dispatch.h"
#include "wtc/worker.h"

namespace wtc_tests {
namespace {

using testing_support::Frame;
using testing_support::TestClient;

constexpr unsigned short kEchoFamily = 200;    // answers the rest of the frame
constexpr unsigned short kGateFamily = 201;    // waits for the gate, answers "done"
constexpr unsigned short kStateFamily = 202;   // 1: set code page 65001; 2: answer it
constexpr unsigned short kSilentFamily = 203;  // answers nothing

const char* Answer(const std::string& text, unsigned int* length) {
    char* block = static_cast<char*>(malloc(text.size() + 1));
    memcpy(block, text.c_str(), text.size() + 1);
    *length = static_cast<unsigned int>(text.size() + 1);  // with the terminator
    return block;
}

const char* EchoFamily(Worker*, util::BufferReader& reader, unsigned int* length) {
    std::string rest;
    unsigned char byte = 0;
    while (reader.GetInteger(&byte)) {
        rest += static_cast<char>(byte);
    }
    return Answer(rest, length);
}

// A command that runs until the test opens the gate.
struct Gate {
    std::mutex mutex;
    std::condition_variable changed;
    int waiting = 0;
    bool open = false;
} gGate;

const char* GateFamily(Worker*, util::BufferReader&, unsigned int* length) {
    std::unique_lock<std::mutex> lock(gGate.mutex);
    ++gGate.waiting;
    gGate.changed.notify_all();
    gGate.changed.wait(lock, [] { return gGate.open; });
    return Answer("done", length);
}

const char* StateFamily(Worker* worker, util::BufferReader& reader, unsigned int* length) {
    unsigned short command = 0;
    reader.GetInteger(&command);
    if (command == 1) {
        worker->SetCodePage(65001);
    }
    return Answer(std::to_string(worker->GetCodePage()), length);
}

const char* SilentFamily(Worker*, util::BufferReader&, unsigned int*) {
    return nullptr;
}

std::string Bytes(std::initializer_list<int> values) {
    std::string bytes;
    for (int v : values) {
        bytes += static_cast<char>(v);
    }
    return bytes;
}

class WorkerTest : public ::testing::TestWithParam<bool> {
  protected:
    void SetUp() override {
        wtc::FamilyTable& families = agent.agent->Families();
        families.Set(kEchoFamily, EchoFamily);
        families.Set(kGateFamily, GateFamily);
        families.Set(kStateFamily, StateFamily);
        families.Set(kSilentFamily, SilentFamily);
        std::lock_guard<std::mutex> guard(gGate.mutex);
        gGate.waiting = 0;
        gGate.open = false;
        ASSERT_TRUE(agent.started);
    }
    void TearDown() override {
        OpenGate();
        // Workers are detached: wait until every one has ended.
        EXPECT_TRUE(
            testing_support::Eventually([this] { return agent.agent->LiveWorkers() == 0; }));
    }
    void OpenGate() {
        std::lock_guard<std::mutex> guard(gGate.mutex);
        gGate.open = true;
        gGate.changed.notify_all();
    }
    bool WaitGateReached(int count) {
        std::unique_lock<std::mutex> lock(gGate.mutex);
        return gGate.changed.wait_for(lock, testing_support::kWaitLimit,
                                      [&] { return gGate.waiting >= count; });
    }
    // A command frame: [worker id,] request id, family, rest.
    static std::string Command(int requestId, int family, const std::string& rest = "",
                               int workerId = -1) {
        std::string frame;
        if (workerId >= 0) {
            frame += Bytes({workerId >> 8, workerId & 0xFF});
        }
        frame += Bytes({requestId >> 8, requestId & 0xFF, family >> 8, family & 0xFF});
        return frame + rest;
    }
    static std::string NextAnswer(TestClient& client) {
        Frame frame;
        if (!client.ReadFrame(frame)) {
            return "<no frame>";
        }
        return frame.opcode == http::Message::Binary ? frame.payload : "<not binary>";
    }

    testing_support::AgentHarness agent;
};

TEST_P(WorkerTest, AnswersAreFramedByteForByteInBothProtocolVersions) {
    TestClient v0;
    ASSERT_TRUE(agent.OpenSession(v0, GetParam(), 0));
    ASSERT_TRUE(v0.SendFrame(http::Message::Binary, Command(7, kEchoFamily, "hi")));
    EXPECT_EQ(NextAnswer(v0), Bytes({0x00, 0x07, 0, 0, 0, 3}) + std::string("hi\0", 3));

    TestClient v1;
    ASSERT_TRUE(agent.OpenSession(v1, GetParam(), 1));
    ASSERT_TRUE(v1.SendFrame(http::Message::Binary, Command(7, kEchoFamily, "hi", 3)));
    EXPECT_EQ(NextAnswer(v1), Bytes({0x00, 0x03, 0x00, 0x07, 0, 0, 0, 3}) + std::string("hi\0", 3));
}

TEST_P(WorkerTest, FramesWithoutAnAnswerAreSkippedSilently) {
    TestClient client;
    ASSERT_TRUE(agent.OpenSession(client, GetParam(), 0));
    const std::string unanswered[] = {
        Command(1, 7),              // a family this build does not route
        Command(2, 999, "x"),       // an unknown family
        Command(3, kSilentFamily),  // a handler that answers nothing
        Bytes({0x00, 0x04, 0x00}),  // too short for the header
        Bytes({0x00}),
    };
    for (const std::string& frame : unanswered) {
        ASSERT_TRUE(client.SendFrame(http::Message::Binary, frame));
    }
    ASSERT_TRUE(client.SendFrame(http::Message::Binary, Command(9, kEchoFamily, "z")));
    EXPECT_EQ(NextAnswer(client), Bytes({0x00, 0x09, 0, 0, 0, 2}) + std::string("z\0", 2));
}

TEST_P(WorkerTest, OneWorkerAnswersStrictlyInOrder) {
    TestClient client;
    ASSERT_TRUE(agent.OpenSession(client, GetParam(), 0));
    std::string burst;
    for (int i = 0; i < 200; ++i) {
        burst += TestClient::EncodeFrame(http::Message::Binary,
                                         Command(i, kEchoFamily, std::to_string(i)));
    }
    ASSERT_TRUE(client.SendRaw(burst));
    for (int i = 0; i < 200; ++i) {
        const std::string answer = NextAnswer(client);
        ASSERT_GE(answer.size(), 6u);
        EXPECT_EQ(
            (static_cast<unsigned char>(answer[0]) << 8) | static_cast<unsigned char>(answer[1]),
            i);
        EXPECT_EQ(std::string(answer.c_str() + 6), std::to_string(i));
    }
}

TEST_P(WorkerTest, AnswersHeldBehindQuickFramesLeaveBeforeAnythingSlowOrIdle) {
    // Echo command 1 and the silent family are quick; the gate is not.
    agent.agent->Families().MarkQuick(kEchoFamily, 1);
    agent.agent->Families().MarkQuick(kSilentFamily, 1);
    TestClient client;
    ASSERT_TRUE(agent.OpenSession(client, GetParam(), 0));
    const auto burst = [](int first, int count, const std::string& tail) {
        std::string bytes;
        for (int i = first; i < first + count; ++i) {
            bytes += TestClient::EncodeFrame(
                http::Message::Binary, Command(i, kEchoFamily, Bytes({0, 1}) + std::to_string(i)));
        }
        return bytes + tail;
    };
    const auto expectEchoes = [&](int first, int count) {
        for (int i = first; i < first + count; ++i) {
            EXPECT_EQ(NextAnswer(client), Bytes({i >> 8, i & 0xFF, 0, 0, 0}) +
                                              static_cast<char>(std::to_string(i).size() + 3) +
                                              Bytes({0, 1}) + std::to_string(i) +
                                              std::string(1, 0));
        }
    };
    // Quick frames, then one that waits: every earlier answer arrives while it waits.
    ASSERT_TRUE(client.SendRaw(
        burst(0, 300, TestClient::EncodeFrame(http::Message::Binary, Command(300, kGateFamily)))));
    ASSERT_TRUE(WaitGateReached(1));
    expectEchoes(0, 300);
    OpenGate();
    EXPECT_EQ(NextAnswer(client), Bytes({0x01, 0x2C, 0, 0, 0, 5}) + std::string("done\0", 5));
    // Quick frames ending with one that answers nothing: the held answers
    // leave once the queue is empty.
    ASSERT_TRUE(
        client.SendRaw(burst(400, 300,
                             TestClient::EncodeFrame(http::Message::Binary,
                                                     Command(700, kSilentFamily, Bytes({0, 1}))))));
    expectEchoes(400, 300);
}

TEST_P(WorkerTest, DifferentWorkerIdentifiersRunInParallel) {
    TestClient client;
    ASSERT_TRUE(agent.OpenSession(client, GetParam(), 1));
    // Worker 1 is stuck in a command; worker 2 still answers meanwhile.
    ASSERT_TRUE(client.SendFrame(http::Message::Binary, Command(1, kGateFamily, "", 1)));
    ASSERT_TRUE(WaitGateReached(1));
    ASSERT_TRUE(client.SendFrame(http::Message::Binary, Command(2, kEchoFamily, "free", 2)));
    EXPECT_EQ(NextAnswer(client),
              Bytes({0x00, 0x02, 0x00, 0x02, 0, 0, 0, 5}) + std::string("free\0", 5));
    OpenGate();
    EXPECT_EQ(NextAnswer(client),
              Bytes({0x00, 0x01, 0x00, 0x01, 0, 0, 0, 5}) + std::string("done\0", 5));
}

TEST_P(WorkerTest, ExitEndsTheWorkerAndTheNextFrameStartsAFreshOne) {
    TestClient client;
    ASSERT_TRUE(agent.OpenSession(client, GetParam(), 0));
    ASSERT_TRUE(client.SendFrame(http::Message::Binary, Command(1, kStateFamily, Bytes({0, 1}))));
    EXPECT_EQ(std::string(NextAnswer(client).c_str() + 6), "65001");
    // The state lasts as long as the worker...
    ASSERT_TRUE(client.SendFrame(http::Message::Binary, Command(2, kStateFamily, Bytes({0, 2}))));
    EXPECT_EQ(std::string(NextAnswer(client).c_str() + 6), "65001");
    // ...and "EXIT" ends it: frames sent right after it reach a new worker.
    ASSERT_TRUE(client.SendRaw(
        TestClient::EncodeFrame(http::Message::Binary, "EXIT") +
        TestClient::EncodeFrame(http::Message::Binary, Command(3, kStateFamily, Bytes({0, 2})))));
    EXPECT_EQ(std::string(NextAnswer(client).c_str() + 6), "0");
}

TEST_P(WorkerTest, ClosingDuringACommandLetsItFinishWithoutAnswering) {
    TestClient client;
    ASSERT_TRUE(agent.OpenSession(client, GetParam(), 1));
    ASSERT_TRUE(client.SendFrame(http::Message::Binary, Command(1, kGateFamily, "", 5)));
    ASSERT_TRUE(client.SendFrame(http::Message::Binary, Command(2, kEchoFamily, "queued", 5)));
    ASSERT_TRUE(WaitGateReached(1));
    EXPECT_EQ(agent.agent->LiveWorkers(), 1);
    // The agent closes the connection (and its workers) while the command
    // runs; Stop returns once the connection is gone.
    agent.agent->StopListening();
    OpenGate();
    EXPECT_TRUE(testing_support::Eventually([this] { return agent.agent->LiveWorkers() == 0; }));
    // Neither the finished command nor the queued frame was answered.
    std::string rest;
    EXPECT_TRUE(client.ReadUntilClosed(rest));
    EXPECT_EQ(rest, "");
}

TEST(WorkerCap, FramesForOneWorkerTooManyAreAnsweredAsAFailure) {
    testing_support::AgentOptions options;
    options.maxWorkersPerSession = 2;
    testing_support::AgentHarness capped(options);
    ASSERT_TRUE(capped.started);
    capped.agent->Families().Set(kEchoFamily, EchoFamily);
    TestClient client;
    ASSERT_TRUE(capped.OpenSession(client, false, 1));
    const std::string failure("{\"response\": false}", 20);  // with its zero
    struct Step {
        const char* what;
        unsigned short worker;
        std::string expected;  // the answer block after the header
    } steps[] = {
        {"first worker", 1, std::string("a", 2)},
        {"second worker", 2, std::string("a", 2)},
        {"a third is refused", 3, failure},
        {"existing workers still serve", 1, std::string("a", 2)},
    };
    for (const Step& step : steps) {
        ASSERT_TRUE(client.SendFrame(http::Message::Binary,
                                     Bytes({0, step.worker, 0, 7, 0, kEchoFamily}) + "a"));
        Frame frame;
        ASSERT_TRUE(client.ReadFrame(frame)) << step.what;
        const std::string header = Bytes({0, step.worker, 0, 7});
        EXPECT_EQ(frame.payload.substr(0, 4), header) << step.what;
        EXPECT_EQ(frame.payload.substr(8), step.expected) << step.what;
    }
    EXPECT_EQ(capped.agent->LiveWorkers(), 2);
}

INSTANTIATE_TEST_SUITE_P(PlainAndTls, WorkerTest, ::testing::Values(false, true),
                         [](const auto& param) { return param.param ? "Tls" : "Plain"; });

}  // namespace
}  // namespace wtc_tests
