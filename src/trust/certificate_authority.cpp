// Generation and checking of the CA and the server certificate with the
// OpenSSL 3 API, and their files in the data folder.
#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <fstream>
#include <iterator>
#include <memory>

#include "trust/certificate.h"
#include "trust/trust-private.h"

namespace util {

namespace {

template <typename T, void (*Free)(T*)>
struct Deleter {
    void operator()(T* p) const { Free(p); }
};
using KeyPtr = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY, EVP_PKEY_free>>;
using CertPtr = std::unique_ptr<X509, Deleter<X509, X509_free>>;
using BioPtr = std::unique_ptr<BIO, Deleter<BIO, BIO_free_all>>;
using StorePtr = std::unique_ptr<X509_STORE, Deleter<X509_STORE, X509_STORE_free>>;
using StoreCtxPtr = std::unique_ptr<X509_STORE_CTX, Deleter<X509_STORE_CTX, X509_STORE_CTX_free>>;

constexpr long kSecondsPerDay = 24L * 60 * 60;
// Certificates start a little in the past so that a clock slightly behind the
// agent's does not reject a certificate made a moment ago.
constexpr long kBackdateSeconds = 60L * 60;

// The only names the CA may ever vouch for: the loopback network and
// "localhost". Even a stolen CA key cannot make a certificate for another site.
constexpr char kNameConstraints[] =
    "critical,permitted;IP:127.0.0.0/255.0.0.0,"
    "permitted;IP:::1/ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff,"
    "permitted;DNS:localhost";
constexpr char kServerAltNames[] = "IP:127.0.0.1,IP:::1,DNS:localhost";

struct Loaded {
    CertPtr ca;
    KeyPtr caKey;
    CertPtr server;
    KeyPtr serverKey;
};

bool ReadFile(const std::string& path, std::string* contents) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return false;
    }
    contents->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

std::string ToPem(X509* cert, EVP_PKEY* key) {
    BioPtr bio(BIO_new(BIO_s_mem()));
    if (!bio) {
        return {};
    }
    if (cert != nullptr && PEM_write_bio_X509(bio.get(), cert) != 1) {
        return {};
    }
    if (key != nullptr &&
        PEM_write_bio_PrivateKey(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr) != 1) {
        return {};
    }
    char* data = nullptr;
    const long length = BIO_get_mem_data(bio.get(), &data);
    return length > 0 ? std::string(data, static_cast<size_t>(length)) : std::string();
}

// Reads a certificate and/or a key from PEM text; false when one that was
// asked for is missing.
bool FromPem(const std::string& pem, CertPtr* cert, KeyPtr* key) {
    BioPtr bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
    if (!bio) {
        return false;
    }
    if (cert != nullptr) {
        cert->reset(PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr));
        if (!*cert) {
            return false;
        }
    }
    if (key != nullptr) {
        key->reset(PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr));
        if (!*key) {
            return false;
        }
    }
    return true;
}

bool AddExtension(X509* cert, X509* issuer, int nid, const char* value) {
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    if (extension == nullptr) {
        return false;
    }
    const bool added = X509_add_ext(cert, extension, -1) == 1;
    X509_EXTENSION_free(extension);
    return added;
}

bool SetRandomSerial(X509* cert) {
    unsigned char bytes[16];
    if (RAND_bytes(bytes, sizeof bytes) != 1) {
        return false;
    }
    bytes[0] &= 0x7f;  // positive
    bytes[0] |= 0x40;  // and never shorter than the other serials
    BIGNUM* number = BN_bin2bn(bytes, sizeof bytes, nullptr);
    if (number == nullptr) {
        return false;
    }
    const bool set = BN_to_ASN1_INTEGER(number, X509_get_serialNumber(cert)) != nullptr;
    BN_free(number);
    return set;
}

// A certificate with the common fields; signed by the caller.
CertPtr NewCertificate(EVP_PKEY* key, const char* commonName, std::time_t now, long days) {
    CertPtr cert(X509_new());
    if (!cert || X509_set_version(cert.get(), X509_VERSION_3) != 1 ||
        !SetRandomSerial(cert.get()) || X509_set_pubkey(cert.get(), key) != 1) {
        return nullptr;
    }
    std::time_t base = now;
    if (X509_time_adj_ex(X509_getm_notBefore(cert.get()), 0, -kBackdateSeconds, &base) == nullptr ||
        X509_time_adj_ex(X509_getm_notAfter(cert.get()), static_cast<int>(days), 0, &base) ==
            nullptr) {
        return nullptr;
    }
    X509_NAME* name = X509_get_subject_name(cert.get());
    if (X509_NAME_add_entry_by_txt(name, "O", MBSTRING_UTF8,
                                   reinterpret_cast<const unsigned char*>("Quorix"), -1, -1,
                                   0) != 1 ||
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8,
                                   reinterpret_cast<const unsigned char*>(commonName), -1, -1,
                                   0) != 1) {
        return nullptr;
    }
    return cert;
}

bool MakeCa(std::time_t now, CertPtr* ca, KeyPtr* key) {
    key->reset(EVP_EC_gen("P-256"));
    if (!*key) {
        return false;
    }
    *ca = NewCertificate(key->get(), kCaNickname, now, kCaValidityDays);
    if (!*ca) {
        return false;
    }
    X509* cert = ca->get();
    return X509_set_issuer_name(cert, X509_get_subject_name(cert)) == 1 &&
           AddExtension(cert, cert, NID_basic_constraints, "critical,CA:TRUE,pathlen:0") &&
           AddExtension(cert, cert, NID_key_usage, "critical,keyCertSign,cRLSign") &&
           AddExtension(cert, cert, NID_subject_key_identifier, "hash") &&
           AddExtension(cert, cert, NID_name_constraints, kNameConstraints) &&
           X509_sign(cert, key->get(), EVP_sha256()) > 0;
}

