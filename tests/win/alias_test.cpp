// The alias block (execution family, command 2) of the Windows program: its
// platform values, the client program from the registry, and the paths in
// double quotes when they hold a space.
// winsock2.h brings windows.h, after itself as the socket helpers need it.
#include <winsock2.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "json/json.h"
#include "protocol/families.h"
#include "protocol/family_session.h"
#include "support/temp_dir.h"
#include "support/wait.h"
#include "wtc/session.h"

namespace protocol_tests {
namespace {

constexpr wchar_t kClientKey[] = L"Software\\Vantrel\\Morvik\\TARVO";

class WindowsAlias : public FamilySession {
  protected:
    void SetUp() override {
        FamilySession::SetUp();
        // The C library's copy of the environment is what the block reads.
        _putenv_s("KV_FERLO_CNF", dir.File("cnf").c_str());
        _putenv_s("QUORIX_WORKDIR", "C:\\lavoro\\q");
    }
    void TearDown() override {
        RegDeleteKeyValueW(HKEY_CURRENT_USER, kClientKey, L"Dir");
        RegDeleteKeyValueW(HKEY_CURRENT_USER, kClientKey, L"Ver");
        _putenv_s("KV_FERLO_CNF", "");
        _putenv_s("QUORIX_WORKDIR", "");
        FamilySession::TearDown();
    }
    static void SetText(const wchar_t* name, const std::string& value) {
        const std::wstring text = wxString::FromUTF8(value.c_str()).ToStdWstring();
        ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, kClientKey, name, REG_SZ, text.c_str(),
                                  static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t))),
                  ERROR_SUCCESS);
    }
    static void SetNumber(const wchar_t* name, DWORD value) {
        ASSERT_EQ(
            RegSetKeyValueW(HKEY_CURRENT_USER, kClientKey, name, REG_DWORD, &value, sizeof value),
            ERROR_SUCCESS);
    }
    util::JsonValue Alias(int request, unsigned short workstation) {
        std::string text = Ask(request, 4, U16(2) + Str("srv-w") + U16(workstation));
        if (!text.empty() && text.back() == '\0') {
            text.pop_back();
        }
        util::JsonValue value;
        if (util::JsonReader::Parse(wxString::FromUTF8(text.c_str()), value, false) != 0) {
            ADD_FAILURE() << text;
            return util::JsonValue();
        }
        return value["response"];
    }
    static std::string Member(const util::JsonValue& alias, const char* name) {
        return std::string(alias[name].AsString().utf8_str());
    }

    testing_support::TempDir dir;
};

TEST_P(WindowsAlias, DescribesAWindowsSessionWithoutTheClientProgram) {
    const util::JsonValue alias = Alias(1, 7);
    ASSERT_TRUE(alias.IsObject());
    EXPECT_EQ(Member(alias, "PLINDER_PLATFORM"), "WINDOWS");
    EXPECT_EQ(Member(alias, "PLINDER_THINCLIENT"), "WINDOWS");
    EXPECT_FALSE(Member(alias, "HOSTNAME").empty());
    int major = -1, minor = -1;
    char rest = 0;
    EXPECT_EQ(std::sscanf(Member(alias, "ZNR_OSVER").c_str(), "%d.%d%c", &major, &minor, &rest), 2)
        << Member(alias, "ZNR_OSVER");
    EXPECT_GT(major, 0);
    EXPECT_EQ(alias["ID_POSTAZIONE"].AsInt(), 7);
    EXPECT_FALSE(alias.HasMember("ZNR_TARVODIR"));
    EXPECT_FALSE(alias.HasMember("ZNR_TARVOVER"));
    EXPECT_TRUE(std::filesystem::exists(dir.File("cnf/local.ini")));
    EXPECT_EQ(Member(alias, "QUORIX_WORKDIR"), "C:\\lavoro\\q");

    // A version of 0 means not installed, whatever the folder.
    SetText(L"Dir", dir.File("tarvo"));
    SetNumber(L"Ver", 0);
    const util::JsonValue zero = Alias(2, 7);
    EXPECT_FALSE(zero.HasMember("ZNR_TARVOVER"));
    EXPECT_EQ(Member(zero, "ZNR_DIR"), dir.File("tarvo"));
}

