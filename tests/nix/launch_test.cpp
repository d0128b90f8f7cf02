// The one launcher: arguments reach programs untouched, statuses and output
// come back as each form promises, environments stay the started program's.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "nix/nix-os.h"
#include "support/temp_dir.h"
#include "support/wait.h"

namespace {

using nix::Launch;

std::string Collect(Launch launch, int* status = nullptr) {
    std::string output;
    const int result = nix::nixRun(launch, &output);
    if (status != nullptr) {
        *status = result;
    }
    return output;
}

Launch Shell(const std::string& script, Launch::Output output = Launch::Output::kCollect) {
    Launch launch;
    launch.argv = {"sh", "-c", script};
    launch.output = output;
    return launch;
}

TEST(LaunchTest, ArgumentsReachTheProgramWithoutAShell) {
    std::string output;
    ASSERT_EQ(nix::nixRunProgram({"printf", "%s|", "a b", "$HOME", "';`ls`", "*", ""}, &output), 0);
    EXPECT_EQ(output, "a b|$HOME|';`ls`|*||");
}

TEST(LaunchTest, StatusesFollowEachForm) {
    EXPECT_EQ(nix::nixRunProgram({"sh", "-c", "exit 3"}), 3);
    EXPECT_EQ(nix::nixRunProgram({"sh", "-c", "kill -9 $$"}), -1);  // no normal exit
    EXPECT_EQ(nix::nixRunShell("exit 3", {}), 3 * 256);
    int status = 0;
    Collect(Shell("exit 5"), &status);
    EXPECT_EQ(status, 5 * 256);
    const std::string missing = "quorix-programma-inesistente";
    EXPECT_EQ(nix::nixRunProgram({missing}), -1);
    Launch absent;
    absent.argv = {missing};
    EXPECT_EQ(nix::nixRun(absent), -1);
    EXPECT_FALSE(nix::nixStartProgram({missing}));
    EXPECT_EQ(nix::nixRunProgram({}), -1);
    EXPECT_FALSE(nix::nixStartProgram({}));
}

TEST(LaunchTest, OutputIsCollectedAsTheLaunchSays) {
    const std::string script = "echo fuori; echo errore >&2";
    EXPECT_EQ(Collect(Shell(script, Launch::Output::kCollect)), "fuori\nerrore\n");
    EXPECT_EQ(Collect(Shell(script, Launch::Output::kCollectOutput)), "fuori\n");
    // Collected with nowhere to put it: the program still runs to its end.
    EXPECT_EQ(nix::nixRunProgram({"sh", "-c", "echo x; exit 4"}, nullptr), 4);
}

TEST(LaunchTest, StandardInputIsEmptyUnlessInherited) {
    Launch cat;
    cat.argv = {"cat"};
    cat.output = Launch::Output::kCollect;
    int status = -1;
    EXPECT_EQ(Collect(cat, &status), "");
    EXPECT_EQ(status, 0);
}

TEST(LaunchTest, OverridesReachOnlyTheStartedProgram) {
    ASSERT_EQ(::setenv("QUORIX_PROVA_A", "agente", 1), 0);
    Launch launch = Shell("printf '%s|%s' \"$QUORIX_PROVA_A\" \"$QUORIX_PROVA_B\"");
    launch.environment = {{"QUORIX_PROVA_A", "figlio"}, {"QUORIX_PROVA_B", "due parole"}};
    EXPECT_EQ(Collect(launch), "figlio|due parole");
    EXPECT_STREQ(std::getenv("QUORIX_PROVA_A"), "agente");
    EXPECT_EQ(std::getenv("QUORIX_PROVA_B"), nullptr);
    // Without overrides the agent's own environment passes as it is.
    EXPECT_EQ(Collect(Shell("printf %s \"$QUORIX_PROVA_A\"")), "agente");
    ::unsetenv("QUORIX_PROVA_A");

    EXPECT_EQ(nix::nixRunShell("test \"$0\" = sh && test \"$QUORIX_PROVA_C\" = 'x y'",
                               {{"QUORIX_PROVA_C", "x y"}}),
              0);
}

TEST(LaunchTest, ShellQuotingSurvivesTheShell) {
    for (const std::string text :
         {"", "semplice", "a b", "l'apostrofo", "''", "$HOME `id` \\ \"", "riga\nnuova", "*?[a]"}) {
        EXPECT_EQ(Collect(Shell("printf %s " + nix::nixShellQuote(text))), text) << text;
    }
}

TEST(LaunchTest, StartedProgramRunsOnWithoutBeingAwaited) {
    testing_support::TempDir dir;
    const std::string marker = dir.File("fatto");
    ASSERT_TRUE(nix::nixStartProgram({"touch", marker}));
    EXPECT_TRUE(testing_support::Eventually([&] { return std::ifstream(marker).good(); }));

    Launch collecting = Shell("true");
    EXPECT_FALSE(nix::nixStart(collecting));  // a started program's output is never collected
}

}  // namespace