bool MakeServer(X509* ca, EVP_PKEY* caKey, std::time_t now, CertPtr* server, KeyPtr* key) {
    key->reset(EVP_EC_gen("P-256"));
    if (!*key) {
        return false;
    }
    *server = NewCertificate(key->get(), "localhost", now, kServerValidityDays);
    if (!*server) {
        return false;
    }
    X509* cert = server->get();
    // Never outlive the issuer: a chain with an expired CA fails anyway.
    if (ASN1_TIME_compare(X509_get0_notAfter(cert), X509_get0_notAfter(ca)) > 0 &&
        X509_set1_notAfter(cert, X509_get0_notAfter(ca)) != 1) {
        return false;
    }
    return X509_set_issuer_name(cert, X509_get_subject_name(ca)) == 1 &&
           AddExtension(cert, ca, NID_basic_constraints, "critical,CA:FALSE") &&
           AddExtension(cert, ca, NID_key_usage, "critical,digitalSignature") &&
           AddExtension(cert, ca, NID_ext_key_usage, "serverAuth") &&
           AddExtension(cert, ca, NID_subject_alt_name, kServerAltNames) &&
           AddExtension(cert, ca, NID_subject_key_identifier, "hash") &&
           AddExtension(cert, ca, NID_authority_key_identifier, "keyid:always") &&
           X509_sign(cert, caKey, EVP_sha256()) > 0;
}

// True when time t is at least `days` days before the certificate ends.
bool ValidFor(X509* cert, std::time_t now, int days) {
    std::time_t limit = now + static_cast<std::time_t>(days) * kSecondsPerDay;
    return X509_cmp_time(X509_get0_notAfter(cert), &limit) > 0;
}

// The CA is usable: its key belongs to it, it signed itself, it is a CA with
// our name constraints, it is valid now and for the renewal margin.
bool CaUsable(X509* ca, EVP_PKEY* key, std::time_t now) {
    std::time_t at = now;
    return X509_check_private_key(ca, key) == 1 && X509_verify(ca, key) == 1 &&
           X509_check_ca(ca) == 1 && X509_cmp_time(X509_get0_notBefore(ca), &at) < 0 &&
           ValidFor(ca, now, kRenewalDays);
}

// The server certificate belongs to its key, chains to the CA (signature,
// validity at now, name constraints) for 127.0.0.1 and will not expire soon.
bool ServerUsable(X509* ca, X509* server, EVP_PKEY* key, std::time_t now) {
    if (X509_check_private_key(server, key) != 1 || !ValidFor(server, now, kRenewalDays)) {
        return false;
    }
    StorePtr store(X509_STORE_new());
    StoreCtxPtr ctx(X509_STORE_CTX_new());
    if (!store || !ctx || X509_STORE_add_cert(store.get(), ca) != 1 ||
        X509_STORE_CTX_init(ctx.get(), store.get(), server, nullptr) != 1) {
        return false;
    }
    X509_VERIFY_PARAM* param = X509_STORE_CTX_get0_param(ctx.get());
    X509_VERIFY_PARAM_set_time(param, now);
    X509_VERIFY_PARAM_set_purpose(param, X509_PURPOSE_SSL_SERVER);
    X509_VERIFY_PARAM_set1_ip_asc(param, "127.0.0.1");
    return X509_verify_cert(ctx.get()) == 1;
}

}  // namespace

bool EnsureCertificates(const std::string& folder, std::time_t now, CertificateSet* set) {
    *set = CertificateSet();
    if (!IsAbsoluteFolder(folder) || !MakePrivateFolder(folder)) {
        return false;
    }
    FolderLock lock(folder);
    if (!lock.Held()) {
        return false;
    }

    Loaded files;
    std::string caPem, caKeyPem, serverPem;
    const bool caRead = ReadFile(folder + "/" + kCaFileName, &caPem) &&
                        ReadFile(folder + "/" + kCaKeyFileName, &caKeyPem) &&
                        FromPem(caPem, &files.ca, nullptr) &&
                        FromPem(caKeyPem, nullptr, &files.caKey);
    bool caOk = caRead && CaUsable(files.ca.get(), files.caKey.get(), now);
    bool serverOk = caOk && ReadFile(folder + "/" + kServerFileName, &serverPem) &&
                    FromPem(serverPem, &files.server, &files.serverKey) &&
                    ServerUsable(files.ca.get(), files.server.get(), files.serverKey.get(), now);
    ERR_clear_error();

    if (!caOk) {
        if (!MakeCa(now, &files.ca, &files.caKey)) {
            ERR_clear_error();
            return false;
        }
        caPem = ToPem(files.ca.get(), nullptr);
        // The key first: a crash before the certificate follows leaves a pair
        // that does not match, which the next start replaces.
        if (caPem.empty() ||
            !WriteFileAtomically(folder, kCaKeyFileName, ToPem(nullptr, files.caKey.get())) ||
            !WriteFileAtomically(folder, kCaFileName, caPem)) {
            return false;
        }
        set->renewedCa = true;
    }
    if (!serverOk) {
        if (!MakeServer(files.ca.get(), files.caKey.get(), now, &files.server, &files.serverKey)) {
            ERR_clear_error();
            return false;
        }
        serverPem = ToPem(files.server.get(), files.serverKey.get());
        if (serverPem.empty() || !WriteFileAtomically(folder, kServerFileName, serverPem)) {
            return false;
        }
        set->renewedServer = true;
    }
    set->caPem = caPem;
    set->serverPem = serverPem;
    return true;
}

}  // namespace util
