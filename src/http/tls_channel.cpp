#include "http/tls_channel.h"

#include <openssl/err.h>

#include <algorithm>
#include <climits>

#include "http/deadline.h"
#include "logging/relay.h"
#include "portability/socket_ops.h"

namespace http {

namespace {

// What a failed call into the session asks for before it can go on: the
// events to wait for, or 0 when it cannot go on.
short WantedEvents(SSL* ssl, int result) {
    switch (SSL_get_error(ssl, result)) {
        case SSL_ERROR_WANT_READ:
            return POLLIN;
        case SSL_ERROR_WANT_WRITE:
            return POLLOUT;
        default:
            return 0;
    }
}

}  // namespace

bool IsCertificateRejection(int reason) {
    switch (reason - SSL_AD_REASON_OFFSET) {
        case SSL_AD_BAD_CERTIFICATE:
        case SSL_AD_UNSUPPORTED_CERTIFICATE:
        case SSL_AD_CERTIFICATE_REVOKED:
        case SSL_AD_CERTIFICATE_EXPIRED:
        case SSL_AD_CERTIFICATE_UNKNOWN:
        case SSL_AD_UNKNOWN_CA:
            return true;
        default:
            return false;
    }
}

TlsChannel::TlsChannel(int socket, SSL_CTX* context) : SocketChannel(socket) {
    ssl_ = SSL_new(context);
    if (ssl_ == nullptr || SSL_set_fd(ssl_, socket) != 1 ||
        !portability::SetSocketNonBlocking(socket)) {
        QX_LOG_ERROR("Errore creazione SSL - socket: %d", socket);
        if (ssl_ != nullptr) {
            SSL_free(ssl_);
            ssl_ = nullptr;
        }
        return;
    }
    SSL_set_accept_state(ssl_);
}

TlsChannel::~TlsChannel() {
    Close();
    if (ssl_ != nullptr) {
        SSL_free(ssl_);
    }
}

Channel::Opening TlsChannel::Open(int timeoutMs, std::string& reason) {
    if (ssl_ == nullptr) {
        return Opening::Failed;
    }
    const long long deadline = DeadlineAfter(timeoutMs);
    for (;;) {
        short wanted = 0;
        {
            std::lock_guard<std::mutex> guard(sslMutex_);
            ERR_clear_error();
            const int r = SSL_do_handshake(ssl_);
            if (r == 1) {
                return Opening::Done;
            }
            wanted = WantedEvents(ssl_, r);
            if (wanted == 0) {
                const unsigned long error = ERR_peek_error();
                const char* text = ERR_reason_error_string(error);
                reason = text != nullptr ? text : "";
                if (ERR_GET_LIB(error) == ERR_LIB_SSL &&
                    IsCertificateRejection(ERR_GET_REASON(error))) {
                    return Opening::Rejected;
                }
                QX_LOG_DEBUG("Handshake TLS non riuscito: %s", reason);
                return Opening::Failed;
            }
        }
        if (!IsOpen()) {
            return Opening::Failed;
        }
        const int ready = Wait(wanted, MillisecondsLeft(deadline));
        if (ready == 0) {
            return Opening::TimedOut;
        }
        if (ready < 0) {
            return Opening::Failed;
        }
    }
}

long TlsChannel::WaitInput(int timeoutMs) {
    if (ssl_ == nullptr) {
        return kError;
    }
    {
        std::lock_guard<std::mutex> guard(sslMutex_);
        if (SSL_has_pending(ssl_) == 1) {
            SetInputReady();
            return 1;  // records already taken from the socket
        }
    }
    return SocketChannel::WaitInput(timeoutMs);
}

long TlsChannel::Read(char* buffer, size_t capacity, int timeoutMs) {
    if (ssl_ == nullptr) {
        return kError;
    }
    const long long deadline = DeadlineAfter(timeoutMs);
    // Ask the session only when it holds input or the socket has some: a
    // read that ends in "want more" costs a system call and the session's
    // error bookkeeping on every message.
    bool attempt = TakeInputReady();
    for (;;) {
        short wanted = POLLIN;
        {
            std::lock_guard<std::mutex> guard(sslMutex_);
            if (attempt || SSL_has_pending(ssl_) == 1) {
                const long n = ReadLocked(buffer, capacity);
                if (n != kTimedOut) {
                    return n;
                }
                wanted = pendingWait_;
            }
        }
        if (!IsOpen()) {
            return kError;
        }
        const int ready = Wait(wanted, MillisecondsLeft(deadline));
        if (ready <= 0) {
            return ready == 0 ? kTimedOut : kError;
        }
        attempt = true;
    }
}

long TlsChannel::ReadLocked(char* buffer, size_t capacity) {
    const int chunk = static_cast<int>(std::min<size_t>(capacity, INT_MAX));
    ERR_clear_error();
    const int n = SSL_read(ssl_, buffer, chunk);
    if (n > 0) {
        // More records already read from the socket go out with this one.
        long total = n;
        while (total < chunk && SSL_has_pending(ssl_) == 1) {
            const int more = SSL_read(ssl_, buffer + total, chunk - static_cast<int>(total));
            if (more <= 0) {
                ERR_clear_error();  // seen again, and reported, by the next read
                break;
            }
            total += more;
        }
        return total;
    }
    if (SSL_get_error(ssl_, n) == SSL_ERROR_ZERO_RETURN) {
        return kEnd;
    }
    pendingWait_ = WantedEvents(ssl_, n);
    if (pendingWait_ == 0) {
        if (IsOpen()) {
            QX_LOG_DEBUG("Errore SSL durante la ricezione: %s",
                         ERR_reason_error_string(ERR_peek_error()));
        }
        return kError;
    }
    return kTimedOut;  // wait for pendingWait_ and try again
}

bool TlsChannel::Write(const char* data, size_t length) {
    if (ssl_ == nullptr) {
        return false;
    }
    size_t sent = 0;
    long long stall = DeadlineAfter(kWriteStallMs);
    while (sent < length) {
        short wanted = 0;
        {
            std::lock_guard<std::mutex> guard(sslMutex_);
            ERR_clear_error();
            const int chunk = static_cast<int>(std::min<size_t>(length - sent, 1u << 30));
            const int n = SSL_write(ssl_, data + sent, chunk);
            if (n > 0) {
                sent += static_cast<size_t>(n);
                stall = DeadlineAfter(kWriteStallMs);
                continue;
            }
            wanted = WantedEvents(ssl_, n);
            if (wanted == 0) {
                return false;
            }
        }
        // A bounded wait: a reader may consume the readiness we wait for.
        if (!IsOpen() || MillisecondsLeft(stall) == 0 || Wait(wanted, 100) < 0) {
            return false;
        }
    }
    return true;
}

}  // namespace http
