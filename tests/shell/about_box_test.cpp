// The About box: its lines with and without the client program, and how it
// closes (a click of either button, or its timer).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "shell/shell_test.h"
#include "support/temp_dir.h"
#include "ui/shell/dlg_about.h"
#include "ui/shell/images.h"

namespace shell_tests {
namespace {

class AboutBoxTest : public ShellTest {};

TEST_F(AboutBoxTest, LinesNameTheVersionsAndTheClientProgram) {
    struct Case {
        bool clientInstalled;
        const char* third;
    } cases[] = {
        {false, "TARVO non installato!"},
        {true, "versione TARVO: 20180300"},
    };
    const char* oldHome = std::getenv("HOME");
    const std::string savedHome = oldHome != nullptr ? oldHome : "";
    for (const Case& c : cases) {
        testing_support::TempDir home;
        if (c.clientInstalled) {
            std::filesystem::create_directories(home.File("Quorix"));
            home.Write("Quorix/tarvo", "");
        }
        setenv("HOME", home.Path().c_str(), 1);
        const std::array<wxString, 3> lines = ui::AboutLines();
        EXPECT_EQ(lines[0], "Versione 20180300");
        EXPECT_EQ(lines[1], "versione FERLO: 20180300");
        EXPECT_EQ(lines[2], c.third);
    }
    setenv("HOME", savedHome.c_str(), 1);
}

TEST_F(AboutBoxTest, ClosesOnEitherClickAndByItself) {
    const wxBitmap splash = ui::SplashBitmap();
    ASSERT_TRUE(splash.IsOk());
    struct Case {
        const char* what;
        wxEventType click;  // none: the timer closes it
        int lifetimeMs;
    } cases[] = {
        {"left click", wxEVT_LEFT_DOWN, 600000},
        {"right click", wxEVT_RIGHT_DOWN, 600000},
        {"its timer", wxEVT_NULL, 50},
    };
    for (const Case& c : cases) {
        ui::DlgAbout about(splash, ui::AboutLines(), c.lifetimeMs);
        EXPECT_EQ(about.GetTitle(), "Informazioni su Quorix");
        EXPECT_EQ(about.GetClientSize(), splash.GetSize()) << c.what;
        if (c.click != wxEVT_NULL) {
            about.CallAfter([&about, &c] {
                wxMouseEvent click(c.click);
                about.ProcessWindowEvent(click);
            });
        }
        EXPECT_EQ(about.ShowModal(), ui::DlgAbout::kClosed) << c.what;
    }
}

}  // namespace
}  // namespace shell_tests
