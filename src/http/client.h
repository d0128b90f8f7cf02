// An HTTP(S) client: downloads a URL into memory or a file and uploads a file
// as a multipart form, telling an observer how far a large transfer has come.
// It knows nothing of who asked for the transfer.
#pragma once

#include <wx/buffer.h>
#include <wx/string.h>

namespace http::client {

// Kinds of progress report.
inline constexpr unsigned short kProgressStart = 1;
inline constexpr unsigned short kProgressStep = 2;
inline constexpr unsigned short kProgressEnd = 3;
// Transfers above this many bytes (and downloads of unknown size) report
// progress; smaller ones report nothing.
inline constexpr unsigned int kProgressThreshold = 0x100000;

// Told, on the transferring thread, how a large transfer goes: once with
// kProgressStart (current the expected size, 0 when unknown; total 0), with
// kProgressStep after each block (current the bytes so far, total the expected
// size or 0 when unknown), and once with kProgressEnd (both 0), whatever the
// outcome.
class ProgressObserver {
  public:
    virtual ~ProgressObserver() = default;
    virtual void OnProgress(unsigned short kind, unsigned int current, unsigned int total) = 0;
};

// What every transfer of a caller shares.
struct Options {
    const char* userAgent = nullptr;       // the User-Agent text; null: none sent
    ProgressObserver* progress = nullptr;  // null: no progress reports
};

// Downloads url into body; on success body holds exactly the response body
// (left untouched on failure). header, when not null, is one complete header
// line. expectedSize 0 means unknown. True when libcurl reported no error,
// whatever the HTTP status.
bool Get(const char* url, const char* header, const Options& options, wxMemoryBuffer& body,
         unsigned int expectedSize);
// Downloads url into the file at path, created or truncated first; false at
// once when it cannot be created. A failed transfer leaves what was written.
bool Get(const char* url, const char* header, const char* path, const Options& options,
         unsigned int expectedSize);
// Uploads the file at path as the multipart field "file" and appends the
// response body (converted with the C library's locale) to response. False at
// once when the file cannot be opened.
bool Post(const char* url, const char* header, const char* path, const Options& options,
          wxString& response);

// True when the URL's host is exactly 127.0.0.1 or localhost: only those
// servers are reached without checking their certificate.
bool IsLoopbackUrl(const char* url);

}  // namespace http::client
