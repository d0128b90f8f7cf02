// A libcurl client inside the prefix, as a Windows program built on libcurl
// and OpenSSL reaches the agent: GETs https://<host>:<port>/ping with full
// verification (peer and name, never relaxed) against the system's ROOT
// store (CURLSSLOPT_NATIVE_CA: the store is the only source of trust, no
// bundle file) and prints "status <code> <body>", or "errore <curl code>
// <text>" when the request fails. Exit status 0 only for a 200.
//     curl_ping.exe <tls port> [host, 127.0.0.1 when left out]
#include <curl/curl.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

size_t Collect(char* data, size_t size, size_t count, void* body) {
    static_cast<std::string*>(body)->append(data, size * count);
    return size * count;
}

}  // namespace

int main(int argc, char** argv) {
    const long port = argc == 2 || argc == 3 ? std::strtol(argv[1], nullptr, 10) : 0;
    if (port <= 0 || port > 65535) {
        std::printf("uso: curl_ping <porta TLS> [host]\n");
        return 2;
    }
    const std::string host = argc == 3 ? argv[2] : "127.0.0.1";
    const std::string url = "https://" + host + ":" + std::to_string(port) + "/ping";
    curl_global_init(CURL_GLOBAL_DEFAULT);
    CURL* curl = curl_easy_init();
    std::string body;
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(curl, CURLOPT_SSL_OPTIONS, static_cast<long>(CURLSSLOPT_NATIVE_CA));
    curl_easy_setopt(curl, CURLOPT_NOPROXY, "*");
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 30L);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
    const CURLcode result = curl_easy_perform(curl);
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_cleanup(curl);
    curl_global_cleanup();
    if (result != CURLE_OK) {
        std::printf("errore %d %s\n", static_cast<int>(result), curl_easy_strerror(result));
        return 1;
    }
    std::printf("status %ld %s\n", status, body.c_str());
    return status == 200 ? 0 : 1;
}
