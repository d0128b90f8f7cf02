// Firefox keeps its own certificate stores, one per profile, which only
// Mozilla's certutil can change: the Windows program carries certutil.exe
// beside itself and runs it on every profile of the user.
#pragma once

#include <string>
#include <vector>

namespace util {

struct FirefoxTrust {
    bool certutilMissing = false;      // there are profiles but no certutil to update them
    std::vector<std::string> updated;  // the profile folders that now trust the CA
    std::vector<std::string> failed;   // those where certutil failed
};

// Adds the CA certificate in caFile (PEM), as "Sarnelo CA" trusted to issue
// server certificates, to every existing profile that the profiles.ini of
// firefoxFolder lists, with the certutil program at certutilPath. Earlier
// entries of that nickname go first: a renewed authority must replace the
// old one. Without profiles there is nothing to do. Paths are UTF-8.
FirefoxTrust TrustCaInFirefox(const std::string& caFile, const std::string& firefoxFolder,
                              const std::string& certutilPath);

}  // namespace util
