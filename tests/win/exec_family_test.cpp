// The execution family (4) of the Windows program over real frames: programs
// started through CreateProcess with the page's flags, the session
// identifier in their environment, and documents handed to the shell.
#include <algorithm>
#include <cstdlib>

#include "json/json.h"
#include "protocol/family_session.h"
#include "support/files.h"
#include "support/temp_dir.h"
#include "support/wait.h"

namespace protocol_tests {
namespace {

constexpr int kExec = 4;
const std::string kFalse = Text("{\"response\": false}");

std::string RetCode(int value) {
    return Text("{\"response\": {\"retCode\": " + std::to_string(value) + "}}");
}

// A path inside the folder as the command interpreter writes it.
std::string WindowsPath(const testing_support::TempDir& dir, const std::string& name) {
    std::string path = dir.File(name);
    std::replace(path.begin(), path.end(), '/', '\\');
    return path;
}

using WindowsExecFamily = FamilySession;

TEST_P(WindowsExecFamily, ExecAnswersTheExitCodeOfWaitedPrograms) {
    const struct {
        const char* line;
        unsigned short flags;
        int retCode;
    } cases[] = {
        {"cmd.exe /c exit 3", 0, 3},
        {"  cmd.exe /c exit 5 \t", 0x0020, 5},  // trimmed; a hidden window
        {"exit 6", 0x0040, 6},                  // through the command interpreter
        {"exit 6", 0, -4},                      // no program of that name
        {"quorix-no-such-program.exe", 0, -4},
        {"cmd.exe /c exit 3", 0x0001, 0},  // not waited for
    };
    int id = 1;
    for (const auto& c : cases) {
        EXPECT_EQ(Ask(id++, kExec, U16(1) + Str(c.line) + U16(c.flags)), RetCode(c.retCode))
            << c.line << " with flags " << c.flags;
    }
    // A command line without its flags is not run.
    EXPECT_EQ(Ask(id++, kExec, U16(1) + Str("cmd.exe /c exit 3")), kFalse);
}

TEST_P(WindowsExecFamily, StartedProgramsSeeTheSessionIdentifier) {
    testing_support::TempDir dir;
    const auto identifierSeen = [&](testing_support::TestClient& on, int id,
                                    const std::string& name) {
        const std::string line = "cmd.exe /c echo %ZNR_PID%> \"" + WindowsPath(dir, name) + "\"";
        EXPECT_EQ(AskOn(on, id, kExec, U16(1) + Str(line) + U16(0)), RetCode(0));
        std::string text = testing_support::ReadWholeFile(dir.File(name));
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) {
            text.pop_back();
        }
        return text;
    };
    const std::string first = identifierSeen(client, 1, "a.txt");
    EXPECT_FALSE(first.empty());
    EXPECT_EQ(first.find('%'), std::string::npos) << first;
    // The worker keeps its identifier; another session's worker has its own.
    EXPECT_EQ(identifierSeen(client, 2, "b.txt"), first);
    testing_support::TestClient other;
    ASSERT_TRUE(agent.OpenSession(other, false, GetParam()));
    const std::string second = identifierSeen(other, 3, "c.txt");
    EXPECT_FALSE(second.empty());
    EXPECT_NE(second, first);
    other.Close();
    // Given to the programs only: the agent's own environment (shared by
    // every session) never holds it.
    EXPECT_EQ(std::getenv("ZNR_PID"), nullptr);
}

TEST_P(WindowsExecFamily, ShellHandsTheDocumentToTheDesktopsShell) {
    testing_support::TempDir dir;
    // A batch file opened by the shell runs: proof that it was handed over.
    const std::string marker = WindowsPath(dir, "opened.txt");
    dir.Write("open-me.bat", "@echo opened> \"" + marker + "\"\r\n");
    const std::string shell =
        Ask(1, kExec, U16(3) + Str("open") + Str(WindowsPath(dir, "open-me.bat")) + U32(0));
    EXPECT_EQ(shell, Text("{\"response\": true}"));
    EXPECT_TRUE(testing_support::Eventually(
        [&] { return !testing_support::ReadWholeFile(dir.File("opened.txt")).empty(); }));

    // A missing document: false, with the system's message.
    std::string missing =
        Ask(2, kExec, U16(3) + Str("open") + Str(WindowsPath(dir, "missing.bat")) + U32(0));
    ASSERT_FALSE(missing.empty());
    missing.pop_back();
    util::JsonValue json;
    ASSERT_EQ(util::JsonReader::Parse(wxString::FromUTF8(missing.c_str()), json, false), 0)
        << missing;
    EXPECT_FALSE(json["response"].AsBool(true)) << missing;
    EXPECT_FALSE(json["error"].AsString().empty()) << missing;
}

INSTANTIATE_TEST_SUITE_P(Protocols, WindowsExecFamily, ::testing::Values(0, 1),
                         [](const auto& p) { return "protocol" + std::to_string(p.param); });

}  // namespace
}  // namespace protocol_tests
