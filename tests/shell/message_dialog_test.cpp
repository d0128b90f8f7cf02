// The pairing question as the program shows it under an Italian desktop:
// the toolkit's stock buttons in Italian and the text without blank lines
// between its lines. A screenshot of it is kept with the test artifacts.
#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/msgdlg.h>
#include <wx/stattext.h>

#include <algorithm>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <vector>

#include "shell/shell_test.h"
#include "support/agent_harness.h"
#include "support/page_session.h"
#include "support/scripted_desk.h"
#include "support/shell.h"
#include "support/temp_dir.h"
#include "ui/app/message_dialog.h"
#include "ui/shell/desktop_language.h"

namespace shell_tests {
namespace {

struct Widgets {
    std::vector<wxString> buttons;
    std::vector<wxString> lines;  // the static texts, in order
    int tallestLine = 0;          // the greatest height of a static text
};

void CollectWidgets(wxWindow* window, Widgets& widgets) {
    for (wxWindow* child : window->GetChildren()) {
        if (auto* button = dynamic_cast<wxButton*>(child)) {
            widgets.buttons.push_back(button->GetLabelText());
        } else if (auto* label = dynamic_cast<wxStaticText*>(child)) {
            widgets.lines.push_back(label->GetLabel());
            widgets.tallestLine = std::max(widgets.tallestLine, label->GetSize().y);
        }
        CollectWidgets(child, widgets);
    }
}

// The question the agent asks when a page of an unknown server opens a
// session (answered "no" by the scripted desk).
wxString AskedPairingQuestion() {
    auto desk = std::make_shared<testing_support::ScriptedDesk>();
    testing_support::AgentOptions options;
    options.realOpening = true;
    options.desk = desk;
    testing_support::AgentHarness harness(options);
    testing_support::PageOptions page;
    page.identifiedKey = testing_support::TestKeys().identified;
    page.anonymousKey = testing_support::TestKeys().anonymous;
    testing_support::TestClient client;
    if (!harness.started || !client.Connect(harness.Port(true), true) ||
        !testing_support::UpgradeAsPage(client, page)) {
        return wxString();
    }
    testing_support::AnswerChallenge(client, testing_support::SendOpening(client, page));
    const std::vector<wxString> questions = desk->Questions();
    return questions.empty() ? wxString() : questions.front();
}

class MessageDialogTest : public ShellTest {};

TEST_F(MessageDialogTest, ThePairingQuestionInItalian) {
    // An Italian locale of the test's own, generated where the C library is
    // pointed at it: nothing of the machine's locales is needed or changed.
    testing_support::TempDir locales;
    testing_support::RunShell("localedef -i it_IT -f UTF-8 " + locales.File("it_IT.UTF-8") +
                              " >/dev/null 2>&1");
    ASSERT_TRUE(std::filesystem::exists(locales.File("it_IT.UTF-8/LC_MESSAGES")))
        << "localedef could not build it_IT.UTF-8 (package locales)";
    setenv("LOCPATH", locales.Path().c_str(), 1);
    setenv("LANG", "it_IT.UTF-8", 1);
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANGUAGE"}) {
        unsetenv(name);
    }
    ASSERT_TRUE(ui::UseDesktopLanguage()) << "no Italian catalog of the toolkit (wx3.2-i18n)";

    const wxString question = AskedPairingQuestion();
    ASSERT_NE(question.Find("\r\n"), wxNOT_FOUND) << "the question: " << question;
    std::unique_ptr<wxGenericMessageDialog> dialog =
        ui::NewMessageDialog(nullptr, question, "Quorix", wxYES_NO | wxICON_QUESTION);
    // The dialog builds its widgets when it is shown modally: they are read
    // from inside its loop once it is on the screen, then it is answered.
    Widgets widgets;
    std::function<void()> inspect = [&] {
        if (!dialog->IsShownOnScreen()) {
            dialog->CallAfter(inspect);
            return;
        }
        CollectWidgets(dialog.get(), widgets);
        if (const char* artifacts = std::getenv("QUORIX_ARTIFACTS")) {
            testing_support::RunShell(std::string("import -window root '") + artifacts +
                                      "/pairing-question-it.png' 2>/dev/null");
        }
        dialog->EndModal(wxID_NO);
    };
    dialog->CallAfter(inspect);
    ASSERT_EQ(dialog->ShowModal(), wxID_NO);

    std::sort(widgets.buttons.begin(), widgets.buttons.end());
    EXPECT_EQ(widgets.buttons, (std::vector<wxString>{"No", wxString::FromUTF8("Sì")}));
    // Every line of the question is one line on the screen: no line end is
    // left in a label, where the toolkit would show it as an extra line.
    std::vector<wxString> expected;
    for (const wxString& line : wxSplit(question, '\n', '\0')) {
        wxString bare = line;
        bare.Replace("\r", "");
        if (!bare.empty()) {
            expected.push_back(bare);
        }
    }
    EXPECT_EQ(widgets.lines, expected);
    EXPECT_LT(widgets.tallestLine, 2 * dialog->GetCharHeight());
}

}  // namespace
}  // namespace shell_tests
