// A TLS client that verifies the server's certificate, as a browser does.
#pragma once

#include <string>

namespace testing_support {

// Connects to 127.0.0.1:port and completes a TLS handshake that trusts only
// the certificates in trustedPem (none when empty: any certificate is then
// refused, and the client tells the server so with an alert), then makes one
// request. "" when all of it succeeded, else what failed.
std::string VerifyingHandshake(unsigned short port, const std::string& trustedPem);

}  // namespace testing_support
