// What other users may plant in the shared instance folder (a link, a
// folder, a FIFO) is never followed, replaced or waited on. Linux only: the
// Windows folder is the system's, and its file a plain file or nothing.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>

#include "instance_fixture.h"
#include "pong_server.h"

namespace {

using InstanceFileTest = InstanceFolderTest;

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

}  // namespace
