// Importing the CA into NSS databases with the real certutil, in a home
// folder made for the test.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "nix/nix-os.h"
#include "support/files.h"
#include "support/temp_dir.h"
#include "trust/certificate.h"
#include "trust/certificate_test_helpers.h"

namespace {

namespace fs = std::filesystem;
using certificate_tests::CertFromPem;
using certificate_tests::CertToPem;
using testing_support::ReadWholeFile;
using testing_support::TempDir;

bool HaveCertutil() {
    return nix::nixRunProgram({"certutil", "-H"}) != -1;
}

// Creates an empty NSS database (with an empty password unless one is given).
void MakeStore(const std::string& folder, const std::string& passwordFile = {}) {
    fs::create_directories(folder);
    std::vector<std::string> argv = {"certutil", "-N", "-d", "sql:" + folder};
    if (passwordFile.empty()) {
        argv.push_back("--empty-password");
    } else {
        argv.insert(argv.end(), {"-f", passwordFile});
    }
    std::string output;
    ASSERT_EQ(nix::nixRunProgram(argv, &output), 0) << output;
}

// The trust flags of every "Sarnelo CA" entry of a database.
std::vector<std::string> TrustOf(const std::string& store) {
    std::string output;
    EXPECT_EQ(nix::nixRunProgram({"certutil", "-L", "-d", "sql:" + store}, &output), 0) << output;
    std::vector<std::string> trust;
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.rfind("Sarnelo CA ", 0) == 0) {
            std::istringstream fields(line.substr(sizeof("Sarnelo CA") - 1));
            std::string flags;
            fields >> flags;
            trust.push_back(flags);
        }
    }
    return trust;
}

// The certificate stored as "Sarnelo CA", in PEM form.
std::string StoredPem(const std::string& store) {
    std::string output;
    nix::nixRunProgram({"certutil", "-L", "-d", "sql:" + store, "-n", "Sarnelo CA", "-a"}, &output);
    certificate_tests::Cert cert = CertFromPem(output);
    return cert ? CertToPem(cert.get()) : std::string();
}

std::vector<std::string> Canonical(std::vector<std::string> paths) {
    for (std::string& path : paths) {
        path = fs::weakly_canonical(path).string();
    }
    std::sort(paths.begin(), paths.end());
    return paths;
}

class BrowserTrustTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!HaveCertutil()) {
            GTEST_SKIP() << "certutil (libnss3-tools) is not installed";
        }
        user = util::UserFolders::ForHome(home.Path());
        util::CertificateSet set;
        ASSERT_TRUE(util::EnsureCertificates(data.File("Quorix"), std::time(nullptr), &set));
        caFile = data.File("Quorix/ca.pem");
        caPem = set.caPem;
    }

    TempDir home;
    TempDir data;
    util::UserFolders user;
    std::string caFile;
    std::string caPem;
};

TEST_F(BrowserTrustTest, ImportsIntoTheExistingHomeDatabase) {
    const std::string store = home.File(".pki/nssdb");
    MakeStore(store);

    const util::TrustResult result = util::Certificate::Install(caFile, user);
    EXPECT_EQ(result.Status(), 0);
    EXPECT_TRUE(result.failed.empty());
    EXPECT_EQ(result.updated, std::vector<std::string>{store});
    EXPECT_TRUE(result.created.empty());
    EXPECT_EQ(TrustOf(store), std::vector<std::string>{"C,,"});
    EXPECT_EQ(StoredPem(store), caPem);
    // The other location stays untouched while ~/.pki/nssdb exists.
    EXPECT_FALSE(fs::exists(home.File(".local/share/pki/nssdb")));
}

TEST_F(BrowserTrustTest, WithoutAnyDatabaseCreatesTheDataFolderOne) {
    const util::TrustResult result = util::Certificate::Install(caFile, user);
    const std::string store = home.File(".local/share/pki/nssdb");
    EXPECT_EQ(result.Status(), 0);
    EXPECT_EQ(result.created, store);
    EXPECT_EQ(result.updated, std::vector<std::string>{store});
    EXPECT_EQ(TrustOf(store), std::vector<std::string>{"C,,"});
    EXPECT_EQ(certificate_tests::ModeOf(store), 0700);
    EXPECT_FALSE(fs::exists(home.File(".pki")));
}

