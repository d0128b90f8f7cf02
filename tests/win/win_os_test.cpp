// The Windows launcher: exit codes of waited programs, the command
// interpreter, the working folder, and the failures a caller reports.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "support/files.h"
#include "support/temp_dir.h"
#include "win/win-os.h"
#include "win/win-session_lock.h"

namespace {

using win::Execution;

TEST(WinExecute, WaitedProgramsReportTheirExitCode) {
    const struct {
        const char* line;
        bool useShell;
        bool wait;
        int code;
    } cases[] = {
        {"cmd.exe /c exit 7", false, true, 7},
        {"exit 5", true, true, 5},               // through the command interpreter
        {"cmd.exe /c exit 7", false, false, 0},  // not waited for: 0
    };
    for (const auto& c : cases) {
        Execution execution;
        execution.useShell = c.useShell;
        execution.wait = c.wait;
        int code = -1;
        EXPECT_TRUE(win::winExecute(c.line, execution, &code)) << c.line;
        EXPECT_EQ(code, c.code) << c.line;
    }
}

TEST(WinExecute, TheProgramRunsInTheGivenFolder) {
    testing_support::TempDir dir;
    Execution execution;
    execution.useShell = true;
    execution.wait = true;
    execution.workDir = wxString::FromUTF8(dir.Path());
    int code = -1;
    ASSERT_TRUE(win::winExecute("echo here> made.txt", execution, &code));
    EXPECT_EQ(code, 0);
    EXPECT_EQ(testing_support::ReadWholeFile(dir.File("made.txt")), "here\r\n");
}

TEST(WinExecute, FailuresCarryTheSystemsCode) {
    int code = -1;
    unsigned long error = 0;
    EXPECT_FALSE(win::winExecute("quorix-no-such-program.exe", Execution{}, &code, &error));
    EXPECT_EQ(error, static_cast<unsigned long>(ERROR_FILE_NOT_FOUND));
    EXPECT_FALSE(win::winErrorText(error).empty());

    testing_support::TempDir dir;
    error = 0;
    EXPECT_FALSE(
        win::winShellExecute("open", wxString::FromUTF8(dir.File("missing.txt")), 0, &error));
    EXPECT_NE(error, 0u);
}

}  // namespace

namespace {

TEST(WinSessionLock, OneAgentPerSession) {
    DWORD session = 0;
    ASSERT_TRUE(ProcessIdToSessionId(GetCurrentProcessId(), &session));
    EXPECT_EQ(win::SessionLock::Name(), wxString::Format("Global\\Quorix_%lu", session));
    {
        win::SessionLock first;
        ASSERT_TRUE(first.Take());
        win::SessionLock second;
        EXPECT_FALSE(second.Take());  // the session's agent already runs
    }
    win::SessionLock afterwards;  // the first agent has ended
    EXPECT_TRUE(afterwards.Take());
}

}  // namespace
