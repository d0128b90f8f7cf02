// Reading and checking the generated certificate files in the tests.
#pragma once

#include <openssl/evp.h>
#include <openssl/x509.h>

#include <ctime>
#include <memory>
#include <string>

namespace certificate_tests {

struct X509Free {
    void operator()(X509* p) const { X509_free(p); }
};
struct KeyFree {
    void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); }
};
using Cert = std::unique_ptr<X509, X509Free>;
using Key = std::unique_ptr<EVP_PKEY, KeyFree>;

// The first certificate / the first private key in a PEM text.
Cert CertFromPem(const std::string& pem);
Key KeyFromPem(const std::string& pem);
// The PEM text of a certificate alone.
std::string CertToPem(X509* cert);
// The permission bits of a file or folder, -1 when it does not exist.
int ModeOf(const std::string& path);

// Verifies leaf against ca alone as a TLS server certificate at time now,
// for the IP address ip (when not empty) or the host name host (when not
// empty). Returns the X509_V_* result (X509_V_OK on success).
int Verify(X509* ca, X509* leaf, std::time_t now, const std::string& ip,
           const std::string& host = {});

// A leaf certificate for subjectAltName altNames (in OpenSSL's notation),
// signed with the CA's key: names outside the constraints must be refused.
Cert MakeLeaf(X509* ca, EVP_PKEY* caKey, const std::string& altNames, std::time_t now);

}  // namespace certificate_tests
