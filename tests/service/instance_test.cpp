// The instance file read and written in one process.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <future>

#include "instance_fixture.h"
#include "pong_server.h"
#include "service/session.h"
#include "support/files.h"

namespace {

using InstanceFileTest = InstanceFolderTest;

std::map<unsigned short, INSTANCE> Load() {
    std::map<unsigned short, INSTANCE> instances;
    EXPECT_EQ(wtcLoadInstances(instances), InstanceLoad::Loaded);
    return instances;
}

}  // namespace

TEST_F(InstanceFileTest, LoadKeepsWholeRecordsAndTheLastOfEachPort) {
    struct Case {
        const char* what;
        std::string bytes;
        std::map<uint16_t, uint32_t> expected;  // TLS port -> pid
    };
    const Case cases[] = {
        {"empty file", "", {}},
        {"tail shorter than a record",
         Bytes(Record(11, 9000)) + Bytes(Record(12, 8000)) + std::string(10, '\x7f'),
         {{8000, 12}, {9000, 11}}},
        {"only a partial record", std::string(23, '\1'), {}},
        {"same port twice: the later wins",
         Bytes(Record(21, 8500)) + Bytes(Record(22, 8400)) + Bytes(Record(23, 8500)),
         {{8400, 22}, {8500, 23}}},
    };
    for (const Case& c : cases) {
        WriteBytes(c.bytes);
        std::map<uint16_t, uint32_t> loaded;
        for (const auto& [port, record] : Load()) {
            EXPECT_EQ(port, record.sslport) << c.what;
            loaded[port] = record.pid;
        }
        EXPECT_EQ(loaded, c.expected) << c.what;
    }
}

TEST_F(InstanceFileTest, LoadCreatesFolderAndFile) {
    const std::string nested = folder_ + "/Quorix";
    wtcSetInstanceFolder(nested);
    EXPECT_TRUE(Load().empty());
    std::error_code error;
    EXPECT_EQ(std::filesystem::file_size(nested + "/" + kInstanceFileName, error), 0u);
    EXPECT_FALSE(error) << error.message();
}

// Saving keeps this agent's own record unasked, keeps agents that answer the
// ping and drops the others, writing one record per port in port order.
TEST_F(InstanceFileTest, SaveDropsAgentsThatDoNotAnswer) {
    PongServer alive;
    PongServer silentAnswer("");  // an empty answer still counts as alive
    const unsigned short dead = ClosedPort();
    g_sslport = ClosedPort();  // this agent: never pinged

    WriteBytes(Bytes(Record(1, alive.Port())) + Bytes(Record(2, dead)) +
               Bytes(Record(3, g_sslport)) + Bytes(Record(4, silentAnswer.Port())) +
               Bytes(Record(5, alive.Port())));
    std::map<unsigned short, INSTANCE> instances = Load();
    ASSERT_EQ(instances.size(), 4u);
    EXPECT_TRUE(wtcSaveInstances(instances));

    EXPECT_EQ(instances.count(dead), 0u) << "the map loses the dropped record too";
    const std::vector<INSTANCE> records = ReadRecords();
    std::vector<std::pair<uint16_t, uint32_t>> written;
    for (const INSTANCE& record : records) {
        written.emplace_back(record.sslport, record.pid);
    }
    std::vector<std::pair<uint16_t, uint32_t>> expected = {
        {alive.Port(), 5}, {g_sslport, 3}, {silentAnswer.Port(), 4}};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(written, expected);
}

TEST_F(InstanceFileTest, RegisterReplacesAndUnregisterRemovesOwnRecord) {
    PongServer other;
    g_sslport = ClosedPort();
    g_port = ClosedPort();
    WriteBytes(Bytes(Record(99, g_sslport)) + Bytes(Record(5, other.Port())));

    EXPECT_TRUE(wtcRegisterInstance());
    auto instances = Load();
    ASSERT_EQ(instances.size(), 2u);
    const INSTANCE& own = instances.at(g_sslport);
    EXPECT_EQ(own.pid, static_cast<uint32_t>(wtcOwnPid()));
    EXPECT_EQ(own.sid, getSidFromPid(static_cast<unsigned>(wtcOwnPid())));
    EXPECT_EQ(own.port, g_port);
    EXPECT_EQ(std::string(own.version, 8), kInstanceVersion);

    EXPECT_TRUE(wtcUnRegisterInstance());
    instances = Load();
    ASSERT_EQ(instances.size(), 1u);
    EXPECT_EQ(instances.begin()->first, other.Port());

    // Nothing to remove: the file is left as it is (even a torn tail).
    WriteBytes(Bytes(Record(5, other.Port())) + "xy");
    EXPECT_TRUE(wtcUnRegisterInstance());
    EXPECT_EQ(ReadBytes().size(), sizeof(INSTANCE) + 2);
}

// Registration and removal run on a worker thread while connection threads
// load the file for discovery: every call succeeds, and every load sees the
// other agent and at most this agent's own whole record.
TEST_F(InstanceFileTest, RegistrationOffTheMainThreadAlongsideDiscovery) {
    constexpr std::chrono::seconds kPatientWait{60};  // contention, not a held lock
    PongServer other;
    g_sslport = ClosedPort();
    g_port = ClosedPort();
    WriteBytes(Bytes(Record(5, other.Port())));
    const unsigned short own = g_sslport;
    const auto pid = static_cast<uint32_t>(wtcOwnPid());

    auto worker = std::async(std::launch::async, [&] {
        int failures = 0;
        for (int i = 0; i < 10; ++i) {
            failures += wtcRegisterInstance(kPatientWait) ? 0 : 1;
            failures += wtcUnRegisterInstance(kPatientWait) ? 0 : 1;
        }
        return failures;
    });
    auto discover = [&] {
        int bad = 0;
        for (int i = 0; i < 50; ++i) {
            std::map<unsigned short, INSTANCE> instances;
            const bool loaded = wtcLoadInstances(instances, kPatientWait) == InstanceLoad::Loaded;
            const auto found = instances.find(own);
            const bool ownWhole = found == instances.end() || found->second.pid == pid;
            bad += loaded && instances.count(other.Port()) == 1 && ownWhole ? 0 : 1;
        }
        return bad;
    };
    auto first = std::async(std::launch::async, discover);
    auto second = std::async(std::launch::async, discover);
    EXPECT_EQ(worker.get(), 0);
    EXPECT_EQ(first.get(), 0);
    EXPECT_EQ(second.get(), 0);
    EXPECT_EQ(ReadBytes(), Bytes(Record(5, other.Port())));
}
