// The instance file read and written in one process.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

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
    struct stat info {};
    ASSERT_EQ(::stat((nested + "/" + kInstanceFileName).c_str(), &info), 0);
    EXPECT_EQ(info.st_size, 0);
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
    EXPECT_EQ(own.pid, static_cast<uint32_t>(::getpid()));
    EXPECT_EQ(own.sid, getSidFromPid(static_cast<unsigned>(::getpid())));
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

// A file that cannot be read must not be replaced by this agent's record
// alone, and what other users plant in the shared folder is never followed
// (a link) and never waited on (a FIFO would block a plain open for good).
TEST_F(InstanceFileTest, UnusableFileIsLeftAlone) {
    g_sslport = ClosedPort();
    const std::string target = folder_ + "/elsewhere";
    std::ofstream(target) << "precious";
    struct Case {
        const char* what;
        std::function<void()> plant;
    };
    const Case cases[] = {
        {"link", [&] { ASSERT_EQ(::symlink(target.c_str(), FilePath().c_str()), 0); }},
        {"folder", [&] { ASSERT_TRUE(std::filesystem::create_directory(FilePath())); }},
        {"FIFO", [&] { ASSERT_EQ(::mkfifo(FilePath().c_str(), 0666), 0); }},
    };
    for (const Case& c : cases) {
        c.plant();
        const auto type = std::filesystem::symlink_status(FilePath()).type();
        EXPECT_FALSE(wtcRegisterInstance()) << c.what;
        EXPECT_FALSE(wtcUnRegisterInstance()) << c.what;
        std::map<unsigned short, INSTANCE> instances;
        EXPECT_EQ(wtcLoadInstances(instances), InstanceLoad::Unreadable) << c.what;
        EXPECT_TRUE(instances.empty()) << c.what;
        EXPECT_EQ(std::filesystem::symlink_status(FilePath()).type(), type) << c.what;
        std::filesystem::remove(FilePath());
    }
    std::ifstream in(target);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "precious");
}

// The same for the lock file: without the lock nothing is read or written.
TEST_F(InstanceFileTest, UnusableLockFileMeansNoLock) {
    g_sslport = ClosedPort();
    WriteBytes(Bytes(Record(5, 5000)));
    const std::string lockPath = folder_ + "/" + kInstanceLockName + ".lock";
    ASSERT_EQ(::mkfifo(lockPath.c_str(), 0666), 0);
    std::map<unsigned short, INSTANCE> instances;
    EXPECT_EQ(wtcLoadInstances(instances), InstanceLoad::LockUnavailable);
    EXPECT_TRUE(instances.empty());
    EXPECT_FALSE(wtcRegisterInstance());
    EXPECT_EQ(ReadBytes(), Bytes(Record(5, 5000)));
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
    const auto pid = static_cast<uint32_t>(::getpid());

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
