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

TEST_F(SettingsTest, TheConnectionLimitIsReadWithinItsBounds) {
    const struct {
        const char* text;  // the file's line, or none
        size_t limit;
    } cases[] = {
        {"", 256},
        {"MaxConnections=1000\n", 1000},
        {"MaxConnections=1\n", 1},
        {"MaxConnections=65536\n", 65536},
        {"MaxConnections=65537\n", 256},
        {"MaxConnections=0\n", 256},
        {"MaxConnections=-5\n", 256},
        {"MaxConnections=many\n", 256},
    };
    for (const auto& c : cases) {
        Load(c.text);
        EXPECT_EQ(settings.MaxConnections(), c.limit) << c.text;
    }
}

TEST_F(SettingsTest, GrantsAreKeptBesideTheOriginsAndSurviveAReload) {
    using wtc::Capability;
    Load(List("srv-1;srv-2;\nPairingOrigins=srv-1=https%3A//old.example;\n") +
         "PairingLifetimeDays=30\n");
    EXPECT_EQ(settings.PairingLifetimeDays(), 30);
    const wxString odd = "https://a.example:8443/x;y=z,w%";
    settings.AddPairing("srv-1", "https://erp.example.com");
    settings.SetGrants("srv-1", "https://erp.example.com",
                       {{Capability::Printing, 1700000000, 1700000100}, {Capability::Files, 5, 0}});
    settings.SetGrants("srv-2", odd, {});
    settings.MarkUsed("srv-1", "https://erp.example.com", Capability::Files, 77);
    const std::string saved = Saved();
    // The older keys keep their format; the old origin has no grants entry.
    EXPECT_NE(saved.find(List("srv-1;srv-2;\n")), std::string::npos) << saved;
    EXPECT_NE(saved.find("PairingOrigins=srv-1=https://old.example,https://erp.example.com;"),
              std::string::npos)
        << saved;

    Load("");  // the file written above
    EXPECT_EQ(settings.PairingLifetimeDays(), 30);
    const std::vector<ui::Pairing> pairings = settings.Pairings();
    ASSERT_EQ(pairings.size(), 2u);
    // Stored without capabilities before: it still may do everything.
    const auto* old = wtc::GrantsOf(pairings[0], "https://old.example");
    ASSERT_NE(old, nullptr);  // given explicitly, as the origin after it has grants
    EXPECT_EQ(old->size(), 5u);
    const auto* erp = wtc::GrantsOf(pairings[0], "https://erp.example.com");
    ASSERT_NE(erp, nullptr);
    ASSERT_EQ(erp->size(), 2u);
    EXPECT_EQ((*erp)[0].capability, Capability::Printing);
    EXPECT_EQ((*erp)[0].grantedAt, 1700000000);
    EXPECT_EQ((*erp)[0].lastUsedAt, 1700000100);
    EXPECT_EQ((*erp)[1].capability, Capability::Files);
    EXPECT_EQ((*erp)[1].grantedAt, 5);
    EXPECT_EQ((*erp)[1].lastUsedAt, 77);
    ASSERT_EQ(pairings[1].origins, std::vector<wxString>{odd});
    const auto* none = wtc::GrantsOf(pairings[1], odd);
    ASSERT_NE(none, nullptr);
    EXPECT_TRUE(none->empty());

    // A file without the grants key (or with names of a newer version):
    // origins without an entry may do everything.
    Load(List("srv-1;\nPairingOrigins=srv-1=https%3A//a.example,https%3A//b.example;\n") +
         "PairingGrants=srv-1=https%3A//b.example=teleport:1:2+clipboard:3:4;\n");
    const std::vector<ui::Pairing> read = settings.Pairings();
    ASSERT_EQ(read.size(), 1u);
    ASSERT_EQ(read[0].grants.size(), 2u);
    EXPECT_EQ(read[0].grants[0].size(), 5u);
    ASSERT_EQ(read[0].grants[1].size(), 1u);
    EXPECT_EQ(read[0].grants[1][0].capability, Capability::Clipboard);
    Load(List("srv-1;\nPairingOrigins=srv-1=https%3A//a.example;\n"));
    EXPECT_EQ(wtc::GrantsOf(settings.Pairings()[0], "https://a.example"), nullptr);
    EXPECT_EQ(Saved().find("PairingGrants"), std::string::npos);
}

}  // namespace
