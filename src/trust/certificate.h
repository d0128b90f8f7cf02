// The agent's own certificate authority and the browsers' trust in it.
//
// Nothing secret ships with the program: on first use (and whenever the files
// are missing, broken or about to expire) a certificate authority "Sarnelo CA"
// restricted by name constraints to the loopback addresses and "localhost",
// and a server certificate issued by it, are generated for the user in the
// data folder. The TLS server reads a private temporary copy of the server
// certificate; the CA certificate is imported into the browsers' NSS stores.
#pragma once

#include <ctime>
#include <string>
#include <vector>

#include "trust/temporary_file.h"

namespace util {

inline constexpr char kCaNickname[] = "Sarnelo CA";
inline constexpr char kCaFileName[] = "ca.pem";
inline constexpr char kCaKeyFileName[] = "ca-key.pem";
inline constexpr char kServerFileName[] = "server.pem";
inline constexpr int kCaValidityDays = 3650;
inline constexpr int kServerValidityDays = 365;
// A certificate that ends within this many days is replaced.
inline constexpr int kRenewalDays = 30;

// The user's folders that certificate storage and browser trust depend on.
struct UserFolders {
    std::string home;  // the home folder
    // $XDG_DATA_HOME, by default <home>/.local/share (Linux); the local
    // application data of the profile (Windows)
    std::string dataHome;

    // Linux: from HOME (or the password database when unset) and
    // XDG_DATA_HOME (ignored unless absolute). Windows: from USERPROFILE and
    // LOCALAPPDATA.
    static UserFolders FromEnvironment();
    // For a given home folder with the default data folder.
    static UserFolders ForHome(const std::string& home);
    // Where the agent keeps its certificates: <dataHome>/Quorix.
    std::string CertificateFolder() const;
};

// What EnsureCertificates found and did.
struct CertificateSet {
    std::string caPem;           // the CA certificate
    std::string serverPem;       // the server certificate followed by its private key
    bool renewedCa = false;      // a new CA was made (browsers must import it again)
    bool renewedServer = false;  // a new server certificate was made
};

// Makes sure folder holds a CA and a server certificate that belong together,
// verify for 127.0.0.1 and stay valid at least kRenewalDays after now,
// generating whatever is missing or unfit (the server certificate alone when
// the CA is fine). The folder is created with mode 0700, key files with 0600.
// Returns false (and leaves *set empty) when that cannot be achieved.
bool EnsureCertificates(const std::string& folder, std::time_t now, CertificateSet* set);

// Makes sure the certificates exist (see EnsureCertificates) and writes the CA
// certificate (ca true) or the server certificate with its key (ca false) into
// a new temporary file "cert_XXXXXX" of mode 0600 in tempFolder (the system's
// temporary folder when empty). The returned owner removes the file when it is
// destroyed; it is empty when no file could be produced.
TemporaryFile getCertificateFileName(bool ca, const std::string& dataFolder,
                                     const std::string& tempFolder = {});

// False when the variable QUORIX_INSTCERT holds "N" (any case): the
// installation options then leave the browsers alone.
bool CertificateInstallAllowed(const char* instcertValue);

// The outcome of importing the CA certificate into a group of NSS stores.
struct TrustResult {
    struct Failure {
        std::string store;   // the NSS database folder
        int status = -1;     // certutil's exit status, -1 when it could not run
        std::string output;  // what certutil printed
    };
    std::vector<std::string> updated;  // database folders that now trust the CA
    std::vector<Failure> failed;
    std::string created;         // the database folder created for want of any, or empty
    bool noCertificate = false;  // the CA certificate file could not be produced

    // 0 when every store was updated, else the first failure's status; -1
    // when the certificate file could not be produced.
    int Status() const {
        if (noCertificate) {
            return -1;
        }
        return failed.empty() ? 0 : failed.front().status;
    }
};

class Certificate {
  public:
    // Imports the CA certificate in file, as "Sarnelo CA" trusted "C,," for
    // servers, into every NSS database of the Chromium-family browsers that
    // exists: <home>/.pki/nssdb, <dataHome>/pki/nssdb, and those of the snap
    // and Flatpak builds. When neither of the first two exists,
    // <dataHome>/pki/nssdb is created (never <home>/.pki/nssdb). An older
    // "Sarnelo CA" entry is replaced.
    static TrustResult Install(const std::string& file, const UserFolders& user);
    // The same for every profile listed in profiles.ini of the user's Firefox
    // folders (classic, XDG, snap and Flatpak). Missing browsers are no error.
    static TrustResult InstallFirefox(const std::string& file, const UserFolders& user);

    // The existing Chromium-family databases that Install would update.
    static std::vector<std::string> ChromiumStores(const UserFolders& user);
    // The existing profile folders that InstallFirefox would update.
    static std::vector<std::string> FirefoxProfiles(const UserFolders& user);
    // The profile folders listed in one profiles.ini file (relative paths
    // resolved against its folder), whether or not they exist.
    static std::vector<std::string> ReadProfilesIni(const std::string& iniPath);
};

// Makes sure the certificates exist, writes the CA certificate to a temporary
// file and imports it with Certificate::Install; the file is removed
// afterwards. noCertificate in the result means the CA certificate could not
// be produced (the caller tells the user).
TrustResult installCACert(const UserFolders& user);

}  // namespace util
