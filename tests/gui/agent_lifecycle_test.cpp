// The real program under an X server with a fresh HOME: it listens, registers
// itself, answers, greets WebSockets, and ends cleanly in every way it can be
// asked to, leaving its settings written, its certificate copy gone and its
// instance record removed.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <csignal>
#include <cstdio>
#include <sstream>

#include <filesystem>

#include "gui/agent_process.h"
#include "support/shell.h"
#include "support/test_client.h"
#include "support/wait.h"

namespace gui_tests {
namespace {

using testing_support::Frame;
using testing_support::TestClient;

class AgentLifecycleTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!HaveDisplay()) {
            GTEST_SKIP() << "no X display (scripts/test.sh starts Xvfb)";
        }
    }
    void ExpectServing() {
        for (bool tls : {false, true}) {
            TestClient client;
            ASSERT_TRUE(client.Connect(tls ? agent.boundTls : agent.boundPlain, tls));
            ASSERT_TRUE(client.SendRaw("GET /ping HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"));
            const std::string answer = client.ReadResponse();
            EXPECT_EQ(answer.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << answer;
            EXPECT_EQ(answer.substr(answer.size() - 4), "pong");
        }
        TestClient ws;
        ASSERT_TRUE(ws.Connect(agent.boundTls, true));
        ASSERT_NE(ws.Upgrade().find(" 101 "), std::string::npos);
        Frame greeting;
        ASSERT_TRUE(ws.ReadFrame(greeting));
        EXPECT_EQ(greeting.payload, "{\"version\": \"20180300\", \"platform\": \"LINUX\"}");
    }
    void ExpectCleanEnd(int status) {
        EXPECT_EQ(status, 0);
        EXPECT_EQ(agent.InstanceRecords(), "");
        EXPECT_TRUE(agent.TempFolderEmpty());
        const std::string settings = agent.SettingsFile();
        for (const char* key : {"LogLevel=", "wVvHW8c8=", "Huxj88hA=", "gkA3vL8d="}) {
            EXPECT_NE(settings.find(key), std::string::npos) << key << "\n" << settings;
        }
    }
    AgentProcess agent;
};

TEST_F(AgentLifecycleTest, StartsServesAndEndsOnAStopRequestFromASecondProcess) {
    ASSERT_TRUE(agent.Start());
    EXPECT_GE(agent.boundPlain, agent.plainPort);
    EXPECT_GE(agent.boundTls, agent.tlsPort);
    ExpectServing();
    // The certificate material is the user's own, with private modes.
    const std::string folder = agent.home.File(".local/share/Quorix");
    EXPECT_EQ(std::filesystem::status(folder).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_all);
    // The server's key reaches the servers from memory: no copy of it in the
    // temporary folder.
    EXPECT_TRUE(agent.TempFolderEmpty());
    const pid_t running = agent.pid;
    EXPECT_EQ(agent.Run({"--stop-all"}), 0);
    ExpectCleanEnd(agent.WaitForExit(running));
}

TEST_F(AgentLifecycleTest, NoKeyIsLeftOutsideTheDataFolderWhenKilled) {
    ASSERT_TRUE(agent.Start());
    ExpectServing();
    const pid_t running = agent.pid;
    ASSERT_EQ(kill(running, SIGKILL), 0);
    agent.WaitForExit(running);
    // Every file holding a private key lives in the user's data folder.
    const std::string keys =
        testing_support::RunShell("grep -rl 'PRIVATE KEY' '" + agent.home.Path() + "' '" +
                                  agent.temp.Path() + "' 2>/dev/null | sort");
    const std::string data = agent.home.File(".local/share/Quorix/");
    std::istringstream lines(keys);
    int found = 0;
    for (std::string line; std::getline(lines, line);) {
        EXPECT_EQ(line.rfind(data, 0), 0u) << "a key outside the data folder: " << line;
        ++found;
    }
    EXPECT_EQ(found, 2) << keys;  // the authority's key and the server's
    EXPECT_TRUE(agent.TempFolderEmpty());
}

TEST_F(AgentLifecycleTest, EndsCleanlyOnSigterm) {
    ASSERT_TRUE(agent.Start());
    ExpectServing();
    const pid_t running = agent.pid;
    ASSERT_EQ(kill(running, SIGTERM), 0);
    ExpectCleanEnd(agent.WaitForExit(running));
}

TEST_F(AgentLifecycleTest, StartUpCompletesWhileAnotherProcessHoldsTheInstanceLock) {
    const std::string lockFile = agent.instances.File("Quorix_Instances.lock");
    const std::string holding = agent.temp.File("holding");
    const pid_t holder = fork();
    ASSERT_GE(holder, 0);
    if (holder == 0) {
        setpgid(0, 0);
        execlp("flock", "flock", "-o", lockFile.c_str(), "sh", "-c",
               ("touch '" + holding + "'; exec sleep 60").c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    ASSERT_TRUE(testing_support::Eventually([&] { return access(holding.c_str(), F_OK) == 0; }));
    std::remove(holding.c_str());
    agent.pid = agent.Spawn({});
    ASSERT_GT(agent.pid, 0);
    // Serving on the configured ports although it could not register.
    agent.boundPlain = agent.plainPort;
    agent.boundTls = agent.tlsPort;
    // The plain server listens a moment before the TLS one: wait for both.
    for (bool tls : {false, true}) {
        ASSERT_TRUE(testing_support::Eventually([&] {
            TestClient client;
            return client.Connect(tls ? agent.boundTls : agent.boundPlain, tls);
        })) << (tls ? "TLS" : "plain");
    }
    ExpectServing();
    // And it still ends on request (its registration gave up meanwhile).
    const pid_t running = agent.pid;
    ASSERT_EQ(kill(running, SIGTERM), 0);
    EXPECT_EQ(agent.WaitForExit(running), 0);
    kill(-holder, SIGKILL);
    waitpid(holder, nullptr, 0);
}

TEST_F(AgentLifecycleTest, TheExitOptionEndsBeforeAnythingStarts) {
    EXPECT_EQ(agent.Run({"--exit"}), 0);
    EXPECT_EQ(agent.InstanceRecords(), "");
    EXPECT_TRUE(agent.TempFolderEmpty());
}

}  // namespace
}  // namespace gui_tests