TEST_F(BrowserTrustTest, InstallingAgainReplacesTheEntry) {
    const std::string store = home.File(".pki/nssdb");
    MakeStore(store);
    ASSERT_EQ(util::Certificate::Install(caFile, user).Status(), 0);
    const util::TrustResult again = util::Certificate::Install(caFile, user);
    EXPECT_EQ(again.Status(), 0);
    EXPECT_EQ(again.updated, std::vector<std::string>{store});
    EXPECT_EQ(TrustOf(store), std::vector<std::string>{"C,,"});

    // A regenerated CA (new key, same name) takes the old one's place.
    TempDir other;
    util::CertificateSet newSet;
    ASSERT_TRUE(util::EnsureCertificates(other.File("Quorix"), std::time(nullptr), &newSet));
    ASSERT_NE(newSet.caPem, caPem);
    EXPECT_EQ(util::Certificate::Install(other.File("Quorix/ca.pem"), user).Status(), 0);
    EXPECT_EQ(TrustOf(store), std::vector<std::string>{"C,,"});
    EXPECT_EQ(StoredPem(store), newSet.caPem);
}

TEST_F(BrowserTrustTest, SandboxedBrowsersDatabasesAreUpdatedToo) {
    // A snap's "current" is a link to the revision in use.
    fs::create_directories(home.File("snap/chromium/2890"));
    fs::create_symlink("2890", home.File("snap/chromium/current"));
    const std::vector<std::string> stores = {
        home.File(".local/share/pki/nssdb"),
        home.File("snap/chromium/current/.pki/nssdb"),
        home.File(".var/app/com.google.Chrome/.pki/nssdb"),
        home.File(".var/app/org.chromium.Chromium/data/pki/nssdb"),
    };
    for (const std::string& store : stores) {
        MakeStore(store);
    }
    // Not a browser's database: left alone.
    MakeStore(home.File(".var/app/org.example.Other/.pki/nssdb"));

    EXPECT_EQ(Canonical(util::Certificate::ChromiumStores(user)), Canonical(stores));
    const util::TrustResult result = util::Certificate::Install(caFile, user);
    EXPECT_EQ(result.Status(), 0);
    EXPECT_TRUE(result.created.empty());
    EXPECT_EQ(Canonical(result.updated), Canonical(stores));
    for (const std::string& store : stores) {
        EXPECT_EQ(TrustOf(store), std::vector<std::string>{"C,,"}) << store;
    }
    EXPECT_TRUE(TrustOf(home.File(".var/app/org.example.Other/.pki/nssdb")).empty());
    EXPECT_FALSE(fs::exists(home.File(".pki")));
}

// A database that asks for a password is reported as a failure (and does not
// make certutil wait for a password on a terminal); the others still get the
// CA.
TEST_F(BrowserTrustTest, FailingDatabaseIsReportedAndOthersStillUpdated) {
    const std::string locked = home.File(".pki/nssdb");
    MakeStore(locked, home.Write("password", "secret\n"));
    const std::string flatpak = home.File(".var/app/com.brave.Browser/.pki/nssdb");
    MakeStore(flatpak);

    const util::TrustResult result = util::Certificate::Install(caFile, user);
    EXPECT_NE(result.Status(), 0);
    ASSERT_EQ(result.failed.size(), 1u);
    EXPECT_EQ(result.failed[0].store, locked);
    EXPECT_GT(result.failed[0].status, 0);
    EXPECT_EQ(result.updated, std::vector<std::string>{flatpak});
}

