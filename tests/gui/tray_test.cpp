// The real program's tray icon on the X server: as a status notifier item on
// a private session bus whose watcher the test owns (its menu read and
// clicked over D-Bus, as a desktop's tray host does), and as the toolkit's
// tray icon inside an XEmbed tray (trayer) when no watcher is there.
// Screenshots of the open menu and of the About box go to QUORIX_ARTIFACTS.
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "gui/agent_process.h"
#include "support/child_process.h"
#include "support/shell.h"
#include "support/wait.h"

namespace gui_tests {
namespace {

const std::string kTools = QUORIX_SOURCE_DIR "/tests/gui/tools/";

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty()) {
            lines.push_back(line);
        }
    }
    return lines;
}

// Visible windows whose title matches the pattern (xdotool's regular
// expression), or of the program's window class when byClass.
std::set<std::string> Windows(const std::string& pattern, bool byClass = false) {
    const std::vector<std::string> found = Lines(testing_support::RunShell(
        std::string("xdotool search --onlyvisible ") + (byClass ? "--class '" : "--name '") +
        pattern + "' 2>/dev/null"));
    return {found.begin(), found.end()};
}

void Screenshot(const std::string& name) {
    if (const char* artifacts = std::getenv("QUORIX_ARTIFACTS")) {
        testing_support::RunShell(std::string("mkdir -p '") + artifacts +
                                  "' && import -window root '" + artifacts + "/" + name +
                                  "' 2>/dev/null");
    }
}

// A private session bus, optionally with a StatusNotifierWatcher.
class SessionBus {
  public:
    bool Start(bool withWatcher) {
        if (!daemon_.Start({"dbus-daemon", "--session", "--nofork", "--print-address=1"}) ||
            !daemon_.ReadLine(&address_)) {
            return false;
        }
        std::string line;
        return !withWatcher ||
               (watcher_.Start({"/usr/bin/python3", kTools + "sni_watcher.py"}, {Variable()}) &&
                watcher_.ReadLine(&line) && line == "ready");
    }
    std::string Variable() const { return "DBUS_SESSION_BUS_ADDRESS=" + address_; }
    // The next item that registers with the watcher, "<bus name> <path>",
    // other than *item (an item registers again when its menu changes).
    bool NextItem(std::string* item) {
        for (std::string line; watcher_.ReadLine(&line);) {
            if (line.rfind("item ", 0) == 0 && line.substr(5) != *item) {
                *item = line.substr(5);
                return true;
            }
        }
        return false;
    }
    // The item's exported menu, one line per item (see dbus_menu.py).
    std::vector<std::string> Menu(const std::string& item) { return Lines(Run("layout " + item)); }
    bool Click(const std::string& item, const std::string& label) {
        int code = -1;
        testing_support::RunShell(Command("click " + item + " '" + label + "'"), &code);
        return code == 0;
    }

  private:
    std::string Command(const std::string& arguments) const {
        return Variable() + " /usr/bin/python3 " + kTools + "dbus_menu.py " + arguments;
    }
    std::string Run(const std::string& arguments) const {
        return testing_support::RunShell(Command(arguments));
    }

    testing_support::ChildProcess daemon_, watcher_;
    std::string address_;
};

// The line of the menu item with that label ("" when absent).
std::string ItemLine(const std::vector<std::string>& menu, const std::string& label) {
    for (const std::string& line : menu) {
        if (line.find("\t" + label + "\t") != std::string::npos) {
            return line;
        }
    }
    return "";
}

class TrayTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!HaveDisplay()) {
            GTEST_SKIP() << "no X display (scripts/test.sh starts Xvfb)";
        }
    }
    // English stock buttons, whatever the machine's language.
    std::vector<std::string> Environment(const SessionBus& bus) {
        return {bus.Variable(), "LC_ALL=C.UTF-8", "LANGUAGE="};
    }
};

