// The agent's own HTTP(S) client: downloads a URL into memory or a file and
// uploads a file as a multipart form, telling the page how far a large
// transfer has come with progress frames on the session's WebSocket.
#pragma once

#include <curl/curl.h>
#include <wx/buffer.h>
#include <wx/stream.h>
#include <wx/string.h>

class Worker;

namespace http {

// Initialises libcurl with all features for the life of the process; one
// static instance lives in the client. Stops the program when libcurl cannot
// be initialised.
class CURLGlobalInit {
  public:
    CURLGlobalInit();
    ~CURLGlobalInit();
    CURLGlobalInit(const CURLGlobalInit&) = delete;
    CURLGlobalInit& operator=(const CURLGlobalInit&) = delete;
};

namespace client {

// Kinds of progress frame.
inline constexpr unsigned short kProgressStart = 1;
inline constexpr unsigned short kProgressStep = 2;
inline constexpr unsigned short kProgressEnd = 3;
// Transfers above this many bytes (and downloads of unknown size) report
// progress; smaller ones cost no extra frames.
inline constexpr unsigned int kProgressThreshold = 0x100000;

// Downloads url into body; on success body holds exactly the response body
// (left untouched on failure). header, when not null, is one complete header
// line. expectedSize 0 means unknown. True when libcurl reported no error,
// whatever the HTTP status.
bool Get(const char* url, const char* header, Worker* worker, wxMemoryBuffer& body,
         unsigned int expectedSize);
// Downloads url into the file at path, created or truncated first; false at
// once when it cannot be created. A failed transfer leaves what was written.
bool Get(const char* url, const char* header, const char* path, Worker* worker,
         unsigned int expectedSize);
// The download both Get forms share: writes the body to out.
bool _httpGet(const char* url, const char* header, Worker* worker, wxOutputStream& out,
              unsigned int expectedSize);
// Uploads the file at path as the multipart field "file" and appends the
// response body (converted with the C library's locale) to response. False at
// once when the file cannot be opened.
bool Post(const char* url, const char* header, const char* path, Worker* worker,
          wxString& response);

// Sends one progress frame on the worker's connection: a start frame carries
// current as the total, a progress frame current and total (current when total
// is 0), an end frame neither. Does nothing without a worker or connection.
void SendProgress(Worker* worker, unsigned short kind, unsigned int current, unsigned int total);

// True when the URL's host is exactly 127.0.0.1 or localhost: only those
// servers are reached without checking their certificate.
bool IsLoopbackUrl(const char* url);
// Sets on curl the options every transfer shares: user agent, URL, the header
// line, http/https only (redirections included), redirections followed, and
// the certificate checks that url's host calls for. Returns the header list,
// which the caller frees with curl_slist_free_all after the transfer, or null.
curl_slist* PrepareHandle(CURL* curl, const char* url, const char* header);

}  // namespace client
}  // namespace http
