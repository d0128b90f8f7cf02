// Several real agent processes sharing one instance file.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <memory>

#include "agent_process.h"
#include "instance_fixture.h"
#include "pong_server.h"
#include "service/session.h"

namespace {

class InstanceProcessTest : public InstanceFolderTest {
  protected:
    std::unique_ptr<AgentProcess> StartAgent(const AgentProcess::Environment& extra = {}) {
        AgentProcess::Environment environment = {{"QUORIX_TEST_AGENT", "agent"},
                                                 {"QUORIX_TEST_FOLDER", folder_}};
        environment.insert(environment.end(), extra.begin(), extra.end());
        return std::make_unique<AgentProcess>(environment);
    }
};

bool ExitedCleanly(int status) {
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

// Two agents start, one stops normally, the other is killed: the file follows,
// in ascending port order, and the killed agent's record goes at the next save.
TEST_F(InstanceProcessTest, AgentsComeAndGo) {
    auto first = StartAgent();
    auto second = StartAgent();
    const std::string firstLine = first->ReadLine();
    const std::string secondLine = second->ReadLine();
    ASSERT_EQ(firstLine.substr(0, 2), "R ") << firstLine;
    ASSERT_EQ(secondLine.substr(0, 2), "R ") << secondLine;
    const auto firstPort = static_cast<unsigned short>(std::stoi(firstLine.substr(2)));
    const auto secondPort = static_cast<unsigned short>(std::stoi(secondLine.substr(2)));

    const std::vector<INSTANCE> records = ReadRecords();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_LT(records[0].sslport, records[1].sslport) << "records in ascending port order";
    for (const INSTANCE& record : records) {
        const bool isFirst = record.sslport == firstPort;
        EXPECT_TRUE(isFirst || record.sslport == secondPort);
        const pid_t pid = isFirst ? first->Pid() : second->Pid();
        EXPECT_EQ(record.pid, static_cast<uint32_t>(pid));
        EXPECT_EQ(record.sid, getSidFromPid(static_cast<unsigned>(pid)));
        EXPECT_NE(record.port, 0);
        EXPECT_NE(record.port, record.sslport);
        EXPECT_EQ(std::string(record.version, 8), "20180300");
        EXPECT_EQ(record.zero, 0);
        EXPECT_EQ(std::count(record.reserved, record.reserved + 3, 0), 3);
    }

    // The agent on the lower port exits normally.
    auto& lower = firstPort < secondPort ? first : second;
    auto& higher = firstPort < secondPort ? second : first;
    const unsigned short higherPort = std::max(firstPort, secondPort);
    lower->Send("u");
    EXPECT_EQ(lower->ReadLine(), "U");
    EXPECT_TRUE(ExitedCleanly(lower->Wait()));
    std::map<unsigned short, INSTANCE> instances;
    wtcLoadInstances(instances);
    ASSERT_EQ(instances.size(), 1u);
    EXPECT_EQ(instances.begin()->first, higherPort);

    // The other one is killed: its record stays until some agent saves.
    higher->Kill();
    higher->Wait();
    instances.clear();
    wtcLoadInstances(instances);
    EXPECT_EQ(instances.count(higherPort), 1u);

    PongServer own;
    g_sslport = own.Port();
    g_port = ClosedPort();
    wtcRegisterInstance();
    const std::vector<INSTANCE> after = ReadRecords();
    ASSERT_EQ(after.size(), 1u);
    EXPECT_EQ(after[0].sslport, own.Port());
    EXPECT_EQ(after[0].pid, static_cast<uint32_t>(::getpid()));

    wtcUnRegisterInstance();
    EXPECT_EQ(ReadBytes().size(), 0u);
}

// Four agents register and unregister in a loop while this one stays
// registered; one of them is killed while it holds the instance lock. No
// record may be lost or torn, and the others must carry on.
TEST_F(InstanceProcessTest, ConcurrentAgentsSurviveAHolderKilledWithTheLock) {
    PongServer own;
    g_sslport = own.Port();
    g_port = ClosedPort();
    wtcRegisterInstance();

    constexpr int kIterations = 25;
    std::vector<std::unique_ptr<AgentProcess>> agents;
    for (int i = 0; i < 4; ++i) {
        AgentProcess::Environment environment = {
            {"QUORIX_TEST_AGENT", "loop"},
            {"QUORIX_TEST_FOLDER", folder_},
            {"QUORIX_TEST_ITERATIONS", std::to_string(kIterations)},
            {"QUORIX_TEST_KEPT", std::to_string(own.Port())}};
        if (i == 3) {
            environment.push_back({"QUORIX_TEST_HOLD_AT", std::to_string(kIterations / 2)});
        }
        agents.push_back(std::make_unique<AgentProcess>(environment));
    }
    for (auto& agent : agents) {
        ASSERT_EQ(agent->ReadLine(), "S");
    }

    // The holder reports once it has the lock; it dies still holding it.
    ASSERT_EQ(agents[3]->ReadLine(), "H");
    agents[3]->Kill();
    const int killed = agents[3]->Wait();
    EXPECT_TRUE(WIFSIGNALED(killed) && WTERMSIG(killed) == SIGKILL);

    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(agents[i]->ReadLine(), "D") << "agent " << i << " did not finish";
        EXPECT_TRUE(ExitedCleanly(agents[i]->Wait())) << "agent " << i;
    }

    // Only this agent is left; the killed holder's record is gone at the
    // latest with this save.
    wtcRegisterInstance();
    const std::vector<INSTANCE> records = ReadRecords();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].sslport, own.Port());
    EXPECT_TRUE(std::filesystem::exists(folder_ + "/Quorix_Instances.lock"))
        << "the lock file is never removed";
}
