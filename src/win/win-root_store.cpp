#include "win/win-root_store.h"

#include <windows.h>
// After windows.h, which it builds on.
#include <wincrypt.h>

#include <vector>

namespace win {

bool AddToRootStore(const std::string& certificatePem, wxString* failure) {
    DWORD size = 0;
    if (!::CryptStringToBinaryA(certificatePem.c_str(), static_cast<DWORD>(certificatePem.size()),
                                CRYPT_STRING_BASE64HEADER, nullptr, &size, nullptr, nullptr)) {
        *failure = wxString::Format(
            wxString::FromUTF8("Durante la creazione del certificato si è verificato l'errore %u."),
            static_cast<unsigned>(::GetLastError()));
        return false;
    }
    std::vector<BYTE> der(size);
    ::CryptStringToBinaryA(certificatePem.c_str(), static_cast<DWORD>(certificatePem.size()),
                           CRYPT_STRING_BASE64HEADER, der.data(), &size, nullptr, nullptr);
    HCERTSTORE store =
        ::CertOpenStore(CERT_STORE_PROV_SYSTEM_W, 0, 0, CERT_SYSTEM_STORE_CURRENT_USER, L"ROOT");
    if (store == nullptr) {
        *failure = wxString::Format(
            wxString::FromUTF8(
                "Durante l'apertura della store dei certificati si è verificato l'errore %u."),
            static_cast<unsigned>(::GetLastError()));
        return false;
    }
    const bool added =
        ::CertAddEncodedCertificateToStore(store, X509_ASN_ENCODING, der.data(), size,
                                           CERT_STORE_ADD_REPLACE_EXISTING, nullptr) != 0;
    if (!added) {
        *failure = wxString::Format(
            wxString::FromUTF8("Durante l'aggiunta del certificato allo store dei certificati si "
                               "è verificato l'errore %u."),
            static_cast<unsigned>(::GetLastError()));
    }
    ::CertCloseStore(store, 0);
    return added;
}

}  // namespace win
