// The alias block (family 4, command 2) and the companion family (100) over
// real WebSocket frames, and the client program's look-ups.
#include <filesystem>
#include <fstream>

#include "http/connection.h"
#include "json/json.h"
#include "protocol/exec_fixture.h"
#include "protocol/families.h"
#include "protocol/tarvo.h"

namespace exec_tests {
namespace {

struct Setting {
    int protocol;
    bool tls;
};

class FerloFamilyTest : public ::testing::TestWithParam<Setting> {
  protected:
    void SetUp() override {
        wtcRegisterFamilies(agent.agent->Families());
        ASSERT_TRUE(agent.started);
        ASSERT_TRUE(session.Open(agent, GetParam().tls));
        desk.env.Set("KV_FERLO_CNF", desk.root.File("cnf/of/ferlo"));
        desk.env.Set("QUORIX_WORKDIR", "/work dir/q");
    }

    // The alias block's inner object; a failed parse gives a non-object.
    static util::JsonValue Alias(FamilySession& s, const std::string& server,
                                 unsigned short workstation) {
        const std::string text =
            s.Call(4, 2, FamilySession::Str(server) + FamilySession::U16(workstation));
        util::JsonValue value;
        if (util::JsonReader::Parse(wxString::FromUTF8(text.c_str()), value, false) != 0 ||
            value.Size() != 1) {
            ADD_FAILURE() << text;
            return util::JsonValue();
        }
        return value["response"];
    }
    static std::string Text(const util::JsonValue& alias, const char* member) {
        return std::string(alias[member].AsString().utf8_str());
    }

