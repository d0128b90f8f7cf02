// The Windows launcher's check of the client program over real frames: a
// command naming it, on a session whose server announced a version and a
// package address (information command 1), asks to install an absent
// program, fetches and runs the package of an older one, and otherwise runs
// at once. The package comes from the test agent's own TLS server.
// winsock2.h brings windows.h, after itself as the socket helpers need it.
#include <winsock2.h>
#include <wx/wfstream.h>
#include <wx/zipstrm.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "protocol/families.h"
#include "protocol/fields.h"
#include "support/agent_harness.h"
#include "support/files.h"
#include "support/scripted_desk.h"
#include "support/temp_dir.h"
#include "support/test_client.h"
#include "support/wait.h"
#include "wtc/desk.h"

namespace protocol_tests {
namespace {

constexpr wchar_t kClientKey[] = L"Software\\Vantrel\\Morvik\\TARVO";
constexpr char kQuestion[] = "TARVO non presente, installare?";
constexpr char kDownloadError[] = "Durante il download di TARVO si è verificato un errore.";
constexpr char kProgress[] =
    "E' in corso il download da parte di Quorix del componente richiesto.\n"
    "L'operazione potrebbe richiedere alcuni minuti.\n\nAttendere...";
// The stand-in installer leaves "installed" in the file that this names.
constexpr char kInstaller[] = "@echo installed> \"%QUORIX_TARVO_MARKER%\"\r\n";

std::string ForwardSlashes(std::string path) {
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

std::string RetCode(int value) {
    return "{\"response\": {\"retCode\": " + std::to_string(value) + "}}";
}

// Packages left in the user's temporary folder by the check.
std::vector<std::filesystem::path> LeftPackages() {
    std::vector<std::filesystem::path> found;
    std::error_code error;
    for (const auto& entry :
         std::filesystem::directory_iterator(std::filesystem::temp_directory_path(), error)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("quorix-tarvo-", 0) == 0 && entry.path().extension() == ".zip") {
            found.push_back(entry.path());
        }
    }
    return found;
}

class TarvoInstall : public ::testing::Test {
  protected:
    void SetUp() override {
        testing_support::AgentOptions options;
        options.desk = desk;
        agent = std::make_unique<testing_support::AgentHarness>(options);
        wtcRegisterFamilies(agent->agent->Families());
        ASSERT_TRUE(agent->started);
        ASSERT_TRUE(agent->OpenSession(client, true, 0,
                                       "https://127.0.0.1:" + std::to_string(agent->Port(true))));
        marker = dir.File("installed.txt");
        ran = dir.File("ran.txt");
        SetEnvironmentVariableA("QUORIX_TARVO_MARKER", marker.c_str());
        RegDeleteKeyValueW(HKEY_CURRENT_USER, kClientKey, L"Ver");
        for (const auto& left : LeftPackages()) {
            std::filesystem::remove(left);
        }
    }
    void TearDown() override {
        client.Close();
        if (agent) {
            EXPECT_TRUE(
                testing_support::Eventually([this] { return agent->agent->LiveWorkers() == 0; }));
        }
        RegDeleteKeyValueW(HKEY_CURRENT_USER, kClientKey, L"Ver");
        SetEnvironmentVariableA("QUORIX_TARVO_MARKER", nullptr);
    }

    static void SetInstalledVersion(const std::wstring& version) {
        ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, kClientKey, L"Ver", REG_SZ, version.c_str(),
                                  static_cast<DWORD>((version.size() + 1) * sizeof(wchar_t))),
                  ERROR_SUCCESS);
    }

    std::string Ask(int family, const std::string& rest) {
        const int id = ++lastRequest;
        if (!client.SendFrame(
                http::Message::Binary,
                U16(static_cast<unsigned>(id)) + U16(static_cast<unsigned>(family)) + rest)) {
            return "<not sent>";
        }
        testing_support::Frame answer;
        if (!client.ReadFrame(answer) || answer.payload.size() < 6 ||
            answer.payload.compare(0, 2, U16(static_cast<unsigned>(id))) != 0) {
            return "<no answer>";
        }
        std::string text = answer.payload.substr(6);
        if (!text.empty() && text.back() == '\0') {
            text.pop_back();
        }
        return text;
    }
    // The server's announcement of the version it expects and the package.
    void Announce(unsigned int version, const std::string& address) {
        ASSERT_EQ(Ask(111, U16(1) + U32(version) + Str(address)), "{\"response\": true}");
    }
    // A command naming the client program that leaves ran.txt when it runs.
    std::string RunNamingTheProgram() {
        std::string path = ran;
        std::replace(path.begin(), path.end(), '/', '\\');
        return Ask(
            4, U16(1) + Str("cmd.exe /c echo ran> \"" + path + "\" & rem tarvo.exe") + U16(0x0020));
    }
    // A ZIP package with the given entries, served by the agent's TLS server.
    std::string Package(const std::vector<std::pair<std::string, std::string>>& entries) {
        const std::string path = dir.File("package.zip");
        {
            wxFFileOutputStream file(wxString::FromUTF8(path.c_str()));
            wxZipOutputStream zip(file);
            for (const auto& [name, bytes] : entries) {
                zip.PutNextEntry(wxString::FromUTF8(name.c_str()));
                zip.Write(bytes.data(), bytes.size());
            }
            EXPECT_TRUE(zip.Close());
        }
        return "https://127.0.0.1:" + std::to_string(agent->Port(true)) +
               "/localfs:" + ForwardSlashes(path);
    }
    bool Exists(const std::string& path) { return std::filesystem::exists(path); }

    std::shared_ptr<testing_support::ScriptedDesk> desk =
        std::make_shared<testing_support::ScriptedDesk>();
    testing_support::TempDir dir;
    std::unique_ptr<testing_support::AgentHarness> agent;
    testing_support::TestClient client;
    std::string marker, ran;
    int lastRequest = 1;
};

