// Requests from one agent to another over 127.0.0.1: the liveness check and
// the stop and restart requests.
#include <curl/curl.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "logging/relay.h"
#include "service/instance.h"
#include "util/protocol_words.h"

namespace {

// A dead or hung agent must not hold up discovery or registration for long.
constexpr long kConnectTimeoutMs = 1000;
constexpr long kTotalTimeoutMs = 2000;

// The first bytes and the length of an answer: all the liveness test needs.
struct Answer {
    char head[5] = {};
    size_t length = 0;
};

size_t Collect(char* data, size_t size, size_t count, void* user) {
    auto* answer = static_cast<Answer*>(user);
    const size_t bytes = size * count;
    if (answer->length < sizeof answer->head) {
        const size_t take = std::min(bytes, sizeof answer->head - answer->length);
        std::memcpy(answer->head + answer->length, data, take);
    }
    answer->length += bytes;
    return bytes;
}

// Performs a GET of https://127.0.0.1:<port><path>; returns curl's result.
// Certificate checks are off only because the peer is always this machine's
// agent on the loopback address, with its own self-signed certificate. The
// program initialised libcurl at start-up.
CURLcode LoopbackGet(unsigned port, const char* path, curl_slist* headers, curl_write_callback sink,
                     void* user) {
    CURL* curl = curl_easy_init();
    if (curl == nullptr) {
        QX_LOG_ERROR("Errore nella creazione della richiesta locale");
        return CURLE_FAILED_INIT;
    }
    char url[64];
    std::snprintf(url, sizeof url, "https://127.0.0.1:%u%s", port, path);
    curl_easy_setopt(curl, CURLOPT_URL, url);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(curl, CURLOPT_NOPROXY, "*");
    curl_easy_setopt(curl, CURLOPT_PROXY, "");
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 0L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 0L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, kConnectTimeoutMs);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, kTotalTimeoutMs);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, sink);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, user);
    if (headers != nullptr) {
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    }
    const CURLcode rc = curl_easy_perform(curl);
    curl_easy_cleanup(curl);
    return rc;
}

}  // namespace

// Alive means: the request succeeded and the answer agrees with "pong" and a
// zero byte over its first min(length, 5) bytes; so "pong" and every shorter
// beginning of it (the empty answer too) count as alive.
bool wtcTestInstance(const INSTANCE* instance) {
    if (instance == nullptr) {
        return false;
    }
    Answer answer;
    const CURLcode rc = LoopbackGet(instance->sslport, wtc::kPingPath, nullptr, Collect, &answer);
    if (rc != CURLE_OK) {
        QX_LOG_DEBUG("wtcTestInstance, porta %u: %s", static_cast<unsigned>(instance->sslport),
                     curl_easy_strerror(rc));
        return false;
    }
    static const char kPong[5] = {'p', 'o', 'n', 'g', '\0'};
    const size_t n = std::min(answer.length, sizeof kPong);
    return std::memcmp(answer.head, kPong, n) == 0;
}

bool wtcRestartAll(std::map<int, int>& ports, bool stop) {
    // The receiving agent acts only on requests that carry this header, which
    // a web page cannot add to a simple cross-origin request.
    const std::string control = std::string(wtc::kControlHeader) + ": 1";
    curl_slist* headers = curl_slist_append(nullptr, control.c_str());
    const char* path = stop ? wtc::kStopPath : wtc::kRestartPath;
    bool allAccepted = true;
    for (const auto& [key, port] : ports) {
        if (port <= 0 || port > 0xFFFF) {
            QX_LOG_DEBUG("wtcRestartAll, porta non valida: %d", port);
            continue;
        }
        Answer answer;
        const CURLcode rc =
            LoopbackGet(static_cast<unsigned>(port), path, headers, Collect, &answer);
        QX_LOG_DEBUG("wtcRestartAll, porta %d: %s", port, curl_easy_strerror(rc));
        // A port where nothing listens holds no agent; one that was reached
        // must have accepted the request.
        const bool accepted =
            rc == CURLE_OK && answer.length == 2 && std::memcmp(answer.head, "ok", 2) == 0;
        if (rc != CURLE_COULDNT_CONNECT && !accepted) {
            QX_LOG_ERROR("La richiesta all'agente sulla porta %d non e' stata accettata", port);
            allAccepted = false;
        }
    }
    curl_slist_free_all(headers);
    return allAccepted;
}
