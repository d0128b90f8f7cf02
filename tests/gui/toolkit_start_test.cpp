// What the toolkit's start-up leaves in the real program: no OpenGL driver in
// its memory (nothing is drawn with it, and a software driver alone was over
// half of the idle program), and programs that pages start get the user's
// environment, not the setting that kept the driver out.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "gui/agent_process.h"
#include "http/message.h"
#include "support/files.h"
#include "support/page_session.h"
#include "support/test_client.h"
#include "support/wait.h"

namespace gui_tests {
namespace {

std::string U16(unsigned int v) {
    return {static_cast<char>((v >> 8) & 0xFF), static_cast<char>(v & 0xFF)};
}
std::string Str(const std::string& bytes) {
    return U16(static_cast<unsigned int>(bytes.size() + 1)) + bytes + std::string(1, '\0');
}

constexpr int kExecution = 4;

class ToolkitStart : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!HaveDisplay()) {
            GTEST_SKIP() << "no X display (scripts/test.sh starts Xvfb)";
        }
        agent.home.Write(".Quorix", agent.SettingsFile() +
                                        "IdentifiedServerKey=glIdentifiedKey0123456789\n"
                                        "AnonymousServerKey=glAnonymousKey0123456789\n"
                                        "Huxj88hA=srv-gl;\n"
                                        "PairingOrigins=srv-gl=https://erp.example.com;\n");
        ASSERT_TRUE(agent.Start({"QUORIX_TEST_MARK=inherited"}));
        testing_support::PageOptions page;
        page.pairingId = "srv-gl";
        page.version = "";
        page.identifiedKey = "glIdentifiedKey0123456789";
        page.anonymousKey = "glAnonymousKey0123456789";
        ASSERT_TRUE(client.Connect(agent.boundTls, true));
        ASSERT_TRUE(testing_support::UpgradeAsPage(client, page));
        const std::string challenge = testing_support::SendOpening(client, page);
        ASSERT_EQ(testing_support::AnswerChallenge(client, challenge), "OK");
    }

    std::string Ask(int requestId, int family, const std::string& rest) {
        const std::string head = U16(static_cast<unsigned int>(requestId));
        if (!client.SendFrame(http::Message::Binary,
                              head + U16(static_cast<unsigned int>(family)) + rest)) {
            return "<not sent>";
        }
        testing_support::Frame frame;
        if (!client.ReadFrame(frame) || frame.payload.size() < 6 ||
            frame.payload.compare(0, 2, head) != 0) {
            return "<no answer>";
        }
        return frame.payload.substr(6);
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
    const std::string answer = Ask(1, kExecution, U16(1) + Str(script) + U16(0));
    EXPECT_NE(answer.find("\"retCode\": 0"), std::string::npos) << answer;
    ASSERT_TRUE(testing_support::Eventually([&] { return std::filesystem::exists(out); }));
    const std::string environment = testing_support::ReadWholeFile(out);
    EXPECT_NE(environment.find("QUORIX_TEST_MARK=inherited\n"), std::string::npos);
    EXPECT_EQ(environment.find("GDK_GL="), std::string::npos) << environment;
}

}  // namespace
}  // namespace gui_tests
