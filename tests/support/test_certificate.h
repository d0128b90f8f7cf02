// Throw-away TLS material made at run time with OpenSSL: nothing secret is
// kept in the repository.
#pragma once

#include <string>

namespace testing_support {

// Writes a self-signed ECDSA P-256 certificate for 127.0.0.1/localhost and
// its private key, both in one PEM file at path. Returns false on failure.
bool WriteSelfSignedPem(const std::string& path);
// Writes a certificate and a private key that does not belong to it.
bool WriteMismatchedPem(const std::string& path);

}  // namespace testing_support
