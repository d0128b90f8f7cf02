#include "http/certificate_pem.h"

#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/pem.h>

#include <climits>

namespace http {

int RefusePassphrase(char*, int, int, void*) {
    return 0;
}

bool UseCertificatePem(SSL_CTX* tls, const std::string& pem) {
    if (pem.size() > INT_MAX) {
        return false;
    }
    const auto length = static_cast<int>(pem.size());
    BIO* bio = BIO_new_mem_buf(pem.data(), length);
    X509* certificate =
        bio != nullptr ? PEM_read_bio_X509_AUX(bio, nullptr, RefusePassphrase, nullptr) : nullptr;
    bool ok = certificate != nullptr && SSL_CTX_use_certificate(tls, certificate) == 1;
    X509_free(certificate);
    // The rest of the chain: every further certificate (other blocks are skipped).
    while (ok) {
        X509* next = PEM_read_bio_X509(bio, nullptr, RefusePassphrase, nullptr);
        if (next == nullptr) {
            ERR_clear_error();  // the end of the text
            break;
        }
        if (SSL_CTX_add0_chain_cert(tls, next) != 1) {
            X509_free(next);
            ok = false;
        }
    }
    BIO_free(bio);
    // The key may stand before or after the certificates: read from the start.
    bio = ok ? BIO_new_mem_buf(pem.data(), length) : nullptr;
    EVP_PKEY* key =
        bio != nullptr ? PEM_read_bio_PrivateKey(bio, nullptr, RefusePassphrase, nullptr) : nullptr;
    ok = key != nullptr && SSL_CTX_use_PrivateKey(tls, key) == 1;
    EVP_PKEY_free(key);
    BIO_free(bio);
    return ok;
}

bool CertificatePemLoads(const std::string& pem) {
    SSL_CTX* tls = SSL_CTX_new(TLS_server_method());
    if (tls == nullptr) {
        return false;
    }
    SSL_CTX_set_default_passwd_cb(tls, RefusePassphrase);
    const bool ok = UseCertificatePem(tls, pem) && SSL_CTX_check_private_key(tls) == 1;
    SSL_CTX_free(tls);
    ERR_clear_error();
    return ok;
}

}  // namespace http