TEST_F(BrowserTrustTest, FirefoxProfilesRelativeAndAbsolute) {
    const std::string firefox = home.File(".mozilla/firefox");
    const std::string relative = firefox + "/abcd1234.default-release";
    TempDir elsewhere;
    const std::string absolute = elsewhere.File("work profile");
    MakeStore(relative);
    MakeStore(absolute);
    fs::create_directories(firefox);
    home.Write(".mozilla/firefox/profiles.ini",
               "[Install4F96D1932A9F858E]\r\n"
               "Default=abcd1234.default-release\r\n"
               "Locked=1\r\n"
               "\r\n"
               "[Profile1]\r\n"
               "Name=work\r\n"
               "IsRelative=0\r\n"
               "Path=" +
                   absolute +
                   "\r\n"
                   "\r\n"
                   "[Profile0]\r\n"
                   "Name=default-release\r\n"
                   "IsRelative=1\r\n"
                   "Path=abcd1234.default-release\r\n"
                   "Default=1\r\n"
                   "\r\n"
                   "[Profile2]\r\n"
                   "Name=gone\r\n"
                   "IsRelative=1\r\n"
                   "Path=missing.profile\r\n"
                   "\r\n"
                   "[General]\r\n"
                   "StartWithLastProfile=1\r\n"
                   "Version=2\r\n");

    EXPECT_EQ(util::Certificate::ReadProfilesIni(firefox + "/profiles.ini"),
              (std::vector<std::string>{absolute, relative, firefox + "/missing.profile"}));
    const util::TrustResult result = util::Certificate::InstallFirefox(caFile, user);
    EXPECT_EQ(result.Status(), 0);
    EXPECT_EQ(Canonical(result.updated), Canonical({relative, absolute}));
    EXPECT_EQ(TrustOf(relative), std::vector<std::string>{"C,,"});
    EXPECT_EQ(TrustOf(absolute), std::vector<std::string>{"C,,"});
    // The Chromium stores are not Firefox's business.
    EXPECT_FALSE(fs::exists(home.File(".local/share/pki")));

    // Again: still one entry each, no failure.
    const util::TrustResult again = util::Certificate::InstallFirefox(caFile, user);
    EXPECT_EQ(again.Status(), 0);
    EXPECT_EQ(again.updated.size(), 2u);
    EXPECT_EQ(TrustOf(relative), std::vector<std::string>{"C,,"});
}

TEST_F(BrowserTrustTest, SnapAndFlatpakFirefoxProfiles) {
    const std::string snap = home.File("snap/firefox/common/.mozilla/firefox");
    const std::string flatpak = home.File(".var/app/org.mozilla.firefox/.mozilla/firefox");
    MakeStore(snap + "/x.default");
    MakeStore(flatpak + "/y.default");
    home.Write("snap/firefox/common/.mozilla/firefox/profiles.ini",
               "[Profile0]\nPath=x.default\nIsRelative=1\n");
    home.Write(".var/app/org.mozilla.firefox/.mozilla/firefox/profiles.ini",
               "[Profile0]\nPath=y.default\nIsRelative=1\n");

    const util::TrustResult result = util::Certificate::InstallFirefox(caFile, user);
    EXPECT_EQ(result.Status(), 0);
    EXPECT_EQ(Canonical(result.updated), Canonical({snap + "/x.default", flatpak + "/y.default"}));
}

TEST_F(BrowserTrustTest, NoFirefoxIsNoError) {
    const util::TrustResult result = util::Certificate::InstallFirefox(caFile, user);
    EXPECT_EQ(result.Status(), 0);
    EXPECT_TRUE(result.updated.empty());
    EXPECT_TRUE(result.failed.empty());
}

TEST_F(BrowserTrustTest, WithoutAHomeNothingIsTouched) {
    const util::UserFolders none = util::UserFolders::ForHome("");
    for (const util::TrustResult& result : {util::Certificate::Install(caFile, none),
                                            util::Certificate::InstallFirefox(caFile, none)}) {
        EXPECT_NE(result.Status(), 0);
        EXPECT_TRUE(result.updated.empty());
        EXPECT_TRUE(result.created.empty());
    }
}

TEST_F(BrowserTrustTest, InstallCaCertUsesTheUsersOwnCa) {
    MakeStore(home.File(".pki/nssdb"));
    const util::TrustResult result = util::installCACert(user);
    EXPECT_FALSE(result.noCertificate);
    EXPECT_EQ(result.Status(), 0);
    const std::string ca = ReadWholeFile(user.CertificateFolder() + "/ca.pem");
    ASSERT_FALSE(ca.empty());
    EXPECT_EQ(StoredPem(home.File(".pki/nssdb")), ca);

    // A data folder that cannot exist: no certificate, status -1.
    util::UserFolders broken = user;
    broken.dataHome = home.Write("not-a-folder", "x");
    const util::TrustResult failed = util::installCACert(broken);
    EXPECT_TRUE(failed.noCertificate);
    EXPECT_EQ(failed.Status(), -1);
}

}  // namespace
