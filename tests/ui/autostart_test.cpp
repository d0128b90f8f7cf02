// The autostart entry: written and removed truthfully, and its Exec line read
// back by the desktop's own parser (GLib) as the program's path.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/files.h"
#include "support/shell.h"
#include "support/temp_dir.h"
#include "ui/autostart.h"

namespace {

TEST(AutoStart, EnablingWritesAndDisablingRemovesTheEntry) {
    testing_support::TempDir dir;
    const std::string folder = dir.File("config/autostart");  // not there yet
    const std::string entry = folder + "/quorix.desktop";
    struct Step {
        bool enable;
        bool succeeds;
        bool entryAfter;
    } steps[] = {
        {false, true, false},  // nothing to remove
        {true, true, true},
        {true, true, true},  // written again over itself
        {false, true, false},
    };
    for (const Step& step : steps) {
        EXPECT_EQ(ui::SetAutoStartEntry(step.enable, folder, "/usr/bin/quorix-linux"),
                  step.succeeds);
        EXPECT_EQ(std::filesystem::exists(entry), step.entryAfter);
    }
    // Nothing is left beside it.
    EXPECT_TRUE(std::filesystem::is_empty(folder));
}

TEST(AutoStart, FailuresAreReported) {
    testing_support::TempDir dir;
    const std::string blocker = dir.Write("file", "");
    EXPECT_FALSE(ui::SetAutoStartEntry(true, blocker + "/autostart", "/usr/bin/quorix-linux"));
    EXPECT_FALSE(ui::SetAutoStartEntry(true, "", "/usr/bin/quorix-linux"));
    EXPECT_FALSE(ui::SetAutoStartEntry(true, dir.File("a"), ""));
    // A folder where the entry should be cannot be removed as a file.
    std::filesystem::create_directories(dir.File("b/quorix.desktop/x"));
    EXPECT_FALSE(ui::SetAutoStartEntry(false, dir.File("b"), ""));
}

TEST(AutoStart, TheDesktopReadsTheProgramPathBack) {
    testing_support::TempDir dir;
    for (const char* path : {"/usr/bin/quorix-linux", "/opt/Vantrel Quorix/quorix-linux",
                             "/home/a\"b/$HOME/`x`/back\\slash/100%/quorix-linux"}) {
        ASSERT_TRUE(ui::SetAutoStartEntry(true, dir.Path(), wxString::FromUTF8(path)));
        int code = -1;
        const std::string argv = testing_support::RunShell(
            "/usr/bin/python3 -c 'import sys; from gi.repository import GLib; "
            "k = GLib.KeyFile(); k.load_from_file(sys.argv[1], GLib.KeyFileFlags.NONE); "
            "e = k.get_string(\"Desktop Entry\", \"Exec\").replace(\"%%\", \"%\"); "
            "print(\"\\n\".join(GLib.shell_parse_argv(e)[1]))' '" +
                dir.File("quorix.desktop") + "'",
            &code);
        EXPECT_EQ(code, 0) << path;
        EXPECT_EQ(argv, std::string(path) + "\n")
            << testing_support::ReadWholeFile(dir.File("quorix.desktop"));
    }
}

TEST(AutoStart, TheFolderFollowsXdgConfigHome) {
    const char* home = std::getenv("HOME");
    const char* config = std::getenv("XDG_CONFIG_HOME");
    const std::string savedHome = home ? home : "", savedConfig = config ? config : "";
    struct Case {
        const char* home;
        const char* config;  // null: unset
        const char* folder;
    } cases[] = {
        {"/home/anna", "/xdg/config", "/xdg/config/autostart"},
        {"/home/anna", "relative", "/home/anna/.config/autostart"},
        {"/home/anna", nullptr, "/home/anna/.config/autostart"},
        {"", nullptr, ""},
    };
    for (const Case& c : cases) {
        setenv("HOME", c.home, 1);
        if (c.config != nullptr) {
            setenv("XDG_CONFIG_HOME", c.config, 1);
        } else {
            unsetenv("XDG_CONFIG_HOME");
        }
        EXPECT_EQ(ui::AutoStartFolder(), c.folder) << c.home << " " << (c.config ? c.config : "-");
    }
    setenv("HOME", savedHome.c_str(), 1);
    if (config != nullptr) {
        setenv("XDG_CONFIG_HOME", savedConfig.c_str(), 1);
    } else {
        unsetenv("XDG_CONFIG_HOME");
    }
}

}  // namespace
