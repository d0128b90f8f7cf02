// TLS certificates given as PEM text in memory (certificate, its chain and
// the private key, in any order), so that no key need be written to disk.
#pragma once

#include <openssl/ssl.h>

#include <string>

namespace http {

// Keys are never protected by a passphrase here: refuses to ask for one (the
// library would otherwise prompt on the terminal).
int RefusePassphrase(char*, int, int, void*);
// Loads the certificate, its chain and the private key into the context.
bool UseCertificatePem(SSL_CTX* tls, const std::string& pem);
// Whether the text holds a certificate and the private key that belongs to it.
bool CertificatePemLoads(const std::string& pem);

}  // namespace http
