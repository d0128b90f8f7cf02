// The window "Siti autorizzati" opened from the tray menu, with the real
// settings store and a journal: it lists each paired origin with its
// capabilities and its own recent records, and its buttons take a
// capability back from the store.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/listbox.h>
#include <wx/menu.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "http/message.h"
#include "protocol/families.h"
#include "shell/shell_test.h"
#include "support/agent_harness.h"
#include "support/page_session.h"
#include "support/temp_dir.h"
#include "support/test_client.h"
#include "ui/settings.h"
#include "ui/shell/authorized_sites.h"
#include "ui/shell/task_bar_icon.h"
#include "wtc/file_journal.h"

namespace shell_tests {
namespace {

constexpr char kErp[] = "https://erp.example.com";
constexpr char kShop[] = "https://shop.example.com";

// The agent answers real session openings from the window's own store.
testing_support::AgentOptions WithJournal(std::shared_ptr<wtc::Journal> journal,
                                          wtc::PairingStore* store) {
    testing_support::AgentOptions options;
    options.journal = std::move(journal);
    options.pairingStore = store;
    options.realOpening = true;
    return options;
}

std::string U16(unsigned int value) {
    return {static_cast<char>((value >> 8) & 0xFF), static_cast<char>(value & 0xFF)};
}

class AuthorizedSitesTest : public ShellTest {
  protected:
    void SetUp() override {
        ShellTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        settings.Read(dir.Write("local", ""), dir.File("global"));
        settings.SetAllowMultiPairing(true);
        settings.AddPairing("srv-1", kErp);
        settings.AddPairing("srv-2", kShop);
        journal->Record({1765670400, kErp, "printing", "CLOSE", "stampante 'P', 3 righe"});
        journal->Record({1765670460, kShop, "files", "DELETE FILE", "'/tmp/x'"});
        icon = std::make_unique<ui::TaskBarIcon>(settings, *harness.agent, ui::TrayActions());
    }
    void TearDown() override {
        if (icon && icon->AuthorizedSites() != nullptr) {
            icon->AuthorizedSites()->Destroy();
            // The window goes while the store it shows still lives: a rebuild
            // it queued after a revocation runs before it is deleted.
            wxTheApp->ProcessPendingEvents();
            wxTheApp->ProcessIdle();
        }
        icon.reset();
    }

    void OpenFromMenu() {
        std::unique_ptr<wxMenu> menu(icon->CreatePopupMenu());
        wxMenu* holder = nullptr;
        ASSERT_NE(menu->FindItem(ui::kCmdAuthorizedSites, &holder), nullptr);
        holder->SendEvent(ui::kCmdAuthorizedSites);
        ASSERT_NE(icon->AuthorizedSites(), nullptr);
    }

    wxButton* RevokeButton(const char* id, const char* origin, wtc::Capability capability) {
        return dynamic_cast<wxButton*>(wxWindow::FindWindowByName(
            ui::AuthorizedSitesFrame::RevokeButtonName(id, origin, capability),
            icon->AuthorizedSites()));
    }

    std::vector<std::string> JournalShown(const std::string& id, const std::string& origin) {
        auto* list = dynamic_cast<wxListBox*>(
            wxWindow::FindWindowByName("giornale|" + id + "|" + origin, icon->AuthorizedSites()));
        std::vector<std::string> lines;
        if (list != nullptr) {
            for (const wxString& line : list->GetStrings()) {
                lines.push_back(line.utf8_string());
            }
        }
        return lines;
    }

