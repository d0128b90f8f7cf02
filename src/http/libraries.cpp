#include "http/libraries.h"

#include <curl/curl.h>
#include <openssl/ssl.h>

#include <cstdio>
#include <cstdlib>

namespace http {

void InitializeLibraries() {
    if (curl_global_init(CURL_GLOBAL_ALL) != CURLE_OK) {
        std::fputs("Impossibile inizializzare libcurl\n", stderr);
        std::abort();
    }
    std::atexit(curl_global_cleanup);
    OPENSSL_init_ssl(OPENSSL_INIT_LOAD_SSL_STRINGS | OPENSSL_INIT_LOAD_CRYPTO_STRINGS, nullptr);
}

}  // namespace http
