// The companion family (100) of the Windows program over real frames: the
// agent updates itself only for a newer version, only from an https address
// on the session's own server, and only starts a file whose signature is
// trusted; a started update answers false and asks the program to close.
// winsock2.h brings windows.h, after itself as the socket helpers need it.
#include <winsock2.h>

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "protocol/families.h"
#include "protocol/fields.h"
#include "support/agent_harness.h"
#include "support/files.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"
#include "support/test_client.h"
#include "support/wait.h"
#include "win/win-signature.h"

namespace protocol_tests {
namespace {

constexpr char kTrue[] = "{\"response\": true}";
constexpr char kFalse[] = "{\"response\": false}";

std::string ForwardSlashes(std::string path) {
    for (char& c : path) {
        c = c == '\\' ? '/' : c;
    }
    return path;
}

// The test program that leaves a marker when started, as the agent's own
// servers serve it (the local file address of the TLS server).
std::string MarkerProgram() {
    return "Z:" + ForwardSlashes(UPDATE_MARKER_EXE);
}

class FerloUpdate : public ::testing::Test {
  protected:
    // An agent whose downloaded programs are judged by trust, with a session
    // opened from the page origin https://127.0.0.1:<its TLS port>.
    void Start(std::function<bool(const wxString&)> trust) {
        testing_support::AgentOptions options;
        options.onExitRequest = [this] { exitRequested = true; };
        options.trustDownloadedProgram = [this, trust](const wxString& path) {
            const std::string file(path.utf8_str());
            {
                std::lock_guard<std::mutex> lock(mutex);
                checked.push_back(file);
                checkedBytes.push_back(testing_support::ReadWholeFile(file));
            }
            return trust(path);
        };
        agent = std::make_unique<testing_support::AgentHarness>(options);
        wtcRegisterFamilies(agent->agent->Families());
        ASSERT_TRUE(agent->started);
        origin = "https://127.0.0.1:" + std::to_string(agent->Port(true));
        ASSERT_TRUE(agent->OpenSession(client, true, 0, origin));
        marker = dir.File("marker.txt");
        SetEnvironmentVariableA("QUORIX_UPDATE_MARKER", marker.c_str());
    }
    void TearDown() override {
        client.Close();
        // Workers are detached: none may outlive the checks they call.
        if (agent) {
            EXPECT_TRUE(
                testing_support::Eventually([this] { return agent->agent->LiveWorkers() == 0; }));
        }
        SetEnvironmentVariableA("QUORIX_UPDATE_MARKER", nullptr);
    }

    // Companion command 1 with the three strings; the answer's text.
    std::string Call(const std::string& agentVersion, const std::string& address) {
        const int id = ++lastRequest;
        const std::string frame = U16(static_cast<unsigned>(id)) + U16(100) + U16(1) +
                                  Str("20500001") + Str(address) + Str(agentVersion);
        if (!client.SendFrame(http::Message::Binary, frame)) {
            return "<not sent>";
        }
        testing_support::Frame answer;
        // Progress frames of the download (worker 0, then 0xFFFF) come first.
        do {
            if (!client.ReadFrame(answer) || answer.payload.size() < 6) {
                return "<no answer>";
            }
        } while (answer.payload.compare(2, 2, "\xff\xff") == 0);
        if (answer.payload.compare(0, 2, U16(static_cast<unsigned>(id))) != 0) {
            return "<other answer>";
        }
        std::string text = answer.payload.substr(6);
        if (!text.empty() && text.back() == '\0') {
            text.pop_back();
        }
        return text;
    }
    std::string ServedAddress(bool tls) const {
        return std::string(tls ? "https" : "http") +
               "://127.0.0.1:" + std::to_string(agent->Port(tls)) + "/localfs:" + MarkerProgram();
    }
    size_t Checked() {
        std::lock_guard<std::mutex> lock(mutex);
        return checked.size();
    }

