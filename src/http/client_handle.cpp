// The options every transfer of the client shares, and the rule that decides
// which servers must prove who they are.

#include <strings.h>
#include <cstring>
#include <string>

#include "http/client-private.h"
#include "http/proxy_lookup.h"
#include "logging/relay.h"

namespace http::client {
namespace {

// Scheme and host of url as libcurl itself reads them (so that a user part
// such as "https://127.0.0.1@example.com/" names example.com). False when
// url does not parse.
bool UrlParts(const char* url, std::string& scheme, std::string& host) {
    CURLU* parsed = curl_url();
    if (parsed == nullptr) {
        return false;
    }
    bool ok = false;
    char* schemePart = nullptr;
    char* hostPart = nullptr;
    if (curl_url_set(parsed, CURLUPART_URL, url, CURLU_GUESS_SCHEME) == CURLUE_OK &&
        curl_url_get(parsed, CURLUPART_SCHEME, &schemePart, 0) == CURLUE_OK &&
        curl_url_get(parsed, CURLUPART_HOST, &hostPart, 0) == CURLUE_OK) {
        scheme = schemePart;
        host = hostPart;
        ok = true;
    }
    curl_free(schemePart);
    curl_free(hostPart);
    curl_url_cleanup(parsed);
    return ok;
}

// Runs before each request of a transfer that started at a loopback URL,
// after the connection is made: such a transfer skips the certificate checks,
// so a redirection must not take it to an unchecked TLS server elsewhere
// before the request (headers, upload) goes out.
int LoopbackOnly(void* handle, char*, char*, int, int) {
    char* url = nullptr;
    if (curl_easy_getinfo(static_cast<CURL*>(handle), CURLINFO_EFFECTIVE_URL, &url) != CURLE_OK ||
        url == nullptr) {
        return CURL_PREREQFUNC_ABORT;
    }
    std::string scheme, host;
    if (!UrlParts(url, scheme, host)) {
        return CURL_PREREQFUNC_ABORT;
    }
    if (strcasecmp(scheme.c_str(), "https") == 0 && !IsLoopbackUrl(url)) {
        QX_LOG_ERROR("Redirezione verso un server non verificato rifiutata: %s", url);
        return CURL_PREREQFUNC_ABORT;
    }
    return CURL_PREREQFUNC_OK;
}

}  // namespace

bool IsLoopbackUrl(const char* url) {
    std::string scheme, host;
    if (url == nullptr || !UrlParts(url, scheme, host)) {
        return false;
    }
    return host == "127.0.0.1" || strcasecmp(host.c_str(), "localhost") == 0;
}

curl_slist* _httpPrepareHandle(CURL* curl, const char* url, const char* header,
                               const char* userAgent) {
    if (userAgent != nullptr) {
        curl_easy_setopt(curl, CURLOPT_USERAGENT, userAgent);
    }
    curl_easy_setopt(curl, CURLOPT_URL, url);
    // Worker threads run transfers: libcurl must not use signals.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);

    // The system's trust store checks every server except this machine's own
    // loopback ones, whose certificates no public authority signs.
    // This machine's own servers are reached directly, never through a proxy.
    if (IsLoopbackUrl(url)) {
        curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 0L);
        curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 0L);
        curl_easy_setopt(curl, CURLOPT_PREREQFUNCTION, LoopbackOnly);
        curl_easy_setopt(curl, CURLOPT_PREREQDATA, curl);
    } else {
        curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
        const std::string proxy = _httpProxy();
        if (!proxy.empty()) {
            curl_easy_setopt(curl, CURLOPT_PROXY, proxy.c_str());  // libcurl keeps a copy
        }
    }

    curl_slist* headers = nullptr;
    if (header != nullptr) {
        headers = curl_slist_append(nullptr, header);
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    }
    return headers;
}

}  // namespace http::client
