// The TLS policy of the local server: TLS 1.2 and 1.3 only, forward-secret
// AEAD suites for TLS 1.2, groups X25519, P-256, P-384, the client's order.
#pragma once

#include <openssl/ssl.h>

namespace http {

bool ApplyTlsSettings(SSL_CTX* context);

}  // namespace http
