// The tray menu as the toolkit builds it, its switches and its actions, with
// the real settings store and a real agent; the message boxes are answered
// by the test.
#include <gtest/gtest.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>

#include <deque>
#include <string>
#include <vector>

#include "shell/shell_test.h"
#include "support/agent_harness.h"
#include "support/temp_dir.h"
#include "ui/settings.h"
#include "ui/shell/main_frame.h"
#include "ui/shell/task_bar_icon.h"

namespace shell_tests {
namespace {

// One line per item: indentation for submenus, the label, the identifier
// when the item has a fixed one, and its state.
void Describe(const wxMenu& menu, const std::string& indent, std::vector<std::string>& lines) {
    for (const wxMenuItem* item : menu.GetMenuItems()) {
        if (item->IsSeparator()) {
            lines.push_back(indent + "-");
            continue;
        }
        std::string line = indent + item->GetItemLabelText().utf8_string();
        if (item->GetId() >= ui::kCmdExit && item->GetId() <= ui::kCmdToolsDisable) {
            line += " #" + std::to_string(item->GetId());
        }
        if (item->IsCheckable()) {
            line += item->IsChecked() ? " [x]" : " [ ]";
        }
        if (!item->IsEnabled()) {
            line += " (disabled)";
        }
        if (!item->GetHelp().empty()) {
            line += " help:" + item->GetHelp().utf8_string();
        }
        lines.push_back(line);
        if (item->GetSubMenu() != nullptr) {
            Describe(*item->GetSubMenu(), indent + "  ", lines);
        }
    }
}

class TrayMenuTest : public ShellTest {
  protected:
    // The settings file holds extra lines (such as "EnableUnsafe=1").
    void Start(const std::string& settingsFile = "") {
        icon.reset();
        settings.Close();
        settings.Read(dir.Write("local", settingsFile), dir.File("global"));
        actions.ask = [this](const wxString& text, long style) {
            questions.push_back(text.utf8_string());
            styles.push_back(style);
            const int answer = answers.empty() ? wxID_CANCEL : answers.front();
            if (!answers.empty()) {
                answers.pop_front();
            }
            return answer;
        };
        actions.writeConfig = [this] { calls.push_back("writeConfig"); };
        actions.reloadPrinters = [this] { calls.push_back("reloadPrinters"); };
        actions.registerCertificate = [this] { calls.push_back("registerCertificate"); };
        actions.setAutoStart = [this](bool enable) {
            calls.push_back(enable ? "setAutoStart(true)" : "setAutoStart(false)");
            return autoStartWorks;
        };
        actions.showAbout = [this] { calls.push_back("showAbout"); };
        actions.exit = [this] { calls.push_back("exit"); };
        icon = std::make_unique<ui::TaskBarIcon>(settings, *harness.agent, actions);
    }

    std::vector<std::string> Menu() {
        std::unique_ptr<wxMenu> menu(icon->CreatePopupMenu());
        std::vector<std::string> lines;
        Describe(*menu, "", lines);
        return lines;
    }

    // Chooses the item as the toolkit does when the user clicks it: the
    // event starts at the (sub)menu that holds the item.
    void Click(int id) {
        std::unique_ptr<wxMenu> menu(icon->CreatePopupMenu());
        wxMenu* holder = nullptr;
        ASSERT_NE(menu->FindItem(id, &holder), nullptr) << id;
        holder->SendEvent(id);
    }

    // The item's line in a freshly built menu.
    std::string Line(const std::string& label) {
        for (const std::string& line : Menu()) {
            if (line.find(label) != std::string::npos) {
                return line.substr(line.find_first_not_of(' '));
            }
        }
        return "<absent>";
    }

