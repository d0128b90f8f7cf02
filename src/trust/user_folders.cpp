#include "trust/certificate.h"

namespace util {

std::string UserFolders::CertificateFolder() const {
    return dataHome.empty() ? std::string() : dataHome + "/Quorix";
}

}  // namespace util
