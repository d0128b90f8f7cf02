// The agent's CA and server certificate: what is generated, with which file
// modes, what the CA may vouch for, when the files are renewed, and the
// temporary copy the TLS server reads.
#include <gtest/gtest.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>

#include "nix/nix-os.h"
#include "support/files.h"
#include "support/temp_dir.h"
#include "support/test_certificate.h"
#include "trust/certificate.h"
#include "trust/certificate_test_helpers.h"

namespace {

using namespace certificate_tests;
using testing_support::ReadWholeFile;
using testing_support::TempDir;
using util::CertificateSet;

constexpr std::time_t kDay = 24 * 60 * 60;

class CertificateTest : public ::testing::Test {
  public:
    std::string Folder() const { return dir.File("data/Quorix"); }
    std::string FileIn(const char* name) const { return Folder() + "/" + name; }
    CertificateSet Ensure(std::time_t at) {
        CertificateSet set;
        EXPECT_TRUE(util::EnsureCertificates(Folder(), at, &set));
        return set;
    }

    TempDir dir;
    std::time_t now = std::time(nullptr);
};

TEST_F(CertificateTest, FirstRunCreatesPrivateFilesThatBelongTogether) {
    const CertificateSet set = Ensure(now);
    EXPECT_TRUE(set.renewedCa);
    EXPECT_TRUE(set.renewedServer);

    EXPECT_EQ(ModeOf(Folder()), 0700);
    EXPECT_EQ(ModeOf(FileIn("ca-key.pem")), 0600);
    EXPECT_EQ(ModeOf(FileIn("server.pem")), 0600);
    EXPECT_NE(ModeOf(FileIn("ca.pem")), -1);
    EXPECT_EQ(set.caPem, ReadWholeFile(FileIn("ca.pem")));
    EXPECT_EQ(set.serverPem, ReadWholeFile(FileIn("server.pem")));
    // No stray files from the atomic writes.
    for (const auto& entry : std::filesystem::directory_iterator(Folder())) {
        const std::string name = entry.path().filename().string();
        EXPECT_TRUE(name == "ca.pem" || name == "ca-key.pem" || name == "server.pem" ||
                    name == "lock")
            << name;
    }

    Cert ca = CertFromPem(set.caPem);
    Key caKey = KeyFromPem(ReadWholeFile(FileIn("ca-key.pem")));
    Cert server = CertFromPem(set.serverPem);
    Key serverKey = KeyFromPem(set.serverPem);
    ASSERT_TRUE(ca && caKey && server && serverKey);
    EXPECT_EQ(X509_check_private_key(ca.get(), caKey.get()), 1);
    EXPECT_EQ(X509_check_private_key(server.get(), serverKey.get()), 1);
    EXPECT_EQ(Verify(ca.get(), server.get(), now, "127.0.0.1"), X509_V_OK);
    EXPECT_EQ(Verify(ca.get(), server.get(), now, "::1"), X509_V_OK);
    EXPECT_EQ(Verify(ca.get(), server.get(), now, "", "localhost"), X509_V_OK);
    EXPECT_EQ(Verify(ca.get(), server.get(), now, "10.0.0.1"), X509_V_ERR_IP_ADDRESS_MISMATCH);
    EXPECT_EQ(Verify(ca.get(), server.get(), now, "", "example.com"), X509_V_ERR_HOSTNAME_MISMATCH);
}

TEST_F(CertificateTest, CaIsAConstrainedP256AuthorityForTenYears) {
    const CertificateSet set = Ensure(now);
    Cert ca = CertFromPem(set.caPem);
    ASSERT_TRUE(ca);

    char name[128] = {};
    X509_NAME_get_text_by_NID(X509_get_subject_name(ca.get()), NID_commonName, name, sizeof name);
    EXPECT_STREQ(name, "Sarnelo CA");
    EXPECT_EQ(X509_NAME_cmp(X509_get_subject_name(ca.get()), X509_get_issuer_name(ca.get())), 0);

    EVP_PKEY* key = X509_get0_pubkey(ca.get());
    char group[64] = {};
    size_t groupLength = 0;
    ASSERT_EQ(EVP_PKEY_get_utf8_string_param(key, "group", group, sizeof group, &groupLength), 1);
    EXPECT_STREQ(group, "prime256v1");

    const int constraints = X509_get_ext_by_NID(ca.get(), NID_name_constraints, -1);
    ASSERT_GE(constraints, 0);
    EXPECT_EQ(X509_EXTENSION_get_critical(X509_get_ext(ca.get(), constraints)), 1);
    const int basic = X509_get_ext_by_NID(ca.get(), NID_basic_constraints, -1);
    ASSERT_GE(basic, 0);
    EXPECT_EQ(X509_EXTENSION_get_critical(X509_get_ext(ca.get(), basic)), 1);
    EXPECT_EQ(X509_check_ca(ca.get()), 1);
    EXPECT_EQ(X509_get_pathlen(ca.get()), 0);
    EXPECT_EQ(X509_get_key_usage(ca.get()), static_cast<uint32_t>(KU_KEY_CERT_SIGN | KU_CRL_SIGN));

    int days = 0, seconds = 0;
    ASSERT_EQ(ASN1_TIME_diff(&days, &seconds, X509_get0_notBefore(ca.get()),
                             X509_get0_notAfter(ca.get())),
              1);
    EXPECT_GE(days, 3650);
    EXPECT_LE(days, 3651);
}

TEST_F(CertificateTest, ServerCertificateIsForLoopbackServersOnly) {
    const CertificateSet set = Ensure(now);
    Cert server = CertFromPem(set.serverPem);
    Cert ca = CertFromPem(set.caPem);
    ASSERT_TRUE(server && ca);

    EXPECT_EQ(X509_check_ip_asc(server.get(), "127.0.0.1", 0), 1);
    EXPECT_EQ(X509_check_ip_asc(server.get(), "::1", 0), 1);
    EXPECT_EQ(X509_check_host(server.get(), "localhost", 0, 0, nullptr), 1);
    EXPECT_EQ(X509_check_ca(server.get()), 0);
    EXPECT_TRUE(X509_get_extended_key_usage(server.get()) & XKU_SSL_SERVER);
    EXPECT_EQ(X509_check_issued(ca.get(), server.get()), X509_V_OK);

    int days = 0, seconds = 0;
    ASSERT_EQ(ASN1_TIME_diff(&days, &seconds, X509_get0_notBefore(server.get()),
                             X509_get0_notAfter(server.get())),
              1);
    EXPECT_LE(days * kDay + seconds, 366 * kDay);
    EXPECT_GT(days, 300);
}

// The command-line tool nobody here wrote agrees: trusted for the loopback
// names, not for others.
TEST_F(CertificateTest, OpensslVerifyAcceptsOnlyTheLoopbackNames) {
    const CertificateSet set = Ensure(now);
    Cert server = CertFromPem(set.serverPem);
    const std::string leaf = dir.Write("server-cert.pem", CertToPem(server.get()));
    const struct {
        const char* option;
        const char* name;
        bool accepted;
    } cases[] = {
        {"-verify_ip", "127.0.0.1", true},       {"-verify_ip", "::1", true},
        {"-verify_hostname", "localhost", true}, {"-verify_ip", "10.0.0.1", false},
        {"-verify_ip", "127.0.0.2", false},      {"-verify_hostname", "example.com", false},
    };
    for (const auto& c : cases) {
        std::string output;
        const int status = nix::nixRunProgram(
            {"openssl", "verify", "-CAfile", FileIn("ca.pem"), c.option, c.name, leaf}, &output);
        EXPECT_EQ(status == 0, c.accepted) << c.option << " " << c.name << ": " << output;
    }
}

// Even with the CA's key, a certificate for a name outside the loopback
// network and "localhost" does not verify.
TEST_F(CertificateTest, NameConstraintsRefuseLeavesForOtherNames) {
    const CertificateSet set = Ensure(now);
    Cert ca = CertFromPem(set.caPem);
    Key caKey = KeyFromPem(ReadWholeFile(FileIn("ca-key.pem")));
    ASSERT_TRUE(ca && caKey);

    // Inside the constraints (the control that the leaf itself is sound).
    Cert inside = MakeLeaf(ca.get(), caKey.get(), "IP:127.0.0.2,DNS:app.localhost", now);
    EXPECT_EQ(Verify(ca.get(), inside.get(), now, "127.0.0.2"), X509_V_OK);

    const struct {
        const char* altNames;
        const char* ip;
        const char* host;
    } outside[] = {
        {"DNS:example.com", "", "example.com"},
        {"IP:10.0.0.1", "10.0.0.1", ""},
        {"DNS:localhost.example.com", "", "localhost.example.com"},
        {"IP:127.0.0.1,DNS:example.com", "127.0.0.1", ""},
    };
    for (const auto& c : outside) {
        Cert leaf = MakeLeaf(ca.get(), caKey.get(), c.altNames, now);
        EXPECT_EQ(Verify(ca.get(), leaf.get(), now, c.ip, c.host), X509_V_ERR_PERMITTED_VIOLATION)
            << c.altNames;
        const std::string path = dir.Write("outside.pem", CertToPem(leaf.get()));
        std::string output;
        EXPECT_NE(
            nix::nixRunProgram({"openssl", "verify", "-CAfile", FileIn("ca.pem"), path}, &output),
            0)
            << c.altNames;
        EXPECT_NE(output.find("permitted"), std::string::npos) << output;
    }
}

TEST_F(CertificateTest, SoundFilesAreKept) {
    const CertificateSet first = Ensure(now);
    const CertificateSet again = Ensure(now + 10 * kDay);
    EXPECT_FALSE(again.renewedCa);
    EXPECT_FALSE(again.renewedServer);
    EXPECT_EQ(again.caPem, first.caPem);
    EXPECT_EQ(again.serverPem, first.serverPem);
    // 31 days before the end the server certificate is still kept.
    EXPECT_FALSE(Ensure(now + 334 * kDay).renewedServer);
}

// Each damage and whether it costs the CA too. A server certificate renewed
// under the kept CA must chain to it.
TEST_F(CertificateTest, DamagedOrExpiringFilesAreRegenerated) {
    const bool root = ::geteuid() == 0;
    const struct {
        const char* what;
        std::function<void(CertificateTest&)> damage;
        std::time_t later;
        bool newCa;
    } cases[] = {
        {"server.pem missing",
         [](CertificateTest& t) { std::remove(t.FileIn("server.pem").c_str()); }, 0, false},
        {"server.pem garbage",
         [](CertificateTest& t) { t.dir.Write("data/Quorix/server.pem", "x"); }, 0, false},
        {"server.pem from another issuer",
         [](CertificateTest& t) {
             ASSERT_TRUE(testing_support::WriteSelfSignedPem(t.FileIn("server.pem")));
         },
         0, false},
        {"server.pem key of another certificate",
         [](CertificateTest& t) {
             std::string pem = ReadWholeFile(t.FileIn("server.pem"));
             Cert cert = CertFromPem(pem);
             Key other(EVP_EC_gen("P-256"));
             std::string mixed = CertToPem(cert.get());
             BIO* bio = BIO_new(BIO_s_mem());
             PEM_write_bio_PrivateKey(bio, other.get(), nullptr, nullptr, 0, nullptr, nullptr);
             char* data = nullptr;
             const long n = BIO_get_mem_data(bio, &data);
             mixed.append(data, static_cast<size_t>(n));
             BIO_free(bio);
             t.dir.Write("data/Quorix/server.pem", mixed);
         },
         0, false},
        {"server.pem unreadable",
         [](CertificateTest& t) { ::chmod(t.FileIn("server.pem").c_str(), 0); }, 0, false},
        {"server expires in 29 days", [](CertificateTest&) {}, 336 * kDay, false},
        {"server expired", [](CertificateTest&) {}, 400 * kDay, false},
        {"ca-key.pem missing",
         [](CertificateTest& t) { std::remove(t.FileIn("ca-key.pem").c_str()); }, 0, true},
        {"ca.pem missing", [](CertificateTest& t) { std::remove(t.FileIn("ca.pem").c_str()); }, 0,
         true},
        {"ca-key.pem of another CA",
         [](CertificateTest& t) {
             Key other(EVP_EC_gen("P-256"));
             BIO* bio = BIO_new(BIO_s_mem());
             PEM_write_bio_PrivateKey(bio, other.get(), nullptr, nullptr, 0, nullptr, nullptr);
             char* data = nullptr;
             const long n = BIO_get_mem_data(bio, &data);
             t.dir.Write("data/Quorix/ca-key.pem", std::string(data, static_cast<size_t>(n)));
             BIO_free(bio);
         },
         0, true},
        {"CA expires in 20 days", [](CertificateTest&) {}, 3630 * kDay, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (root && std::string(c.what) == "server.pem unreadable") {
            continue;  // root reads any file
        }
        std::filesystem::remove_all(dir.File("data"));
        const CertificateSet first = Ensure(now);
        c.damage(*this);
        const std::time_t at = now + c.later;
        const CertificateSet renewed = Ensure(at);
        EXPECT_TRUE(renewed.renewedServer);
        EXPECT_EQ(renewed.renewedCa, c.newCa);
        EXPECT_EQ(renewed.caPem == first.caPem, !c.newCa);
        EXPECT_EQ(ReadWholeFile(FileIn("ca.pem")), renewed.caPem);
        EXPECT_EQ(ReadWholeFile(FileIn("server.pem")), renewed.serverPem);
        EXPECT_EQ(ModeOf(FileIn("server.pem")), 0600);
        EXPECT_EQ(ModeOf(FileIn("ca-key.pem")), 0600);

        Cert ca = CertFromPem(renewed.caPem);
        Cert server = CertFromPem(renewed.serverPem);
        ASSERT_TRUE(ca && server);
        EXPECT_EQ(Verify(ca.get(), server.get(), at, "127.0.0.1"), X509_V_OK);
        // And the result is stable: a further start changes nothing.
        const CertificateSet after = Ensure(at);
        EXPECT_FALSE(after.renewedCa || after.renewedServer);
    }
}

TEST_F(CertificateTest, ExistingWideFolderIsMadePrivate) {
    std::filesystem::create_directories(Folder());
    ::chmod(Folder().c_str(), 0755);
    Ensure(now);
    EXPECT_EQ(ModeOf(Folder()), 0700);
}

TEST_F(CertificateTest, UnusableFolderFailsWithoutFiles) {
    dir.Write("data", "a file where the folder should be");
    CertificateSet set;
    EXPECT_FALSE(util::EnsureCertificates(Folder(), now, &set));
    EXPECT_TRUE(set.caPem.empty());
    EXPECT_TRUE(set.serverPem.empty());

    TempDir temp;
    util::TemporaryFile file = util::getCertificateFileName(false, Folder(), temp.Path());
    EXPECT_TRUE(file.Empty());
    EXPECT_TRUE(std::filesystem::is_empty(temp.Path()));
}

TEST_F(CertificateTest, TemporaryCopiesArePrivateAndRemovedByTheirOwner) {
    TempDir temp;
    std::string serverPath;
    {
        util::TemporaryFile server = util::getCertificateFileName(false, Folder(), temp.Path());
        util::TemporaryFile ca = util::getCertificateFileName(true, Folder(), temp.Path());
        ASSERT_FALSE(server.Empty());
        ASSERT_FALSE(ca.Empty());
        serverPath = server.Path();
        EXPECT_NE(server.Path(), ca.Path());
        EXPECT_EQ(std::filesystem::path(serverPath).filename().string().rfind("cert_", 0), 0u);
        EXPECT_EQ(ModeOf(serverPath), 0600);
        EXPECT_EQ(ModeOf(ca.Path()), 0600);
        EXPECT_EQ(ReadWholeFile(serverPath), ReadWholeFile(FileIn("server.pem")));
        EXPECT_EQ(ReadWholeFile(ca.Path()), ReadWholeFile(FileIn("ca.pem")));

        // Moving hands the file on: only the last owner removes it.
        util::TemporaryFile moved = std::move(server);
        EXPECT_TRUE(server.Empty());
        EXPECT_EQ(moved.Path(), serverPath);
        EXPECT_EQ(ModeOf(serverPath), 0600);
    }
    EXPECT_EQ(ModeOf(serverPath), -1);
    EXPECT_TRUE(std::filesystem::is_empty(temp.Path()));

    // Two start-ups get two different files.
    util::TemporaryFile one = util::getCertificateFileName(false, Folder(), temp.Path());
    util::TemporaryFile two = util::getCertificateFileName(false, Folder(), temp.Path());
    EXPECT_NE(one.Path(), two.Path());
    EXPECT_EQ(ReadWholeFile(one.Path()), ReadWholeFile(two.Path()));
}

TEST(CertificateSettings, InstcertVariable) {
    const struct {
        const char* value;
        bool allowed;
    } cases[] = {{nullptr, true}, {"", true},  {"N", false}, {"n", false},
                 {"No", true},    {"Y", true}, {" N", true}};
    for (const auto& c : cases) {
        EXPECT_EQ(util::CertificateInstallAllowed(c.value), c.allowed)
            << (c.value ? c.value : "(unset)");
    }
}

TEST(CertificateSettings, FoldersOfAHome) {
    const util::UserFolders user = util::UserFolders::ForHome("/home/ada");
    EXPECT_EQ(user.dataHome, "/home/ada/.local/share");
    EXPECT_EQ(user.CertificateFolder(), "/home/ada/.local/share/Quorix");
    // Without a home folder nothing may land in the root folder.
    for (const char* home : {"", "relative/home"}) {
        EXPECT_EQ(util::UserFolders::ForHome(home).CertificateFolder(), "") << home;
    }
    util::CertificateSet set;
    EXPECT_FALSE(util::EnsureCertificates("", std::time(nullptr), &set));
    EXPECT_FALSE(util::EnsureCertificates("relative/Quorix", std::time(nullptr), &set));
    EXPECT_FALSE(std::filesystem::exists("relative"));
}

}  // namespace
