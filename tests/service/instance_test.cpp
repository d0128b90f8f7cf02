// The instance file read and written in one process.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "instance_fixture.h"
#include "pong_server.h"
#include "service/session.h"
#include "support/files.h"

namespace {

using InstanceFileTest = InstanceFolderTest;

std::map<unsigned short, INSTANCE> Load() {
    std::map<unsigned short, INSTANCE> instances;
    wtcLoadInstances(instances);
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
    const std::string nested = m_folder + "/Quorix";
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
    wtcSaveInstances(instances);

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

    wtcRegisterInstance();
    auto instances = Load();
    ASSERT_EQ(instances.size(), 2u);
    const INSTANCE& own = instances.at(g_sslport);
    EXPECT_EQ(own.pid, static_cast<uint32_t>(::getpid()));
    EXPECT_EQ(own.sid, getSidFromPid(static_cast<unsigned>(::getpid())));
    EXPECT_EQ(own.port, g_port);
    EXPECT_EQ(std::string(own.version, 8), kInstanceVersion);

    wtcUnRegisterInstance();
    instances = Load();
    ASSERT_EQ(instances.size(), 1u);
    EXPECT_EQ(instances.begin()->first, other.Port());

    // Nothing to remove: the file is left as it is (even a torn tail).
    WriteBytes(Bytes(Record(5, other.Port())) + "xy");
    wtcUnRegisterInstance();
    EXPECT_EQ(ReadBytes().size(), sizeof(INSTANCE) + 2);
}

// A file that cannot be read must not be replaced by this agent's record
// alone, and a link planted in the shared folder is never followed.
TEST_F(InstanceFileTest, UnusableFileIsLeftAlone) {
    g_sslport = ClosedPort();
    const std::string target = m_folder + "/elsewhere";
    std::ofstream(target) << "precious";
    ASSERT_EQ(::symlink(target.c_str(), FilePath().c_str()), 0);
    wtcRegisterInstance();
    EXPECT_TRUE(Load().empty());
    EXPECT_EQ(testing_support::ReadWholeFile(target), "precious");

    std::filesystem::remove(FilePath());
    std::filesystem::create_directory(FilePath());
    wtcRegisterInstance();
    EXPECT_TRUE(std::filesystem::is_directory(FilePath()));
}
