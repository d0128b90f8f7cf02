// A page's WebSocket on a real server, with a worker (identifier 7) bound to
// its connection: what the client's progress frames travel on. The worker's
// thread is never started; the client only needs its identifier and Send.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "http/server_harness.h"
#include "wtc/agent.h"
#include "wtc/worker.h"

namespace client_tests {

inline constexpr unsigned short kWorkerId = 7;

// One decoded progress frame.
struct Progress {
    size_t length = 0;
    unsigned int id = 0, marker = 0, kind = 0;
    unsigned int current = 0, total = 0;
};

class PageSession {
  public:
    PageSession() {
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
    ~PageSession() { harness.server.Stop(); }

    // Starts the server, opens the page's WebSocket and waits for the worker.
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

    static Progress Decode(const std::string& payload) {
        auto byte = [&](size_t i) { return static_cast<unsigned int>(uint8_t(payload[i])); };
        auto u16 = [&](size_t i) { return byte(i) << 8 | byte(i + 1); };
        auto u32 = [&](size_t i) { return u16(i) << 16 | u16(i + 2); };
        Progress p;
        p.length = payload.size();
        if (p.length >= 6) {
            p.id = u16(0);
            p.marker = u16(2);
            p.kind = u16(4);
        }
        if (p.length >= 10) {
            p.current = u32(6);
        }
        if (p.length >= 14) {
            p.total = u32(10);
        }
        return p;
    }

    // Checks that frames are one transfer's report: a start frame with
    // startTotal, at least one progress frame with counts that grow to
    // finalCount and totals from totalOf(current), then an end frame.
    template <typename TotalOf>
    static void ExpectReport(const std::vector<std::string>& frames, unsigned int startTotal,
                             unsigned int finalCount, TotalOf totalOf) {
        ASSERT_GE(frames.size(), 3u);
        const Progress start = Decode(frames.front());
        EXPECT_EQ(start.length, 10u);
        EXPECT_EQ(start.id, kWorkerId);
        EXPECT_EQ(start.marker, 0xFFFFu);
        EXPECT_EQ(start.kind, 1u);
        EXPECT_EQ(start.current, startTotal);
        unsigned int previous = 0;
        for (size_t i = 1; i + 1 < frames.size(); ++i) {
            const Progress step = Decode(frames[i]);
            ASSERT_EQ(step.length, 14u) << "frame " << i;
            EXPECT_EQ(step.id, kWorkerId);
            EXPECT_EQ(step.marker, 0xFFFFu);
            EXPECT_EQ(step.kind, 2u) << "frame " << i;
            EXPECT_GT(step.current, previous) << "frame " << i;
            EXPECT_EQ(step.total, totalOf(step.current)) << "frame " << i;
            previous = step.current;
        }
        EXPECT_EQ(previous, finalCount);
        const Progress end = Decode(frames.back());
        EXPECT_EQ(end.length, 6u);
        EXPECT_EQ(end.id, kWorkerId);
        EXPECT_EQ(end.marker, 0xFFFFu);
        EXPECT_EQ(end.kind, 3u);
    }

    http_tests::ServerHarness harness{false};
    testing_support::TestClient page;
    std::shared_ptr<Worker> worker;
};

}  // namespace client_tests