    testing_support::TempDir dir;
    testing_support::AgentHarness harness;
    ui::Settings settings;
    ui::TrayActions actions;
    std::unique_ptr<ui::TaskBarIcon> icon;
    std::deque<int> answers;
    std::vector<std::string> questions;
    std::vector<long> styles;
    std::vector<std::string> calls;
    bool autoStartWorks = true;
};

TEST_F(TrayMenuTest, ItemsWithAndWithoutTheOutdatedServersSwitch) {
    ASSERT_TRUE(harness.started);
    const std::string port = "Porta: " + std::to_string(harness.Port(true)) + " (disabled)";
    struct Case {
        const char* settingsFile;
        std::vector<std::string> security;
    } cases[] = {
        {"",
         {"  Consenti Sarnelo multipli #118 [ ]", "  Elimina pairing effettuati #119",
          "  Siti autorizzati\u2026"}},
        {"EnableUnsafe=\n",
         {"  Consenti Sarnelo multipli #118 [ ]", "  Elimina pairing effettuati #119",
          "  Siti autorizzati\u2026", "  -", "  Consenti Sarnelo obsoleti #120 [ ]"}},
    };
    for (const Case& c : cases) {
        Start(c.settingsFile);
        std::vector<std::string> expected = {port, "-", "Sicurezza"};
        expected.insert(expected.end(), c.security.begin(), c.security.end());
        for (const char* line :
             {"Strumenti", "  Aggiorna elenco stampanti #121", "  -",
              "  Registra Certificato SSL #122", "  Abilita esecuzione automatica #123",
              "  Disabilita esecuzione automatica #124", "Informazioni su... #109", "-",
              "Esci #104"}) {
            expected.push_back(line);
        }
        EXPECT_EQ(Menu(), expected) << "settings: " << c.settingsFile;
    }
}

TEST_F(TrayMenuTest, SwitchesFollowTheAnswerAndTheMenuShowsThem) {
    struct Case {
        int command;
        const char* label;
        std::vector<int> answers;  // one click per answer
        const char* question;
        const char* after;
    } cases[] = {
        {ui::kCmdMultiPairing,
         "multipli",
         {wxID_YES},
         "Consentire connessioni con Sarnelo aggiuntivi?",
         "Consenti Sarnelo multipli #118 [x]"},
        {ui::kCmdMultiPairing,
         "multipli",
         {wxID_YES, wxID_NO},
         "Consentire connessioni con Sarnelo aggiuntivi?",
         "Consenti Sarnelo multipli #118 [ ]"},
        {ui::kCmdAllowUnsecure,
         "obsoleti",
         {wxID_YES},
         "Consentire connessioni con Sarnelo più vecchi per questa sessione?",
         "Consenti Sarnelo obsoleti #120 [x]"},
        // Closing the box is no "yes".
        {ui::kCmdAllowUnsecure,
         "obsoleti",
         {wxID_YES, wxID_CANCEL},
         "Consentire connessioni con Sarnelo più vecchi per questa sessione?",
         "Consenti Sarnelo obsoleti #120 [ ]"},
    };
    for (const Case& c : cases) {
        harness.agent->SetAllowUnsecure(false);
        Start("EnableUnsafe=1\n");
        questions.clear();
        for (int answer : c.answers) {
            answers.push_back(answer);
            Click(c.command);
        }
        EXPECT_EQ(Line(c.label), c.after) << c.question;
        ASSERT_EQ(questions.size(), c.answers.size());
        EXPECT_EQ(questions[0], c.question);
        EXPECT_EQ(styles[0], wxYES_NO | wxNO_DEFAULT | wxICON_INFORMATION) << c.question;
    }
    // The store and the agent hold what the menu shows.
    EXPECT_FALSE(settings.AllowMultiPairing());
    EXPECT_FALSE(harness.agent->AllowUnsecure());
}

TEST_F(TrayMenuTest, DeletingPairingsAsksOnlyWhenThereAreSome) {
    struct Case {
        const char* settingsFile;
        std::deque<int> answers;
        size_t questionsAsked;
        size_t pairingsLeft;
        bool written;
    } cases[] = {
        {"", {}, 0, 0, false},
        {"Huxj88hA=srv-1;srv-2;\n", {wxID_CANCEL}, 1, 2, false},
        {"Huxj88hA=srv-1;srv-2;\n", {wxID_OK}, 1, 0, true},
    };
    for (const Case& c : cases) {
        questions.clear();
        styles.clear();
        calls.clear();
        answers = c.answers;
        Start(c.settingsFile);
        Click(ui::kCmdResetPairing);
        ASSERT_EQ(questions.size(), c.questionsAsked) << c.settingsFile;
        if (c.questionsAsked > 0) {
            EXPECT_EQ(questions[0], "Eliminare tutti pairing effettuati?");
            EXPECT_EQ(styles[0], wxOK | wxCANCEL | wxICON_INFORMATION);
        }
        EXPECT_EQ(settings.Pairings().size(), c.pairingsLeft) << c.settingsFile;
        EXPECT_EQ(calls == std::vector<std::string>{"writeConfig"}, c.written) << c.settingsFile;
    }
}

TEST_F(TrayMenuTest, ToolsAboutAndExitCallTheirOperations) {
    struct Case {
        int command;
        bool autoStartWorks;
        std::vector<std::string> calls;
        const char* failure;  // the box shown afterwards, if any
    } cases[] = {
        {ui::kCmdToolsPrinters, true, {"reloadPrinters"}, nullptr},
        {ui::kCmdToolsCertreg, true, {"registerCertificate"}, nullptr},
        {ui::kCmdToolsEnable, true, {"setAutoStart(true)"}, nullptr},
        {ui::kCmdToolsDisable, true, {"setAutoStart(false)"}, nullptr},
        {ui::kCmdToolsEnable,
         false,
         {"setAutoStart(true)"},
         "Impossibile inserire Quorix in avvio automatico"},
        {ui::kCmdToolsDisable,
         false,
         {"setAutoStart(false)"},
         "Impossibile rimuovere Quorix dall'avvio automatico"},
        {ui::kCmdAbout, true, {"showAbout"}, nullptr},
        {ui::kCmdExit, true, {"exit"}, nullptr},
    };
    Start();
    for (const Case& c : cases) {
        calls.clear();
        questions.clear();
        autoStartWorks = c.autoStartWorks;
        Click(c.command);
        EXPECT_EQ(calls, c.calls) << c.command;
        EXPECT_EQ(questions,
                  c.failure ? std::vector<std::string>{c.failure} : std::vector<std::string>{})
            << c.command;
    }
}

TEST_F(TrayMenuTest, TheMainFrameAnswersExitAndAbout) {
    Start();
    auto* frame = new ui::MainFrame(actions);
    for (int id : {ui::kCmdAbout, ui::kCmdExit}) {
        wxCommandEvent event(wxEVT_MENU, id);
        frame->ProcessWindowEvent(event);
    }
    EXPECT_EQ(calls, (std::vector<std::string>{"showAbout", "exit"}));
    EXPECT_EQ(frame->GetTitle(), "Quorix");
    frame->Destroy();
}

}  // namespace
}  // namespace shell_tests