    DesktopHome desk;
    testing_support::AgentHarness agent;
    FamilySession session{GetParam().protocol};
};

TEST_P(FerloFamilyTest, BlockDescribesTheSessionWithoutTheClientProgram) {
    const util::JsonValue alias = Alias(session, "srv-a", 7);
    ASSERT_TRUE(alias.IsObject());
    std::vector<std::string> names;
    for (const auto& member : alias.Members()) {
        names.push_back(std::string(wxString(member.first).utf8_str()));
    }
    EXPECT_EQ(names, (std::vector<std::string>{"SESSIONNAME", "HOSTNAME", "PLINDER_THINCLIENT",
                                               "PLINDER_PLATFORM", "ZNR_ACUTHINTYPE", "ZNR_OSVER",
                                               "ZNR_PID", "ZNR_DIR", "ID_POSTAZIONE", "ZNR_DIRTMP",
                                               "QUORIX_WORKDIR"}));
    EXPECT_EQ(Text(alias, "SESSIONNAME"), "Console");
    EXPECT_FALSE(Text(alias, "HOSTNAME").empty());
    EXPECT_EQ(Text(alias, "PLINDER_THINCLIENT"), "WINDOWS");
    EXPECT_EQ(Text(alias, "PLINDER_PLATFORM"), "LINUX");
    EXPECT_EQ(Text(alias, "ZNR_ACUTHINTYPE"), "RENDERING");
    int major = -1, minor = -1;
    EXPECT_EQ(std::sscanf(Text(alias, "ZNR_OSVER").c_str(), "%d.%d", &major, &minor), 2);
    EXPECT_GT(major, 0);
    EXPECT_EQ(Text(alias, "ZNR_DIR"), desk.Home() + "/Quorix");
    EXPECT_TRUE(alias["ID_POSTAZIONE"].IsInt());
    EXPECT_EQ(alias["ID_POSTAZIONE"].AsInt(), 7);
    const std::string pid = Text(alias, "ZNR_PID");
    EXPECT_EQ(Text(alias, "ZNR_DIRTMP"), desk.root.File("tmp/ferlo_tmp_" + pid + "_"));
    EXPECT_TRUE(std::filesystem::is_directory(Text(alias, "ZNR_DIRTMP")));
    EXPECT_EQ(Text(alias, "QUORIX_WORKDIR"), "/work dir/q");
    // No client program, no work folder.
    EXPECT_FALSE(std::filesystem::exists(desk.Home() + "/Quorix/workdir"));
}

TEST_P(FerloFamilyTest, SessionIdentifierIsStablePerSessionAndDiffersAcrossSessions) {
    const std::string first = Text(Alias(session, "srv", 1), "ZNR_PID");
    EXPECT_EQ(Text(Alias(session, "srv", 1), "ZNR_PID"), first);
    EXPECT_FALSE(first.empty());
    EXPECT_EQ(first.find_first_not_of("0123456789ABCDEF"), std::string::npos) << first;

    FamilySession other{GetParam().protocol};
    ASSERT_TRUE(other.Open(agent, GetParam().tls));
    EXPECT_NE(Text(Alias(other, "srv", 1), "ZNR_PID"), first);
}

TEST_P(FerloFamilyTest, FirstWorkstationOfAServerIsRememberedInTheUsersIniFile) {
    const std::string folder = desk.root.File("cnf/of/ferlo");
    ASSERT_FALSE(std::filesystem::exists(folder));
    EXPECT_EQ(Alias(session, "srv-a", 7)["ID_POSTAZIONE"].AsInt(), 7);
    // The session's server gave no login name.
    const std::string ini = folder + "/local.ini";
    ASSERT_TRUE(std::filesystem::exists(ini));
    EXPECT_NE(desk.ReadFile(ini).find("srv-a=7"), std::string::npos) << desk.ReadFile(ini);

    EXPECT_EQ(Alias(session, "srv-a", 9)["ID_POSTAZIONE"].AsInt(), 7);
    EXPECT_EQ(Alias(session, "srv-b", 9)["ID_POSTAZIONE"].AsInt(), 9);
    // "none" counts as nothing stored.
    std::ofstream(ini) << "[ID_POSTAZIONE]\nsrv-a=none\n";
    EXPECT_EQ(Alias(session, "srv-a", 4)["ID_POSTAZIONE"].AsInt(), 4);
    EXPECT_EQ(Alias(session, "srv-a", 5)["ID_POSTAZIONE"].AsInt(), 4);
}

TEST_P(FerloFamilyTest, ClientProgramAddsItsMembersAndAFreshWorkFolder) {
    desk.InstallClientProgram();
    desk.env.Unset("KV_FERLO_CNF");
    const util::JsonValue alias = Alias(session, "srv", 3);
    const std::string folder = desk.Home() + "/Quorix";
    EXPECT_EQ(Text(alias, "ZNR_TARVODIR"), folder);
    EXPECT_EQ(Text(alias, "ZNR_TARVOVER"), "20500001");
    // Without KV_FERLO_CNF the INI file lives in the client program's folder.
    EXPECT_TRUE(std::filesystem::exists(folder + "/cnf/local.ini"));
    const std::string work = folder + "/workdir/" + Text(alias, "ZNR_PID");
    ASSERT_TRUE(std::filesystem::is_directory(work));
    std::ofstream(work + "/left-over").close();
    Alias(session, "srv", 3);
    EXPECT_TRUE(std::filesystem::is_directory(work));
    EXPECT_FALSE(std::filesystem::exists(work + "/left-over"));
}

TEST_P(FerloFamilyTest, CompanionCallAlwaysAnswersTrue) {
    const std::string v = FamilySession::Str("1.2.3"), url = FamilySession::Str("http://x/u");
    EXPECT_EQ(session.Call(100, 1, ""), "{\"response\": true}");
    EXPECT_EQ(session.Call(100, 1, v), "{\"response\": true}");
    EXPECT_EQ(session.Call(100, 1, v + url + FamilySession::Str("20990101")),
              "{\"response\": true}");
    EXPECT_TRUE(session.SendsNoAnswer(100, FamilySession::U16(2)));
    EXPECT_TRUE(session.SendsNoAnswer(100, std::string(1, '\1')));
}

INSTANTIATE_TEST_SUITE_P(Protocols, FerloFamilyTest,
                         ::testing::Values(Setting{0, false}, Setting{1, true}), [](const auto& p) {
                             return "protocol" + std::to_string(p.param.protocol);
                         });

TEST(ClientProgram, PresenceFolderAndVersion) {
    DesktopHome desk;
    wxString folder, version;
    EXPECT_FALSE(tarvoReadInfo(folder, version));
    EXPECT_EQ(folder, wxString::FromUTF8((desk.Home() + "/Quorix").c_str()));
    EXPECT_FALSE(tarvoCheckInstall(nullptr));

    desk.InstallClientProgram();
    EXPECT_TRUE(tarvoReadInfo(folder, version));
    EXPECT_EQ(version, "20180300");
    EXPECT_TRUE(tarvoCheckInstall(nullptr));
    wxString shown;
    EXPECT_TRUE(tarvoGetVersion(shown));
    EXPECT_EQ(shown, "20180300");

    desk.env.Unset("HOME");
    folder.clear();
    EXPECT_FALSE(tarvoReadInfo(folder, version));
    EXPECT_TRUE(folder.empty());
}

}  // namespace
}  // namespace exec_tests
