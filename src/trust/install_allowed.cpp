#include <cctype>
#include <string_view>

#include "trust/certificate.h"

namespace util {

bool CertificateInstallAllowed(const char* instcertValue) {
    if (instcertValue == nullptr) {
        return true;
    }
    const std::string_view value(instcertValue);
    return !(value.size() == 1 && std::toupper(static_cast<unsigned char>(value[0])) == 'N');
}

}  // namespace util
