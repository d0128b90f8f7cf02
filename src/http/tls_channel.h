// A Channel over a TLS session on a connected TCP socket. The socket is
// non-blocking and every call into the session is made under a short lock, so
// a reader waiting for input never holds the session while a writer on
// another thread needs it.
#pragma once

#include <openssl/ssl.h>

#include <mutex>

#include "http/socket_channel.h"

namespace http {

class TlsChannel : public SocketChannel {
  public:
    // Takes the socket over; the server's context must outlive the channel.
    TlsChannel(int socket, SSL_CTX* context);
    ~TlsChannel() override;

    Opening Open(int timeoutMs, std::string& reason) override;
    long WaitInput(int timeoutMs) override;
    long Read(char* buffer, size_t capacity, int timeoutMs) override;
    bool Write(const char* data, size_t length) override;
    bool IsTls() const override { return true; }

  private:
    // One read under the session lock (held): a count, kEnd, kError, or
    // kTimedOut when the session needs pendingWait_ first.
    long ReadLocked(char* buffer, size_t capacity);

    SSL* ssl_ = nullptr;
    short pendingWait_ = 0;  // reading thread only
    std::mutex sslMutex_;    // every call into the session
};

// True when an OpenSSL error reason says the peer sent an alert refusing our
// certificate (bad, unsupported, revoked, expired, unknown, unknown issuer).
bool IsCertificateRejection(int reason);

}  // namespace http
