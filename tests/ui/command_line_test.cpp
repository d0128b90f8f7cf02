#include <gtest/gtest.h>

#include "ui/command_line.h"

namespace {

using ui::Option;

TEST(CommandLine, OptionsNamesAndNumbers) {
    struct Case {
        std::vector<wxString> args;
        std::vector<Option> options;
        bool ends;
        wxString name;
        long number;
    } cases[] = {
        {{}, {}, false, "", 0},
        {{"--unknown", "--install-ca"}, {Option::InstallCa}, false, "", 0},
        {{"--install-ca-exit", "--install-ca"}, {Option::InstallCaExit}, true, "", 0},
        {{"--autostart-on", "--stop-all", "--exit"},
         {Option::AutoStartOn, Option::StopAll},
         true,
         "",
         0},
        {{"--name"}, {}, false, "", 0},                       // last: ignored
        {{"--name", "--exit"}, {Option::Exit}, true, "", 0},  // "--..." not taken
        {{"--name", "--exit", "x"}, {Option::Exit}, true, "", 0},
        {{"--name", "pc-7", "--restart-all"}, {Option::RestartAll}, true, "pc-7", 0},
        {{"--number", "0", "--exit"}, {Option::Exit}, true, "", 0},  // only the option consumed
        {{"--number", "word", "--exit"}, {Option::Exit}, true, "", 0},
        {{"--number", "12ab", "--exit"}, {Option::Exit}, true, "", 12},
        // A word after an earlier number keeps that number, which is above 0:
        // the word is consumed with the option.
        {{"--number", "3", "--number", "--exit"}, {}, false, "", 3},
        {{"--Exit", "--EXIT"}, {}, false, "", 0},  // case matters
    };
    for (const Case& c : cases) {
        const ui::CommandLine line = ui::ParseCommandLine(c.args);
        wxString shown;
        for (const wxString& a : c.args) {
            shown << a << " ";
        }
        EXPECT_EQ(line.options, c.options) << shown;
        EXPECT_EQ(line.endsStartUp, c.ends) << shown;
        EXPECT_EQ(line.name, c.name) << shown;
        EXPECT_EQ(line.number, c.number) << shown;
    }
}

// The Windows program has no restart and stop requests: their options are
// skipped like any unknown argument, and never end start-up.
TEST(CommandLine, WithoutAgentRequestsRestartAndStopAreUnknown) {
    const ui::CommandLine line = ui::ParseCommandLine(
        {"--stop-all", "--restart-all", "--autostart-on", "--autostart-off", "--exit"}, false);
    EXPECT_EQ(line.options, (std::vector<Option>{Option::AutoStartOn, Option::AutoStartOff}));
    EXPECT_TRUE(line.endsStartUp);
    EXPECT_FALSE(ui::ParseCommandLine({"--stop-all"}, false).endsStartUp);
    EXPECT_TRUE(ui::ParseCommandLine({"--stop-all"}, true).endsStartUp);
}

}  // namespace
