// The instance lock held by somebody else: every operation gives up after its
// wait, and other agents are pinged only while the lock is free.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <thread>

#include "agent_process.h"
#include "instance_fixture.h"
#include "pong_server.h"

namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

// Long enough that only a lock held for good runs it out.
constexpr std::chrono::seconds kPatientWait{60};

class InstanceLockTest : public InstanceFolderTest {
  protected:
    void SetUp() override {
        InstanceFolderTest::SetUp();
        holder_ = std::make_unique<AgentProcess>(AgentProcess::Environment{
            {"QUORIX_TEST_AGENT", "hold"}, {"QUORIX_TEST_FOLDER", folder_}});
        ASSERT_EQ(holder_->ReadLine(), "S");
    }

    // Has the other process take the lock without waiting; its answer.
    std::string HolderLocks() {
        holder_->Send("lock");
        return holder_->ReadLine();
    }
    void HolderUnlocks() {
        holder_->Send("unlock");
        ASSERT_EQ(holder_->ReadLine(), "U");
    }

    std::unique_ptr<AgentProcess> holder_;
};

}  // namespace

// A lock that another process keeps: loading reports it apart from every
// other outcome, and nothing is read or written, each call after its wait.
TEST_F(InstanceLockTest, EveryOperationGivesUpWhileAnotherProcessHoldsTheLock) {
    PongServer other;
    g_sslport = ClosedPort();
    g_port = ClosedPort();
    const std::string before = Bytes(Record(5, other.Port())) + Bytes(Record(6, g_sslport));
    WriteBytes(before);
    ASSERT_EQ(HolderLocks(), "H");

    const milliseconds wait{300};
    struct Case {
        const char* what;
        std::function<bool()> call;  // true when the call reported the failure
    };
    const Case cases[] = {
        {"load",
         [&] {
             std::map<unsigned short, INSTANCE> instances;
             const InstanceLoad result = wtcLoadInstances(instances, wait);
             return result == InstanceLoad::LockUnavailable && instances.empty();
         }},
        {"register", [&] { return !wtcRegisterInstance(wait); }},
        {"unregister", [&] { return !wtcUnRegisterInstance(wait); }},
        {"save",
         [&] {
             const unsigned short closed = ClosedPort();
             std::map<unsigned short, INSTANCE> instances = {{closed, Record(7, closed)}};
             return !wtcSaveInstances(instances, wait);
         }},
    };
    for (const Case& c : cases) {
        const auto start = steady_clock::now();
        EXPECT_TRUE(c.call()) << c.what;
        // It tried for its whole wait, not only once.
        EXPECT_GE(steady_clock::now() - start, wait) << c.what;
        EXPECT_EQ(ReadBytes(), before) << c.what;
    }

    // Freed, the same calls go through with the usual wait.
    HolderUnlocks();
    EXPECT_TRUE(wtcRegisterInstance());
    std::map<unsigned short, INSTANCE> instances;
    EXPECT_EQ(wtcLoadInstances(instances), InstanceLoad::Loaded);
    EXPECT_EQ(instances.size(), 2u);
    EXPECT_EQ(instances[g_sslport].pid, static_cast<uint32_t>(::getpid()));
}

// A waiting caller gets the lock once the other process lets go of it.
TEST_F(InstanceLockTest, WaitingCallerGetsTheLockWhenReleased) {
    WriteBytes(Bytes(Record(5, 5000)));
    ASSERT_EQ(HolderLocks(), "H");
    std::map<unsigned short, INSTANCE> instances;
    auto loading =
        std::async(std::launch::async, [&] { return wtcLoadInstances(instances, kPatientWait); });
    HolderUnlocks();
    EXPECT_EQ(loading.get(), InstanceLoad::Loaded);
    EXPECT_EQ(instances.count(5000), 1u);
}

// While registration pings an agent that never answers, another process can
// take the lock and change the file; registration then merges with what it
// finds: records added or replaced meanwhile stay, one removed stays removed,
// and the silent agent, unchanged since it was pinged, is dropped.
TEST_F(InstanceLockTest, AgentsArePingedWithTheLockFree) {
    PongServer hung("pong", PongServer::Mode::Silent);
    PongServer alive;
    PongServer leaving;
    const unsigned short replaced = ClosedPort();
    const unsigned short arrived = ClosedPort();
    g_sslport = ClosedPort();
    g_port = ClosedPort();
    WriteBytes(Bytes(Record(1, hung.Port())) + Bytes(Record(2, alive.Port())) +
               Bytes(Record(3, leaving.Port())) + Bytes(Record(4, replaced)));

    std::promise<bool> registered;
    std::thread registering([&] { registered.set_value(wtcRegisterInstance(kPatientWait)); });
    ASSERT_TRUE(hung.WaitForConnection());
    const std::string answer = HolderLocks();
    EXPECT_EQ(answer, "H") << "the lock was held during the ping";
    if (answer == "H") {
        WriteBytes(Bytes(Record(1, hung.Port())) + Bytes(Record(2, alive.Port())) +
                   Bytes(Record(40, replaced)) + Bytes(Record(5, arrived)));
        HolderUnlocks();
    }
    registering.join();
    EXPECT_TRUE(registered.get_future().get());

    std::map<uint16_t, uint32_t> written;  // TLS port -> pid
    for (const INSTANCE& record : ReadRecords()) {
        written[record.sslport] = record.pid;
    }
    const std::map<uint16_t, uint32_t> expected = {{alive.Port(), 2},
                                                   {replaced, 40},
                                                   {arrived, 5},
                                                   {g_sslport, static_cast<uint32_t>(::getpid())}};
    EXPECT_EQ(written, expected);
}
