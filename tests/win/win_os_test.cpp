// The Windows launcher: exit codes of waited programs, the command
// interpreter, the working folder, and the failures a caller reports.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "support/files.h"
#include "support/temp_dir.h"
#include "win/win-log_file.h"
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

namespace {

TEST(WinLogFile, RecordsAreLinesOfTheWindowsFormat) {
    const wxDateTime when(13, wxDateTime::Dec, 2026, 21, 5, 9, 42);
    EXPECT_EQ(win::winFormatLogLine(when, "C:\\src\\wtc/agent.cpp", 120, "Start", "Server avviato")
                  .utf8_string(),
              "[\xC2\xABi8 2026/12/13-21:05:09:0042\xC2\xBB] \xC2\xAB"
              "4 agent\xC2\xBB (\xC2\xAB"
              "1 120\xC2\xBB|\xC2\xAB"
              "6 Start\xC2\xBB): Server avviato\r\n");
}

TEST(WinLogFile, EveryRecordIsAppendedToTheFileInTheLogsFolder) {
    testing_support::TempDir dir;
    const wxString path = win::LogFile::PathIn(wxString::FromUTF8(dir.Path()) + "\\");
    EXPECT_EQ(path, wxString::FromUTF8(dir.Path()) +
                        wxString::Format("\\logs\\log-%lu.txt", GetCurrentProcessId()));
    wxLog* previous = wxLog::SetActiveTarget(new win::LogFile(path));
    const wxLogLevel level = wxLog::GetLogLevel();
    wxLog::SetLogLevel(wxLOG_Debug);
    wxLogError("Errore %d durante la lettura", 5);
    wxLogDebug("Mutex::Mutex - uscita");
    wxLog::SetLogLevel(level);
    delete wxLog::SetActiveTarget(previous);

    const std::string text = testing_support::ReadWholeFile(path.utf8_string());
    std::vector<std::string> lines;
    for (size_t at = 0, end; (end = text.find("\r\n", at)) != std::string::npos; at = end + 2) {
        lines.push_back(text.substr(at, end - at));
    }
    ASSERT_EQ(lines.size(), 2u) << text;
    const auto endsWith = [](const std::string& line, const std::string& tail) {
        return line.size() >= tail.size() &&
               line.compare(line.size() - tail.size(), tail.size(), tail) == 0;
    };
    EXPECT_TRUE(endsWith(lines[0], "): Errore 5 durante la lettura")) << lines[0];
    EXPECT_TRUE(endsWith(lines[1], "): Mutex::Mutex - uscita")) << lines[1];
    EXPECT_NE(lines[0].find("\xC2\xAB"
                            "4 win_os_test\xC2\xBB"),
              std::string::npos)
        << lines[0];
}

}  // namespace
