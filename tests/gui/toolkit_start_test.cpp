// What the toolkit's start-up leaves in the real program: no OpenGL driver in
// its memory (nothing is drawn with it, and a software driver alone was over
// half of the idle program), and programs that pages start get the user's
// environment, not the setting that kept the driver out.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "gui/agent_process.h"
#include "gui/paired_page.h"
#include "support/files.h"
#include "support/test_client.h"
#include "support/wait.h"

namespace gui_tests {
namespace {

constexpr int kExecution = 4;

class ToolkitStart : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!HaveDisplay()) {
            GTEST_SKIP() << "no X display (scripts/test.sh starts Xvfb)";
        }
        StorePairing(agent, "gl");
        ASSERT_TRUE(agent.Start({"QUORIX_TEST_MARK=inherited"}));
        ASSERT_TRUE(OpenPairedSession(agent, "gl", client));
    }

    AgentProcess agent;
    testing_support::TestClient client;
};

TEST_F(ToolkitStart, NoOpenGlDriverIsLoaded) {
    const std::string maps =
        testing_support::ReadWholeFile("/proc/" + std::to_string(agent.pid) + "/maps");
    ASSERT_NE(maps.find("libgtk-3"), std::string::npos) << "not the toolkit's program";
    EXPECT_EQ(maps.find("_dri.so"), std::string::npos);
    EXPECT_EQ(maps.find("libGLX_mesa"), std::string::npos);
    EXPECT_EQ(maps.find("libLLVM"), std::string::npos);
}

TEST_F(ToolkitStart, StartedProgramsGetTheUsersEnvironment) {
    const std::string out = agent.temp.File("environment.txt");
    const std::string script =
        agent.temp.Write("print-environment", "#!/bin/sh\nenv > '" + out + "'\n");
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    const std::string answer = Ask(client, 1, kExecution, U16(1) + Str(script) + U16(0));
    EXPECT_NE(answer.find("\"retCode\": 0"), std::string::npos) << answer;
    ASSERT_TRUE(testing_support::Eventually([&] { return std::filesystem::exists(out); }));
    const std::string environment = testing_support::ReadWholeFile(out);
    EXPECT_NE(environment.find("QUORIX_TEST_MARK=inherited\n"), std::string::npos);
    EXPECT_EQ(environment.find("GDK_GL="), std::string::npos) << environment;
}

}  // namespace
}  // namespace gui_tests
