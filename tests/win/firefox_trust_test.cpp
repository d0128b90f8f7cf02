// The CA reaches every Firefox profile of the user through certutil (here a
// stand-in that records how it was called): each existing profile listed in
// profiles.ini, relative or absolute, paths with blanks kept whole.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "support/files.h"
#include "support/temp_dir.h"
#include "trust/firefox_profiles.h"
#include "trust/win-firefox_trust.h"

namespace {

std::string Backslashed(std::string path) {
    std::replace(path.begin(), path.end(), '/', '\\');
    return path;
}

// The stand-in, built beside the tests (a Linux path, seen through drive Z:).
std::string FakeCertutil() {
    return "Z:" + Backslashed(FAKE_CERTUTIL);
}

class FirefoxTrustTest : public ::testing::Test {
  protected:
    void SetUp() override {
        firefox_ = Backslashed(dir_.Path()) + "\\Firefox";
        relative_ = firefox_ + "\\Profiles\\abc.default-release";
        absolute_ = Backslashed(dir_.Path()) + "\\altro profilo";
        std::filesystem::create_directories(relative_);
        std::filesystem::create_directories(absolute_);
        ca_ = Backslashed(dir_.Write("ca.pem", "-----BEGIN CERTIFICATE-----\n"));
        log_ = Backslashed(dir_.File("certutil.log"));
        SetEnvironmentVariableA("QUORIX_FAKE_CERTUTIL_LOG", log_.c_str());
        SetEnvironmentVariableA("QUORIX_FAKE_CERTUTIL_ADD_STATUS", nullptr);
    }
    void TearDown() override {
        SetEnvironmentVariableA("QUORIX_FAKE_CERTUTIL_LOG", nullptr);
        SetEnvironmentVariableA("QUORIX_FAKE_CERTUTIL_ADD_STATUS", nullptr);
    }
    void WriteProfilesIni() {
        dir_.Write("Firefox/profiles.ini",
                   "[Install308046B0AF4A39CB]\r\nDefault=Profiles/abc.default-release\r\n\r\n"
                   "[Profile1]\r\nName=altro\r\nIsRelative=0\r\nPath=" +
                       absolute_ +
                       "\r\n\r\n[Profile0]\r\nName=default-release\r\nIsRelative=1\r\n"
                       "Path=Profiles/abc.default-release\r\nDefault=1\r\n\r\n"
                       "[Profile2]\r\nName=gone\r\nIsRelative=1\r\nPath=Profiles/gone\r\n\r\n"
                       "[General]\r\nStartWithLastProfile=1\r\nVersion=2\r\n");
    }
    std::vector<std::string> Calls() {
        std::vector<std::string> lines;
        std::string text = testing_support::ReadWholeFile(dir_.File("certutil.log"));
        for (size_t end; (end = text.find('\n')) != std::string::npos; text.erase(0, end + 1)) {
            lines.push_back(text.substr(0, end));
        }
        return lines;
    }
    std::string Expected(const std::string& arguments) {
        return "\"" + FakeCertutil() + "\" " + arguments;
    }

    testing_support::TempDir dir_;
    std::string firefox_, relative_, absolute_, ca_, log_;
};

TEST_F(FirefoxTrustTest, EveryExistingProfileGetsTheAuthorityInPlaceOfAnEarlierOne) {
    WriteProfilesIni();
    const util::FirefoxTrust trust = util::TrustCaInFirefox(ca_, firefox_, FakeCertutil());
    EXPECT_FALSE(trust.certutilMissing);
    EXPECT_EQ(trust.updated, (std::vector<std::string>{absolute_, relative_}));
    EXPECT_TRUE(trust.failed.empty());
    std::vector<std::string> expected;
    for (const std::string& profile : {absolute_, relative_}) {
        const std::string store = "-d \"sql:" + profile + "\"";
        expected.push_back(Expected("-D -n \"Sarnelo CA\" " + store));
        expected.push_back(
            Expected("-A -n \"Sarnelo CA\" -t C " + store + " -a -i \"" + ca_ + "\""));
    }
    EXPECT_EQ(Calls(), expected);
}

TEST_F(FirefoxTrustTest, FailuresAndAMissingCertutilAreReportedAndNoProfilesIsNoWork) {
    // No profiles.ini: nothing to do, even without certutil.
    util::FirefoxTrust trust = util::TrustCaInFirefox(ca_, firefox_, firefox_ + "\\none.exe");
    EXPECT_FALSE(trust.certutilMissing);
    EXPECT_TRUE(trust.updated.empty() && trust.failed.empty());

    WriteProfilesIni();
    trust = util::TrustCaInFirefox(ca_, firefox_, firefox_ + "\\none.exe");
    EXPECT_TRUE(trust.certutilMissing);
    EXPECT_TRUE(trust.updated.empty() && trust.failed.empty());
    EXPECT_TRUE(Calls().empty());

    SetEnvironmentVariableA("QUORIX_FAKE_CERTUTIL_ADD_STATUS", "255");
    trust = util::TrustCaInFirefox(ca_, firefox_, FakeCertutil());
    EXPECT_TRUE(trust.updated.empty());
    EXPECT_EQ(trust.failed, (std::vector<std::string>{absolute_, relative_}));
}

TEST(FirefoxProfilesFromIni, ReadsWindowsAndLinuxPaths) {
    const struct {
        const char* text;
        std::vector<std::string> profiles;
    } cases[] = {
        {"[Profile0]\nIsRelative=1\nPath=Profiles/a.default\n", {"C:\\ff/Profiles/a.default"}},
        {"[Profile0]\nIsRelative=0\nPath=D:\\Profili\\b\n", {"D:\\Profili\\b"}},
        {"[Profile0]\nIsRelative=0\nPath=/home/u/p\n", {"/home/u/p"}},
        {"[Profile0]\nIsRelative=0\nPath=relativo\\senza\\flag\n", {}},
        {"[Install1]\nDefault=Profiles/a\n[General]\nPath=x\n", {}},
        {"[Profile0]\r\n  IsRelative = 1 \r\nPath = p \r\n; commento\r\n[Profile1]\r\n",
         {"C:\\ff/p"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(util::FirefoxProfilesFromIni(c.text, "C:\\ff"), c.profiles) << c.text;
    }
}

}  // namespace