TEST_F(TrayTest, StatusNotifierItemExportsTheMenuAndItsSwitches) {
    SessionBus bus;
    ASSERT_TRUE(bus.Start(true));
    AgentProcess agent;
    agent.home.Write(".Quorix", agent.SettingsFile() + "EnableUnsafe=1\n");
    ASSERT_TRUE(agent.Start(Environment(bus)));
    std::string item;
    ASSERT_TRUE(bus.NextItem(&item)) << "the agent registered no item with the watcher";

    // depth, type, label, enabled, toggle type, toggle state
    const std::vector<std::string> expected = {
        "0\tstandard\tPorta: " + std::to_string(agent.boundTls) + "\t0\t\t-1",
        "0\tseparator\t\t1\t\t-1",
        "0\tstandard\tSicurezza\t1\t\t-1",
        "1\tstandard\tConsenti Sarnelo multipli\t1\tcheckmark\t0",
        "1\tstandard\tElimina pairing effettuati\t1\t\t-1",
        "1\tstandard\tSiti autorizzati\u2026\t1\t\t-1",
        "1\tseparator\t\t1\t\t-1",
        "1\tstandard\tConsenti Sarnelo obsoleti\t1\tcheckmark\t0",
        "0\tstandard\tStrumenti\t1\t\t-1",
        "1\tstandard\tAggiorna elenco stampanti\t1\t\t-1",
        "1\tseparator\t\t1\t\t-1",
        "1\tstandard\tRegistra Certificato SSL\t1\t\t-1",
        "1\tstandard\tAbilita esecuzione automatica\t1\t\t-1",
        "1\tstandard\tDisabilita esecuzione automatica\t1\t\t-1",
        "0\tstandard\tInformazioni su...\t1\t\t-1",
        "0\tseparator\t\t1\t\t-1",
        "0\tstandard\tEsci\t1\t\t-1",
    };
    EXPECT_EQ(bus.Menu(item), expected);

    // Deleting the pairings when there are none asks nothing: the About box
    // asked for next is the first window to open.
    const std::set<std::string> boxesBefore = Windows("^Quorix$");
    ASSERT_TRUE(bus.Click(item, "Elimina pairing effettuati"));
    ASSERT_TRUE(bus.Click(item, "Informazioni su..."));
    std::set<std::string> about;
    ASSERT_TRUE(testing_support::Eventually(
        [&] { return !(about = Windows("^Informazioni su Quorix$")).empty(); }));
    EXPECT_EQ(Windows("^Quorix$"), boxesBefore) << "a question opened";
    Screenshot("about-box.png");
    // It closes by itself (after its 10 seconds).
    EXPECT_TRUE(testing_support::Eventually(
        [&] { return Windows("^Informazioni su Quorix$").empty(); }, std::chrono::seconds(30)));

    // The outdated-servers switch answered yes shows checked.
    ASSERT_TRUE(bus.Click(item, "Consenti Sarnelo obsoleti"));
    std::set<std::string> question;
    ASSERT_TRUE(testing_support::Eventually([&] {
        question.clear();
        for (const std::string& window : Windows("^Quorix$")) {
            if (boxesBefore.count(window) == 0) {
                question.insert(window);
            }
        }
        return !question.empty();
    }));
    testing_support::RunShell("xdotool windowfocus --sync " + *question.begin() +
                              " key --clearmodifiers alt+y");
    EXPECT_TRUE(testing_support::Eventually([&] {
        return ItemLine(bus.Menu(item), "Consenti Sarnelo obsoleti") ==
               "1\tstandard\tConsenti Sarnelo obsoleti\t1\tcheckmark\t1";
    })) << ItemLine(bus.Menu(item), "Consenti Sarnelo obsoleti");

    // "Esci" ends the program through the orderly shutdown.
    const pid_t running = agent.pid;
    ASSERT_TRUE(bus.Click(item, "Esci"));
    EXPECT_EQ(agent.WaitForExit(running), 0);
    EXPECT_EQ(agent.InstanceRecords(), "");

    // The switch lasted only for that run.
    ASSERT_TRUE(agent.Start(Environment(bus)));
    ASSERT_TRUE(bus.NextItem(&item));
    EXPECT_EQ(ItemLine(bus.Menu(item), "Consenti Sarnelo obsoleti"),
              "1\tstandard\tConsenti Sarnelo obsoleti\t1\tcheckmark\t0");
}

TEST_F(TrayTest, WithoutAWatcherTheIconSitsInTheXEmbedTray) {
    SessionBus bus;
    ASSERT_TRUE(bus.Start(false));
    testing_support::ChildProcess tray;
    ASSERT_TRUE(tray.Start({"trayer", "--edge", "top", "--align", "right", "--widthtype", "request",
                            "--height", "32", "--transparent", "false"}));
    ASSERT_TRUE(testing_support::Eventually([] { return !Windows("^trayer$", true).empty(); }))
        << "trayer did not start (scripts/deps.sh installs it)";
    AgentProcess agent;
    ASSERT_TRUE(agent.Start(Environment(bus)));

    // The program's visible windows other than its invisible main frame: the
    // icon in the tray, then also the open menu.
    const auto programWindows = [] {
        std::set<std::string> windows = Windows("quorix", true);
        for (const std::string& frame : Windows("^Quorix$")) {
            windows.erase(frame);
        }
        return windows;
    };
    std::set<std::string> icon;
    ASSERT_TRUE(testing_support::Eventually([&] { return !(icon = programWindows()).empty(); }))
        << "no tray icon appeared";
    testing_support::RunShell("xdotool mousemove --window " + *icon.begin() + " 8 8 click 1");
    ASSERT_TRUE(testing_support::Eventually([&] { return programWindows().size() > icon.size(); }))
        << "clicking the icon opened no menu";
    // The last item, "Esci", selected: the screenshot shows it highlighted.
    testing_support::RunShell("xdotool key Up");
    Screenshot("tray-menu.png");
    const pid_t running = agent.pid;
    testing_support::RunShell("xdotool key Return");
    EXPECT_EQ(agent.WaitForExit(running), 0);
    EXPECT_EQ(agent.InstanceRecords(), "");
}

TEST_F(TrayTest, AutoStartOptionsWriteAndRemoveTheEntry) {
    AgentProcess agent;
    const std::string config = agent.home.File("config");
    const std::string entry = config + "/autostart/quorix.desktop";
    const std::vector<std::string> environment = {"XDG_CONFIG_HOME=" + config, "QUORIX_INSTCERT=N"};
    ASSERT_EQ(agent.Run({"--autostart-on", "--exit"}, environment), 0);
    const std::string text = testing_support::RunShell("cat '" + entry + "' 2>/dev/null");
    EXPECT_NE(text.find("\nExec=" QUORIX_AGENT_PATH "\n"), std::string::npos) << text;
    // The Exec line as the desktop runs it (GLib's parser) starts this program.
    int code = -1;
    testing_support::RunShell(
        "/usr/bin/python3 -c 'import sys; from gi.repository import Gio; "
        "a = Gio.DesktopAppInfo.new_from_filename(sys.argv[1]); "
        "sys.exit(0 if a and a.get_executable() == sys.argv[2] else 1)' '" +
            entry + "' '" QUORIX_AGENT_PATH "'",
        &code);
    EXPECT_EQ(code, 0);
    // Removing it, and removing it again (nothing there), both succeed.
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(agent.Run({"--autostart-off"}, environment), 0) << round;
        EXPECT_EQ(testing_support::RunShell("test -e '" + entry + "' && echo there"), "") << round;
    }
}

}  // namespace
}  // namespace gui_tests
