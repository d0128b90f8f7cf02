// The client's progress reports as a page sees them: binary frames on the
// session's WebSocket, sent through the session's worker.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "http/server_harness.h"
#include "wtc/agent.h"
#include "wtc/progress_frames.h"
#include "wtc/worker.h"

namespace wtc_tests {
namespace {

constexpr unsigned short kWorkerId = 7;

// A page's WebSocket on a real server, with a worker bound to its connection.
// The worker's thread is never started: progress needs only its identifier
// and Send.
class ProgressPage {
  public:
    ProgressPage() {
        harness.context.onReady = [this](http::Connection* connection) {
            worker = std::make_shared<Worker>(connection, kWorkerId,
                                              std::make_shared<wtc::AgentServices>(nullptr));
            harness.ready.Add();
        };
        // As the agent does: a connection that ends first detaches its worker.
        harness.context.onClose = [this](http::Connection*) {
            if (worker != nullptr) {
                worker->Close();
            }
            harness.closed.Add();
        };
    }
    // Stopping the server joins the connection thread, which has closed the
    // worker by then: nothing touches the connection afterwards.
    ~ProgressPage() { harness.server.Stop(); }

    bool Open() {
        return harness.Start() && harness.Connect(page) &&
               page.Upgrade().rfind("HTTP/1.1 101", 0) == 0 && harness.ready.WaitFor(1);
    }

    // Every binary frame the page received up to now: a text marker sent
    // through the worker after them tells where they end. Raw payloads.
    std::vector<std::string> Drain() {
        std::vector<std::string> frames;
        if (!worker->Send(http::Message("MARK"))) {
            ADD_FAILURE() << "the worker lost its connection";
            return frames;
        }
        for (;;) {
            testing_support::Frame frame;
            if (!page.ReadFrame(frame)) {
                ADD_FAILURE() << "the marker never came";
                return frames;
            }
            if (frame.opcode == http::Message::Text && frame.payload == "MARK") {
                return frames;
            }
            frames.push_back(frame.payload);
        }
    }

    http_tests::ServerHarness harness{false};
    testing_support::TestClient page;
    std::shared_ptr<Worker> worker;
};

TEST(ProgressFramesTest, ReportsAreLaidOutByteForByte) {
    ProgressPage page;
    ASSERT_TRUE(page.Open());
    wtc::ProgressFrames frames(page.worker.get());
    http::client::ProgressObserver& observer = frames;
    observer.OnProgress(1, 0x01020304, 0);
    observer.OnProgress(2, 0x0A0B0C0D, 0x11121314);
    observer.OnProgress(2, 500, 0);  // unknown total: the count so far stands for it
    observer.OnProgress(3, 77, 88);
    wtc::SendProgressFrame(nullptr, 1, 1, 1);
    const std::vector<std::string> expected = {
        std::string("\x00\x07\xFF\xFF\x00\x01\x01\x02\x03\x04", 10),
        std::string("\x00\x07\xFF\xFF\x00\x02\x0A\x0B\x0C\x0D\x11\x12\x13\x14", 14),
        std::string("\x00\x07\xFF\xFF\x00\x02\x00\x00\x01\xF4\x00\x00\x01\xF4", 14),
        std::string("\x00\x07\xFF\xFF\x00\x03", 6),
    };
    EXPECT_EQ(page.Drain(), expected);
}

TEST(ProgressFramesTest, AWorkerWithoutConnectionDropsItsProgress) {
    ProgressPage page;
    ASSERT_TRUE(page.Open());
    page.worker->Close();
    wtc::ProgressFrames frames(page.worker.get());
    frames.OnProgress(1, 10, 0);
    frames.OnProgress(3, 0, 0);
    // The server echoes what the page sends: the echo is the first frame the
    // page gets, so no progress frame went out before it.
    ASSERT_TRUE(page.page.SendFrame(http::Message::Text, "eco"));
    testing_support::Frame frame;
    ASSERT_TRUE(page.page.ReadFrame(frame));
    EXPECT_EQ(frame.opcode, http::Message::Text);
    EXPECT_EQ(frame.payload, "eco");
}

TEST(ProgressFramesTest, AgentTransfersAnnounceTheAgentVersion) {
    wtc::ProgressFrames frames(nullptr);
    const http::client::Options options = wtc::TransferOptions(&frames);
    EXPECT_STREQ(options.userAgent, "Quorix 20180300");
    EXPECT_EQ(options.progress, &frames);
    EXPECT_EQ(wtc::TransferOptions(nullptr).progress, nullptr);
}

}  // namespace
}  // namespace wtc_tests
