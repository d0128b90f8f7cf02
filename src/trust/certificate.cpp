// The user's folders, the temporary certificate files and the CA installation
// entry point.
#include "trust/certificate.h"

#include <pwd.h>
#include <strings.h>
#include <unistd.h>

#include <cstdlib>

namespace util {

UserFolders UserFolders::FromEnvironment() {
    std::string home;
    if (const char* value = std::getenv("HOME"); value != nullptr && *value != '\0') {
        home = value;
    } else if (const passwd* entry = ::getpwuid(::getuid()); entry != nullptr) {
        home = entry->pw_dir;
    }
    UserFolders folders = ForHome(home);
    // The base-directory rules ignore a relative XDG_DATA_HOME.
    if (const char* value = std::getenv("XDG_DATA_HOME"); value != nullptr && value[0] == '/') {
        folders.dataHome = value;
    }
    return folders;
}

UserFolders UserFolders::ForHome(const std::string& home) {
    // Without a home folder there is nowhere to keep anything: the paths
    // stay empty rather than pointing at the root folder.
    if (home.empty() || home[0] != '/') {
        return UserFolders{home, {}};
    }
    return UserFolders{home, home + "/.local/share"};
}

std::string UserFolders::CertificateFolder() const {
    return dataHome.empty() ? std::string() : dataHome + "/Quorix";
}

TemporaryFile getCertificateFileName(bool ca, const std::string& dataFolder,
                                     const std::string& tempFolder) {
    CertificateSet set;
    if (!EnsureCertificates(dataFolder, std::time(nullptr), &set)) {
        return {};
    }
    return TemporaryFile::Create("cert_", ca ? set.caPem : set.serverPem, tempFolder);
}

bool CertificateInstallAllowed(const char* instcertValue) {
    return instcertValue == nullptr || ::strcasecmp(instcertValue, "N") != 0;
}

TrustResult installCACert(const UserFolders& user) {
    const TemporaryFile file = getCertificateFileName(true, user.CertificateFolder());
    if (file.Empty()) {
        TrustResult result;
        result.noCertificate = true;
        return result;
    }
    return Certificate::Install(file.Path(), user);
}

}  // namespace util