    testing_support::TempDir dir;
    std::unique_ptr<testing_support::AgentHarness> agent;
    testing_support::TestClient client;
    std::string origin, marker;
    int lastRequest = 1;
    std::atomic<bool> exitRequested{false};
    std::mutex mutex;
    std::vector<std::string> checked, checkedBytes;
};

TEST_F(FerloUpdate, NoNewerVersionOrNoAllowedAddressKeepsTheAgentAndDownloadsNothing) {
    // Every downloaded file would be trusted: only the version and the
    // address keep the agent from updating here.
    Start([](const wxString&) { return true; });
    const struct {
        const char* version;
        std::string address;
        const char* why;
    } cases[] = {
        {"20180701", ServedAddress(true), "the build's own version"},
        {"20170999", ServedAddress(true), "an older version"},
        {"", ServedAddress(true), "no version"},
        {"20990101", ServedAddress(false), "plain http on the session's host"},
        {"20990101", "https://updates.example.invalid/localfs:" + MarkerProgram(), "another host"},
        {"20990101", "https://127.0.0.1@updates.example.invalid/x.exe", "user information"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Call(c.version, c.address), kTrue) << c.why;
    }
    EXPECT_EQ(Checked(), 0u);
    EXPECT_FALSE(exitRequested.load());
    EXPECT_FALSE(std::filesystem::exists(marker));
}

TEST_F(FerloUpdate, TheCallIsLoggedWithItsParameters) {
    Start([](const wxString&) { return true; });
    testing_support::LogCapture log;
    EXPECT_EQ(Call("20180600", "https://127.0.0.1/q.exe"), kTrue);
    EXPECT_TRUE(log.Contains("«b2 FERLO - CALL» «5 [wrk:"));
    EXPECT_TRUE(
        log.Contains("parametri - strFERLOVersion: «4 '20500001'», strFERLOURL: «4 "
                     "'https://127.0.0.1/q.exe'», strQuorixVersion: «4 '20180600'»"));
}

TEST_F(FerloUpdate, TheLaterStringsMayBeMissing) {
    Start([](const wxString&) { return true; });
    const std::string frame = U16(2) + U16(100) + U16(1);
    ASSERT_TRUE(client.SendFrame(http::Message::Binary, frame));
    testing_support::Frame answer;
    ASSERT_TRUE(client.ReadFrame(answer));
    EXPECT_EQ(answer.payload.substr(6), Text(kTrue));
    EXPECT_EQ(Checked(), 0u);
}

TEST_F(FerloUpdate, AnUnsignedDownloadIsRefusedByTheSystemsCheckAndDeleted) {
    Start([](const wxString& path) { return win::winSignatureTrusted(path); });
    EXPECT_EQ(Call("20990101", ServedAddress(true)), kTrue);
    ASSERT_EQ(Checked(), 1u);
    // The file that was checked is the served program, and it is gone.
    EXPECT_EQ(checkedBytes[0], testing_support::ReadWholeFile(MarkerProgram()));
    EXPECT_EQ(std::filesystem::path(checked[0]).extension(), ".exe");
    EXPECT_FALSE(std::filesystem::exists(checked[0]));
    EXPECT_FALSE(exitRequested.load());
    EXPECT_FALSE(std::filesystem::exists(marker));
}

TEST_F(FerloUpdate, ATrustedDownloadIsStartedAndTheAgentCloses) {
    Start([](const wxString&) { return true; });
    EXPECT_EQ(Call("20990101", ServedAddress(true)), kFalse);
    ASSERT_EQ(Checked(), 1u);
    EXPECT_EQ(checkedBytes[0], testing_support::ReadWholeFile(MarkerProgram()));
    EXPECT_TRUE(exitRequested.load());
    EXPECT_TRUE(testing_support::Eventually(
        [&] { return testing_support::ReadWholeFile(marker) == "started"; }));
    // The started update keeps its file; the test's copy goes.
    std::error_code error;
    std::filesystem::remove(checked[0], error);
}

}  // namespace
}  // namespace protocol_tests
