// The temporary certificate files and the CA installation entry point.
#include "trust/certificate.h"

#include <cstdlib>

namespace util {

TemporaryFile getCertificateFileName(bool ca, const std::string& dataFolder,
                                     const std::string& tempFolder) {
    CertificateSet set;
    if (!EnsureCertificates(dataFolder, std::time(nullptr), &set)) {
        return {};
    }
    return TemporaryFile::Create("cert_", ca ? set.caPem : set.serverPem, tempFolder);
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