TEST_P(WindowsAlias, TheRegistrysClientProgramWithPathsQuotedWhenTheyHoldASpace) {
    const std::string folder = dir.File("Tarvo Client");
    SetText(L"Dir", folder);
    SetText(L"Ver", "20500123");
    _putenv_s("KV_FERLO_CNF", "");
    _putenv_s("QUORIX_WORKDIR", "C:\\con spazio\\q");
    const util::JsonValue alias = Alias(1, 3);
    ASSERT_TRUE(alias.IsObject());
    EXPECT_EQ(Member(alias, "ZNR_TARVODIR"), "\"" + folder + "\"");
    EXPECT_EQ(Member(alias, "ZNR_DIR"), "\"" + folder + "\"");
    EXPECT_EQ(Member(alias, "ZNR_TARVOVER"), "20500123");
    EXPECT_EQ(Member(alias, "QUORIX_WORKDIR"), "\"C:\\con spazio\\q\"");
    // The work folder and the INI file live in the program's folder itself.
    EXPECT_TRUE(std::filesystem::is_directory(folder + "/workdir/" + Member(alias, "ZNR_PID")));
    EXPECT_TRUE(std::filesystem::exists(folder + "/cnf/local.ini"));

    // A version stored as a number counts the same.
    SetNumber(L"Ver", 20500124);
    EXPECT_EQ(Member(Alias(2, 3), "ZNR_TARVOVER"), "20500124");
}

// The login name comes from the page's server: its folder separators and
// drive colons must not take the INI file out of the configuration folder.
TEST(WindowsAliasLogin, TheIniFileStaysInTheConfigurationFolder) {
    testing_support::TempDir dir;
    testing_support::AgentOptions options;
    options.sessionOpener = [](wtc::Agent& agent, http::Connection* connection, http::Message*) {
        agent.AdmitSession(connection, 0);
        wtc::Session::Identity identity;
        identity.loginName = "..\\..\\C:fuori/via";
        wtc::wtcGetSession(connection)->SetIdentity(identity);
        connection->Send(http::Message("OK"));
    };
    testing_support::AgentHarness agent(options);
    wtcRegisterFamilies(agent.agent->Families());
    ASSERT_TRUE(agent.started);
    testing_support::TestClient client;
    ASSERT_TRUE(agent.OpenSession(client, false, 0));
    const std::string folder = dir.File("cnf/deep");
    _putenv_s("KV_FERLO_CNF", folder.c_str());
    ASSERT_TRUE(
        client.SendFrame(http::Message::Binary, U16(1) + U16(4) + U16(2) + Str("srv-l") + U16(4)));
    testing_support::Frame answer;
    ASSERT_TRUE(client.ReadFrame(answer));
    _putenv_s("KV_FERLO_CNF", "");
    ASSERT_GT(answer.payload.size(), 7u);
    const std::string text = answer.payload.substr(6, answer.payload.size() - 7);
    util::JsonValue block;
    ASSERT_EQ(util::JsonReader::Parse(wxString::FromUTF8(text.c_str()), block, false), 0) << text;
    EXPECT_EQ(block["response"]["ID_POSTAZIONE"].AsInt(), 4) << text;
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.Path())) {
        if (entry.is_regular_file()) {
            names.push_back(entry.path().lexically_relative(dir.Path()).generic_string());
        }
    }
    EXPECT_EQ(names, std::vector<std::string>{"cnf/deep/.._.._C_fuori_via.ini"});
    client.Close();
    EXPECT_TRUE(testing_support::Eventually([&] { return agent.agent->LiveWorkers() == 0; }));
}

INSTANTIATE_TEST_SUITE_P(Protocols, WindowsAlias, ::testing::Values(0),
                         [](const auto& p) { return "protocol" + std::to_string(p.param); });

}  // namespace
}  // namespace protocol_tests