TEST_F(TarvoInstall, ADeclinedQuestionSkipsTheCommand) {
    Announce(20200101, Package({{"inst_tarvo.bat", kInstaller}}));
    desk->QueueAnswer(wtc::kDeskNo);
    EXPECT_EQ(RunNamingTheProgram(), RetCode(-1));
    ASSERT_EQ(desk->Questions().size(), 1u);
    EXPECT_EQ(desk->Questions()[0], kQuestion);
    EXPECT_TRUE(desk->ProgressCalls().empty());
    EXPECT_FALSE(Exists(ran));
    EXPECT_FALSE(Exists(marker));
}

TEST_F(TarvoInstall, WithoutNeedTheCommandRunsAtOnce) {
    const std::string package = Package({{"inst_tarvo.bat", kInstaller}});
    // Up to date, or newer than announced.
    for (const wchar_t* installed : {L"20200101", L"20210101"}) {
        SetInstalledVersion(installed);
        Announce(20200101, package);
        EXPECT_EQ(RunNamingTheProgram(), RetCode(0));
        EXPECT_TRUE(Exists(ran));
        std::filesystem::remove(ran);
    }
    // An older program, but the command does not name it.
    SetInstalledVersion(L"20190101");
    EXPECT_EQ(Ask(4, U16(1) + Str("cmd.exe /c exit 0") + U16(0x0020)), RetCode(0));
    EXPECT_TRUE(desk->Questions().empty());
    EXPECT_TRUE(desk->ProgressCalls().empty());
    EXPECT_FALSE(Exists(marker));
}

TEST_F(TarvoInstall, WithoutAnAnnouncedPackageTheCommandRunsUnchecked) {
    EXPECT_EQ(RunNamingTheProgram(), RetCode(0));
    EXPECT_TRUE(Exists(ran));
    EXPECT_TRUE(desk->Questions().empty());
}

TEST_F(TarvoInstall, AnOlderProgramIsReplacedByTheServersPackageBeforeTheCommand) {
    SetInstalledVersion(L"20190101");
    Announce(20200101, Package({{"data/readme.txt", "folders are recreated"},
                                {"inst_tarvo.bat", kInstaller}}));
    EXPECT_EQ(RunNamingTheProgram(), RetCode(0));
    EXPECT_EQ(testing_support::ReadWholeFile(marker), "installed\r\n");
    EXPECT_TRUE(Exists(ran));
    EXPECT_TRUE(desk->Questions().empty());
    // Shown for the download, closed before the installer runs.
    const std::vector<wxString> expected = {kProgress, wxString()};
    EXPECT_EQ(desk->ProgressCalls(), expected);
    EXPECT_TRUE(LeftPackages().empty());
}

TEST_F(TarvoInstall, AnAbsentProgramIsInstalledOnceTheUserAgrees) {
    Announce(20200101, Package({{"inst_tarvo.bat", kInstaller}}));
    desk->QueueAnswer(wtc::kDeskYes);
    EXPECT_EQ(RunNamingTheProgram(), RetCode(0));
    ASSERT_EQ(desk->Questions().size(), 1u);
    EXPECT_EQ(desk->Questions()[0], kQuestion);
    EXPECT_EQ(testing_support::ReadWholeFile(marker), "installed\r\n");
    EXPECT_TRUE(Exists(ran));
}

TEST_F(TarvoInstall, AFailedDownloadIsShownAndSkipsTheCommand) {
    SetInstalledVersion(L"20190101");
    // Nothing listens on port 1 of the session's host.
    Announce(20200101, "https://127.0.0.1:1/package.zip");
    EXPECT_EQ(RunNamingTheProgram(), RetCode(-1));
    ASSERT_EQ(desk->Questions().size(), 1u);
    EXPECT_EQ(desk->Questions()[0], wxString::FromUTF8(kDownloadError));
    EXPECT_FALSE(Exists(ran));
    EXPECT_TRUE(LeftPackages().empty());
}

TEST_F(TarvoInstall, APackageFromAnotherHostOrOverPlainHttpIsNotFetched) {
    SetInstalledVersion(L"20190101");
    const std::string path = ForwardSlashes(dir.File("package.zip"));
    Package({{"inst_tarvo.bat", kInstaller}});
    for (const std::string& address :
         {"https://updates.example.invalid/localfs:" + path,
          "http://127.0.0.1:" + std::to_string(agent->Port(false)) + "/localfs:" + path}) {
        Announce(20200101, address);
        EXPECT_EQ(RunNamingTheProgram(), RetCode(-1)) << address;
    }
    EXPECT_TRUE(desk->ProgressCalls().empty());
    EXPECT_TRUE(desk->Questions().empty());
    EXPECT_FALSE(Exists(marker));
    EXPECT_FALSE(Exists(ran));
}

TEST_F(TarvoInstall, APackageWithAnEntryOutsideItsFolderIsNotRun) {
    SetInstalledVersion(L"20190101");
    const std::filesystem::path outside =
        std::filesystem::temp_directory_path() / "quorix-tarvo-escape.txt";
    std::filesystem::remove(outside);
    Announce(20200101,
             Package({{"inst_tarvo.bat", kInstaller}, {"../quorix-tarvo-escape.txt", "escaped"}}));
    EXPECT_EQ(RunNamingTheProgram(), RetCode(-1));
    EXPECT_FALSE(std::filesystem::exists(outside));
    EXPECT_FALSE(Exists(marker));
    EXPECT_FALSE(Exists(ran));
    EXPECT_TRUE(LeftPackages().empty());
}

}  // namespace
}  // namespace protocol_tests
