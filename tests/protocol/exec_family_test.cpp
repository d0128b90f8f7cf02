// The execution family (4) over real WebSocket frames: EXEC with its
// command-line rules, SHELL with the desktop's associations, and the
// end-of-copy notice to the client program.
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "protocol/exec.h"
#include "protocol/exec_fixture.h"
#include "protocol/families.h"
#include "protocol/protocol-private.h"
#include "support/wait.h"
#include "wtc/worker.h"

namespace exec_tests {
namespace {

using Args = std::vector<std::string>;
constexpr unsigned short kExecFamily = 4;

std::string Exec(FamilySession& session, const std::string& line, unsigned short flags = 0) {
    return session.Call(kExecFamily, 1, FamilySession::Str(line) + FamilySession::U16(flags));
}

std::string RetCode(int value) {
    return "{\"response\": {\"retCode\": " + std::to_string(value) + "}}";
}

struct Setting {
    int protocol;
    bool tls;
};

class ExecFamilyTest : public ::testing::TestWithParam<Setting> {
  protected:
    void SetUp() override {
        wtcRegisterFamilies(agent.agent->Families());
        ASSERT_TRUE(agent.started);
        ASSERT_TRUE(session.Open(agent, GetParam().tls));
    }

    DesktopHome desk;  // restores the environment after the agent has stopped
    testing_support::AgentHarness agent;
    FamilySession session{GetParam().protocol};
};

TEST_P(ExecFamilyTest, ExitStatusIsTheShellsWaitStatus) {
    desk.AddStub("exitwith", "exit \"$1\"");
    EXPECT_EQ(Exec(session, "exitwith 0"), RetCode(0));
    EXPECT_EQ(Exec(session, "exitwith 3"), RetCode(3 * 256));
    EXPECT_EQ(Exec(session, "no-such-program-quorix"), RetCode(127 * 256));
    EXPECT_EQ(Exec(session, ""), RetCode(-1));
    EXPECT_EQ(Exec(session, " \t "), RetCode(-1));
}

TEST_P(ExecFamilyTest, BackgroundCommandAnswersBeforeTheProgramEnds) {
    // The stub runs until the test lets it go: a launcher that waited would
    // never answer.
    const std::string release = desk.root.File("release");
    desk.AddStub("blocker", "while [ ! -e '" + release + "' ]; do sleep 0.01; done; touch '" +
                                desk.Output("blocker.done") + "'");
    EXPECT_EQ(Exec(session, "blocker", kExecNoWait), RetCode(0));
    EXPECT_TRUE(desk.WaitForArgs("blocker").has_value());
    EXPECT_FALSE(std::filesystem::exists(desk.Output("blocker.done")));
    std::ofstream(release).close();
    EXPECT_TRUE(testing_support::Eventually(
        [&] { return std::filesystem::exists(desk.Output("blocker.done")); }));
}

TEST_P(ExecFamilyTest, CommandLinesReachTheSubstitutedProgramsAsTheShellSplitsThem) {
    desk.AddStub("gedit");
    desk.AddStub("gcalctool");
    struct Case {
        const char* line;
        const char* program;
        Args args;
    } cases[] = {
        {"notepad.exe C:\\temp\\report.txt", "gedit", {"C:\\temp\\report.txt"}},
        {"C:\\Windows\\NOTEPAD.EXE \"C:\\My Files\\a.txt\"", "gedit", {"C:\\My", "Files\\a.txt"}},
        {"\"C:\\Program Files\\calc.exe\" 1", "gcalctool", {"1"}},
        {"calc.exe", "gcalctool", {}},
        {"notepad.exe <workdir>\\x.txt <WORKDIR>", "gedit", {"[WORKDIR]\\x.txt", "[WORKDIR]"}},
        {"notepad.exe <tarvo_dir> <TARVO_DIR> <srcip> <SRCIP>",
         "gedit",
         {"[TARVO_DIR]", "[TARVO_DIR]", "[SRCIP]", "[SRCIP]"}},
        {"notepad.exe a\\\\\"b c\"", "gedit", {"a\\b", "c"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        std::filesystem::remove(desk.Output(c.program));
        EXPECT_EQ(Exec(session, c.line), RetCode(0));
        EXPECT_EQ(desk.WaitForArgs(c.program), c.args);
    }
}

TEST_P(ExecFamilyTest, ClientProgramRunsFromItsFolderWithTheSessionIdentifier) {
    desk.InstallClientProgram();
    EXPECT_EQ(Exec(session, "TARVO.EXE -cmd open,x"), RetCode(0));
    EXPECT_EQ(desk.WaitForArgs("tarvo"), (Args{"-cmd", "open,x"}));
    const std::string pid = desk.ReadFile(desk.Output("tarvo.pid"));
    EXPECT_FALSE(pid.empty());
    // The same identifier that the session's alias block names.
    const std::string alias =
        session.Call(kExecFamily, 2, FamilySession::Str("srv") + FamilySession::U16(1));
    EXPECT_NE(alias.find("\"ZNR_PID\": \"" + pid + "\""), std::string::npos) << alias;
    // Given to the program only: the agent's own environment is untouched.
    EXPECT_EQ(std::getenv("ZNR_PID"), nullptr);
}

TEST_P(ExecFamilyTest, ClientProgramNotInstalledLeavesTheWordAsWritten) {
    EXPECT_EQ(Exec(session, "tarvo.exe -cmd x"), RetCode(127 * 256));
}

TEST_P(ExecFamilyTest, ShellRefusesOtherVerbsAndUnknownTypes) {
    const auto shell = [&](const std::string& verb, const std::string& path) {
        return session.Call(
            kExecFamily, 3,
            FamilySession::Str(verb) + FamilySession::Str(path) + FamilySession::U32(0));
    };
    EXPECT_EQ(shell("Edit", "/tmp/a.pdf"),
              "{\"response\": false, \"error\": \"Comando non supportato\"}");
    EXPECT_EQ(shell("print", desk.Home()),
              "{\"response\": false, \"error\": \"Operazione non supportata\"}");
    EXPECT_EQ(shell("PRINT", desk.root.File("a.quorixunknown")),
              "{\"response\": false, \"error\": \"Tipo di file sconosciuto\"}");
}

TEST_P(ExecFamilyTest, ShellOpenUsesTheBrowserForAddressesAndTheTypesApplicationForFiles) {
    desk.RegisterHandler("quorix-test-browser.desktop", "stub-browser",
                         {"x-scheme-handler/http", "x-scheme-handler/https"});
    desk.RegisterHandler("quorix-test-pdf.desktop", "stub-pdf", {"application/pdf"});
    const std::string pdf = desk.root.File("doc 1.pdf");
    std::ofstream(pdf)
        << "%PDF-1.4\n%\xe2\xe3\xcf\xd3\n1 0 obj\n<<>>\nendobj\ntrailer\n<<>>\n%%EOF\n";
    const auto open = [&](const std::string& verb, const std::string& path) {
        return session.Call(
            kExecFamily, 3,
            FamilySession::Str(verb) + FamilySession::Str(path) + FamilySession::U32(1));
    };

    EXPECT_EQ(open("Open", "www.example.com/page?a=1"), "{\"response\": true}");
    EXPECT_EQ(desk.WaitForArgs("stub-browser"), (Args{"http://www.example.com/page?a=1"}));
    EXPECT_FALSE(std::filesystem::exists(desk.Output("stub-pdf")));

    EXPECT_EQ(open("open", pdf), "{\"response\": true}");
    EXPECT_EQ(desk.WaitForArgs("stub-pdf"), (Args{pdf}));
}

TEST_P(ExecFamilyTest, UnreadableFieldsAndUnknownCommands) {
    EXPECT_EQ(session.Call(kExecFamily, 1, FamilySession::Str("calc.exe")),
              "{\"response\": false}");
    EXPECT_EQ(session.Call(kExecFamily, 2, FamilySession::U16(9)), "{\"response\": false}");
    EXPECT_EQ(session.Call(kExecFamily, 3, FamilySession::Str("open") + FamilySession::Str("x")),
              "{\"response\": false}");
    EXPECT_TRUE(session.SendsNoAnswer(kExecFamily, FamilySession::U16(4)));
    EXPECT_TRUE(session.SendsNoAnswer(kExecFamily, std::string(1, '\0')));
}

INSTANTIATE_TEST_SUITE_P(Protocols, ExecFamilyTest,
                         ::testing::Values(Setting{0, false}, Setting{1, true}), [](const auto& p) {
                             return "protocol" + std::to_string(p.param.protocol);
                         });

// The notice is the agent's own command line: the path must reach the client
// program as one argument, byte for byte.
TEST(EndCopyNotice, PathReachesTheClientProgramIntact) {
    DesktopHome desk;
    desk.InstallClientProgram();
    const std::string marker = desk.root.File("injected");
    const std::string paths[] = {
        "/tmp/plain.txt",
        "/tmp/with space/it's \"q\" a;b|c&d $(touch " + marker + ") `touch " + marker +
            "` $HOME \\n\\\\x\nline*?[a]~ <>#!",
        "C:\\Users\\me\\file.txt",
        "'",
    };
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        std::filesystem::remove(desk.Output("tarvo"));
        EXPECT_EQ(tarvoNotifyEndCopy(path.c_str(), nullptr), 0);
        EXPECT_EQ(desk.WaitForArgs("tarvo"), (Args{"-cmd", "endcopy," + path}));
    }
    EXPECT_FALSE(std::filesystem::exists(marker));
}

TEST(EndCopyNotice, EnabledOnlyWhenTheVariableIsOn) {
    ScopedEnv env;
    env.Unset("SARNELO_RUVENA");
    EXPECT_FALSE(tarvoEndCopyEnabled());
    for (const char* on : {"ON", "on", "On"}) {
        env.Set("SARNELO_RUVENA", on);
        EXPECT_TRUE(tarvoEndCopyEnabled()) << on;
    }
    for (const char* off : {"OFF", "", "1", "ONE"}) {
        env.Set("SARNELO_RUVENA", off);
        EXPECT_FALSE(tarvoEndCopyEnabled()) << off;
    }
}

// The word rules that the wire tests above cannot show on their own.
TEST(CommandLineWords, WindowsSplittingRules) {
    struct Case {
        const char* line;
        Args words;
    } cases[] = {
        {"", {}},
        {"  a   b\t c  ", {"a", "b", "c"}},
        {"\"C:\\Program Files\\x.exe\" \"\"", {"C:\\Program Files\\x.exe", ""}},
        {"p a\\b \"c d\" e\"f g\"h", {"p", "a\\b", "c d", "ef gh"}},
        {"p \\\\\\\"x \\\\\"y z\"", {"p", "\\\"x", "\\y z"}},
        {"p \"a\"\"b\"", {"p", "a\"b"}},
        {"C:\\dir\\\"q\" r", {"C:\\dir\\q", "r"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(_wtcSplitCommandLine(c.line), c.words) << c.line;
    }
}

}  // namespace
}  // namespace exec_tests
