// Declarations the client's own files share; not for callers.
#pragma once

#include <curl/curl.h>
#include <wx/stream.h>

#include "http/client.h"

namespace http::client {

// The download both Get forms share: writes the body to out.
bool _httpGet(const char* url, const char* header, const Options& options, wxOutputStream& out,
              unsigned int expectedSize);

// Sets on curl the options every transfer shares: user agent, URL, the header
// line, http/https only (redirections included), redirections followed, and
// the certificate checks that url's host calls for. Returns the header list,
// which the caller frees with curl_slist_free_all after the transfer, or null.
curl_slist* _httpPrepareHandle(CURL* curl, const char* url, const char* header,
                               const char* userAgent);

}  // namespace http::client
