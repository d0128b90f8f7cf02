// The Windows program keeps its settings in "Quorix.ini" beside the .exe,
// with Windows line ends and the pairing list under "Pairings".
#include <gtest/gtest.h>
#include <wx/filefn.h>

#include <string>

#include "portability/program_folder.h"
#include "support/files.h"
#include "ui/settings.h"

namespace {

TEST(WindowsSettingsFile, SettingsLiveInQuorixIniBesideTheProgram) {
    const wxString path = portability::ProgramFolder() + "Quorix.ini";
    ASSERT_FALSE(portability::ProgramFolder().empty());
    if (wxFileExists(path)) {
        wxRemoveFile(path);
    }
    {
        ui::Settings settings;
        settings.Read();
        settings.AddPairing("srv-1", "https://erp.example.com");
        settings.SetAllowMultiPairing(true);
        ASSERT_TRUE(settings.Write()) << path.utf8_string();
    }
    const std::string text = testing_support::ReadWholeFile(path.utf8_string());
    EXPECT_NE(text.find("\r\nPairings=srv-1;\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\r\ngkA3vL8d=1\r\n"), std::string::npos) << text;

    // Read back by the next start.
    ui::Settings again;
    again.Read();
    ASSERT_EQ(again.Pairings().size(), 1u);
    EXPECT_EQ(again.Pairings()[0].id, "srv-1");
    EXPECT_TRUE(again.AllowMultiPairing());
    again.Close();
    EXPECT_TRUE(wxRemoveFile(path));
}

}  // namespace
