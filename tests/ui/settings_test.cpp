// The settings store: defaults, the legacy key's migration, the pairing list
// rules, origins beside it, and the shared keys with their fallback.
#include <gtest/gtest.h>
#include <wx/log.h>

#include <string>

#include "support/files.h"
#include "support/temp_dir.h"
#include "ui/settings.h"
#include "ui/settings_file.h"

namespace {

// "<pairing list key>=<value>": the key is the platform's.
std::string List(const std::string& value) {
    return std::string(ui::kPairingsKey) + "=" + value;
}

class SettingsTest : public ::testing::Test {
  protected:
    void Load(const std::string& local, const std::string& global = "") {
        settings.Close();
        if (!local.empty()) {
            dir.Write("local", local);
        }
        if (!global.empty()) {
            dir.Write("global", global);
        }
        settings.Read(wxString::FromUTF8(dir.File("local")),
                      wxString::FromUTF8(dir.File("global")));
    }
    // The file as written, line ends read as "\n" (the Windows build ends
    // its lines with "\r\n").
    std::string Saved() {
        EXPECT_TRUE(settings.Write());
        std::string text = testing_support::ReadWholeFile(dir.File("local"));
        std::erase(text, '\r');
        return text;
    }
    std::vector<wxString> Ids() {
        std::vector<wxString> ids;
        for (const ui::Pairing& p : settings.Pairings()) {
            ids.push_back(p.id);
        }
        return ids;
    }
    testing_support::TempDir dir;
    ui::Settings settings;
};

TEST_F(SettingsTest, NoFileGivesTheDefaultsAndWritesTheKeysButNoPorts) {
    Load("");
    EXPECT_EQ(settings.PlainPort(), 8081);
    EXPECT_EQ(settings.TlsPort(), 8444);
    EXPECT_EQ(settings.LogLevel(), 1u);
    EXPECT_EQ(wxLog::GetLogLevel(), 1u);
    EXPECT_TRUE(settings.Pairings().empty());
    EXPECT_FALSE(settings.AllowMultiPairing());
    EXPECT_FALSE(settings.UnsafeOffered());
    EXPECT_EQ(Saved(), "LogLevel=1\nLogOnFile=0\nLogFileName=\nwVvHW8c8=\n" + List("") +
                           "\ngkA3vL8d=0\nPairingOrigins=\n");
}

TEST_F(SettingsTest, TheLegacyClientCertificateKeyMovesToItsNewName) {
    Load("ClientCertificate=x\nwVvHW8c8=old\n");
    EXPECT_EQ(settings.ClientCertificate(), "x");
    const std::string saved = Saved();
    EXPECT_EQ(saved.find("ClientCertificate"), std::string::npos) << saved;
    EXPECT_NE(saved.find("wVvHW8c8=x\n"), std::string::npos) << saved;
}

TEST_F(SettingsTest, PairingListRules) {
    struct Case {
        const char* stored;
        std::vector<wxString> ids;
        const char* written;
    } cases[] = {
        {"a;b;a;", {"a", "b"}, "a;b;\n"},
        {";a", {"", "a"}, ";a;\n"},
        {"a", {"a"}, "a;\n"},
        {"A;a;", {"A", "a"}, "A;a;\n"},
        {"", {}, "\n"},
    };
    for (const Case& c : cases) {
        Load(List(c.stored) + "\n");
        EXPECT_EQ(Ids(), c.ids) << c.stored;
        EXPECT_NE(Saved().find(List(c.written)), std::string::npos) << c.stored;
    }
}

TEST_F(SettingsTest, OriginsAreKeptBesideThePairingsAndSurviveAReload) {
    Load(List("srv-1;srv-2;\ngkA3vL8d=1\n"));
    EXPECT_TRUE(settings.AllowMultiPairing());
    const wxString odd = "https://a.example:8443/x;y=z,w%";
    settings.AddPairing("srv-1", "https://erp.example.com");
    settings.AddPairing("srv-1", odd);
    settings.AddPairing("srv-3", "http://localhost:3000");
    settings.AddPairing("srv-2", "https://first.example");
    const std::string saved = Saved();
    EXPECT_NE(saved.find(List("srv-1;srv-2;srv-3;\n")), std::string::npos) << saved;

    Load("");  // the file written above
    const std::vector<ui::Pairing> pairings = settings.Pairings();
    ASSERT_EQ(pairings.size(), 3u);
    EXPECT_EQ(pairings[0].origins, (std::vector<wxString>{"https://erp.example.com", odd}));
    EXPECT_EQ(pairings[1].origins, (std::vector<wxString>{"https://first.example"}));
    EXPECT_EQ(pairings[2].origins, (std::vector<wxString>{"http://localhost:3000"}));
}

TEST_F(SettingsTest, SharedKeysComeFromTheFilesWithTheBuiltInsAsFallback) {
    Load("");
    const std::string identified = settings.IdentifiedServerKey();
    EXPECT_EQ(identified.size(), 256u);
    EXPECT_EQ(identified.rfind("wE1ag7r6", 0), 0u);
    EXPECT_EQ(settings.AnonymousServerKey().rfind("KDSQn8tF", 0), 0u);
    // The built-in values are never written into the user's file.
    EXPECT_EQ(Saved().find("ServerKey"), std::string::npos);

    // The system-wide file can replace them; the per-user file wins.
    Load(
        "IdentifiedServerKey=userKey\n",
        "IdentifiedServerKey=siteKey\nAnonymousServerKey=siteAnon\nH8xHpsPf=9001\nEnableUnsafe=\n");
    EXPECT_EQ(settings.IdentifiedServerKey(), "userKey");
    EXPECT_EQ(settings.AnonymousServerKey(), "siteAnon");
    EXPECT_EQ(settings.PlainPort(), 9001);
    EXPECT_TRUE(settings.UnsafeOffered());
}

}  // namespace
