// The body of the child agents that the process tests start (see
// agent_process.h). Outside those tests it skips itself.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "agent_process.h"
#include "pong_server.h"
#include "service/instance.h"
#include "service/mutex.h"
#include "service/ports.h"
#include "service/session.h"

namespace {

// The loop agents take the lock in turn many times over; a wait far longer
// than any turn keeps a slow (sanitised) run from giving up.
constexpr std::chrono::seconds kPatientWait{60};

std::string Env(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

// Another process of the machine that locks the instance lock file with
// flock directly, as any user can: "lock" tries once without waiting and
// answers "H" (held) or "busy", "unlock" releases and answers "U".
void HoldLockOnCommand() {
    const std::string path = wtcGetInstanceFolder() + "/" + kInstanceLockName + ".lock";
    const int fd = ::open(path.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0666);
    ASSERT_GE(fd, 0);
    ChildReport("S");
    for (std::string command = ChildCommand(); !command.empty(); command = ChildCommand()) {
        if (command == "lock") {
            ChildReport(::flock(fd, LOCK_EX | LOCK_NB) == 0 ? "H" : "busy");
        } else if (command == "unlock") {
            ChildReport(::flock(fd, LOCK_UN) == 0 ? "U" : "unlock failed");
        }
    }
    ::close(fd);
}

// Checks the file under the lock and this agent's presence in it.
void CheckInstances(bool registered, unsigned short keptPort) {
    {
        Mutex lock(kInstanceLockName, kPatientWait);
        ASSERT_TRUE(lock.IsLocked());
        struct stat info {};
        ASSERT_EQ(::stat((wtcGetInstanceFolder() + "/" + kInstanceFileName).c_str(), &info), 0);
        ASSERT_EQ(info.st_size % 24, 0) << "a record was torn";
    }
    std::map<unsigned short, INSTANCE> instances;
    ASSERT_EQ(wtcLoadInstances(instances, kPatientWait), InstanceLoad::Loaded);
    for (const auto& [port, record] : instances) {
        ASSERT_EQ(port, record.sslport);
        ASSERT_EQ(std::string(record.version, 8), kInstanceVersion);
        ASSERT_EQ(record.zero, 0);
        ASSERT_NE(record.pid, 0u);
    }
    ASSERT_TRUE(keptPort == 0 || instances.count(keptPort) == 1) << "a live agent was lost";
    const auto own = instances.find(g_sslport);
    if (!registered) {
        ASSERT_EQ(own, instances.end()) << "own record still listed after removal";
        return;
    }
    ASSERT_NE(own, instances.end()) << "own record lost";
    EXPECT_EQ(own->second.pid, static_cast<uint32_t>(::getpid()));
    EXPECT_EQ(own->second.sid, getSidFromPid(static_cast<unsigned>(::getpid())));
    EXPECT_EQ(own->second.port, g_port);
}

}  // namespace

TEST(AgentChild, Run) {
    const std::string mode = Env("QUORIX_TEST_AGENT");
    if (mode.empty()) {
        GTEST_SKIP() << "runs only as a child of the instance process tests";
    }
    wtcSetInstanceFolder(Env("QUORIX_TEST_FOLDER"));
    if (mode == "hold") {
        HoldLockOnCommand();
        return;
    }
    PongServer tls;
    PongServer plain("pong", PongServer::Mode::Plain);
    g_sslport = tls.Port();
    g_port = plain.Port();

    if (mode == "agent") {
        // Registers, then waits: "u" removes the record, end of input leaves it.
        ChildReport(wtcRegisterInstance() ? "R " + std::to_string(g_sslport) : "not registered");
        if (ChildCommand() == "u") {
            ChildReport(wtcUnRegisterInstance() ? "U" : "not removed");
        }
        return;
    }

    ASSERT_EQ(mode, "loop");
    const int iterations = std::atoi(Env("QUORIX_TEST_ITERATIONS").c_str());
    const std::string holdAt = Env("QUORIX_TEST_HOLD_AT");
    const int hold = holdAt.empty() ? -1 : std::atoi(holdAt.c_str());
    const auto kept = static_cast<unsigned short>(std::atoi(Env("QUORIX_TEST_KEPT").c_str()));
    ChildReport("S");
    for (int i = 0; i < iterations; ++i) {
        ASSERT_TRUE(wtcRegisterInstance(kPatientWait)) << "at " << i;
        if (i == hold) {
            // Die holding the lock: the parent kills us after this line.
            Mutex lock(kInstanceLockName, kPatientWait);
            ChildReport(lock.IsLocked() ? "H" : "not locked");
            ChildCommand();
            return;
        }
        CheckInstances(true, kept);
        CheckInstances(true, kept);
        ASSERT_TRUE(wtcUnRegisterInstance(kPatientWait)) << "at " << i;
        CheckInstances(false, kept);
        if (::testing::Test::HasFailure()) {
            ChildReport("failed at " + std::to_string(i));
            return;
        }
    }
    ChildReport("D");
}