    testing_support::TempDir dir;
    std::shared_ptr<wtc::FileJournal> journal = std::make_shared<wtc::FileJournal>(dir.File("j"));
    ui::Settings settings;
    testing_support::AgentHarness harness{WithJournal(journal, &settings)};
    std::unique_ptr<ui::TaskBarIcon> icon;
};

TEST_F(AuthorizedSitesTest, ListsEachOriginWithItsCapabilitiesAndItsOwnJournal) {
    OpenFromMenu();
    EXPECT_TRUE(icon->AuthorizedSites()->IsShown());
    // Origins paired before capabilities hold all five.
    for (const char* origin : {kErp}) {
        for (wtc::Capability capability : wtc::kAllCapabilities) {
            EXPECT_NE(RevokeButton("srv-1", origin, capability), nullptr)
                << wtc::CapabilityName(capability);
        }
    }
    EXPECT_NE(RevokeButton("srv-2", kShop, wtc::Capability::Network), nullptr);
    EXPECT_EQ(RevokeButton("srv-1", kShop, wtc::Capability::Network), nullptr);

    const std::vector<std::string> erp = JournalShown("srv-1", kErp);
    ASSERT_EQ(erp.size(), 1u);
    EXPECT_NE(erp[0].find("printing  CLOSE  stampante 'P', 3 righe"), std::string::npos) << erp[0];
    const std::vector<std::string> shop = JournalShown("srv-2", kShop);
    ASSERT_EQ(shop.size(), 1u);
    EXPECT_NE(shop[0].find("DELETE FILE  '/tmp/x'"), std::string::npos) << shop[0];

    // A second click brings the same window forward.
    ui::AuthorizedSitesFrame* first = icon->AuthorizedSites();
    OpenFromMenu();
    EXPECT_EQ(icon->AuthorizedSites(), first);
}

TEST_F(AuthorizedSitesTest, RevokingFromTheWindowTakesTheCapabilityFromTheStore) {
    OpenFromMenu();
    wxButton* button = RevokeButton("srv-1", kErp, wtc::Capability::Clipboard);
    ASSERT_NE(button, nullptr);
    wxCommandEvent click(wxEVT_BUTTON, button->GetId());
    click.SetEventObject(button);
    button->ProcessWindowEvent(click);

    const std::vector<wtc::Pairing> pairings = settings.Pairings();
    ASSERT_EQ(pairings.size(), 2u);
    ASSERT_EQ(pairings[0].grants.size(), 1u);
    std::vector<std::string> left;
    for (const wtc::CapabilityGrant& grant : pairings[0].grants[0]) {
        left.push_back(wtc::CapabilityName(grant.capability));
    }
    EXPECT_EQ(left, (std::vector<std::string>{"printing", "files", "programs", "network"}));
    // The other server's origin keeps everything.
    EXPECT_TRUE(pairings[1].grants.empty() || pairings[1].grants[0].size() == 5);

    // The window shows it: the button is gone, the others stay.
    EXPECT_TRUE(PumpUntil(
        [&] { return RevokeButton("srv-1", kErp, wtc::Capability::Clipboard) == nullptr; }));
    EXPECT_NE(RevokeButton("srv-1", kErp, wtc::Capability::Printing), nullptr);
}

// The whole way: a page's session is open, the user takes "files" back in the
// window, and the session's next file command is refused without running.
TEST_F(AuthorizedSitesTest, RevokingFromTheWindowRefusesTheNextCommandOfAnOpenSession) {
    wtcRegisterFamilies(harness.agent->Families());
    testing_support::PageOptions page;
    page.identifiedKey = testing_support::TestKeys().identified;
    page.anonymousKey = testing_support::TestKeys().anonymous;
    testing_support::TestClient client;
    ASSERT_TRUE(client.Connect(harness.Port(true), true));
    ASSERT_TRUE(testing_support::UpgradeAsPage(client, page));
    ASSERT_EQ(testing_support::AnswerChallenge(client, testing_support::SendOpening(client, page)),
              "OK");
    unsigned int requestId = 0;
    const auto makeDir = [&](const std::string& path) {
        const unsigned int id = ++requestId;
        const std::string frame = U16(5) + U16(id) + U16(2) + U16(6) +
                                  U16(static_cast<unsigned int>(path.size() + 1)) + path +
                                  std::string(1, '\0');
        testing_support::Frame answer;
        if (!client.SendFrame(http::Message::Binary, frame) || !client.ReadFrame(answer) ||
            answer.payload.size() < 8 || answer.payload.compare(0, 4, U16(5) + U16(id)) != 0) {
            return std::string("<no answer>");
        }
        return answer.payload.substr(8);
    };
    EXPECT_EQ(makeDir(dir.File("before")), std::string("{\"response\": true}") + '\0');

    OpenFromMenu();
    wxButton* button = RevokeButton("srv-1", kErp, wtc::Capability::Files);
    ASSERT_NE(button, nullptr);
    wxCommandEvent click(wxEVT_BUTTON, button->GetId());
    click.SetEventObject(button);
    button->ProcessWindowEvent(click);

    const std::string after = dir.File("after");
    EXPECT_EQ(makeDir(after), std::string("{\"response\": false, \"refused\": \"files\"}") + '\0');
    EXPECT_FALSE(std::filesystem::exists(after));
    EXPECT_TRUE(std::filesystem::is_directory(dir.File("before")));
}

}  // namespace
}  // namespace shell_tests
