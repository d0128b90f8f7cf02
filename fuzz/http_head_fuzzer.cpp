// Feeds arbitrary bytes to the request framing, the request parser and the
// 400 and 404 pages. Checks, besides memory safety: framing consumes nothing
// unless a whole request is there and every shorter prefix of it waits for
// more; the parser accepts exactly the inputs with a blank line before any
// zero byte; the pages carry no markup from the peer and announce their
// length exactly.
#include "fuzz_check.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "http/request.h"
#include "http/request_framing.h"
#include "http/response.h"
#include "http/status.h"

namespace {

constexpr size_t kMaxHead = 4096;
constexpr size_t kMaxBody = 4096;

void CheckFraming(const char* data, size_t size) {
    const http::RequestScanResult scan = http::ScanRequest(data, size, kMaxHead, kMaxBody);
    if (scan.state != http::RequestScan::Complete) {
        Check(scan.consumed == 0);
        return;
    }
    const std::string_view bytes(data, scan.consumed);
    const size_t headEnd = bytes.find("\r\n\r\n");
    Check(headEnd != std::string_view::npos && headEnd + 4 <= kMaxHead);
    Check(scan.consumed - (headEnd + 4) <= kMaxBody);
    // The request alone is complete; any shorter prefix waits for more.
    const http::RequestScanResult alone =
        http::ScanRequest(data, scan.consumed, kMaxHead, kMaxBody);
    Check(alone.state == http::RequestScan::Complete && alone.consumed == scan.consumed);
    const size_t prefix = static_cast<unsigned char>(data[size - 1]) % scan.consumed;
    Check(http::ScanRequest(data, prefix, kMaxHead, kMaxBody).state == http::RequestScan::NeedMore);
}

size_t Count(const std::string& text, char c) {
    return static_cast<size_t>(std::count(text.begin(), text.end(), c));
}

void CheckPage(http::Request& request, http::Status::StatusCode code) {
    http::Request empty(nullptr);
    const std::string blank = http::Response(nullptr, &empty, code).ToWire();
    const http::Response response(nullptr, &request, code);
    const std::string wire = response.ToWire();
    const std::string body(static_cast<const char*>(response.GetBody().GetData()),
                           response.GetBody().GetDataLen());
    Check(wire.size() >= body.size() &&
          wire.compare(wire.size() - body.size(), body.size(), body) == 0);
    Check(response.GetHeaders()["Content-Length"] == wxString::Format("%zu", body.size()));
    // Method and URI add text but never markup.
    Check(Count(wire, '<') == Count(blank, '<') && Count(wire, '>') == Count(blank, '>'));
    Check(Count(wire, '"') == Count(blank, '"'));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    if (size == 0 || size > 64 * 1024) {
        return 0;
    }
    const auto* data = reinterpret_cast<const char*>(bytes);
    CheckFraming(data, size);

    const std::string_view view(data, size);
    const size_t blank = view.find("\r\n\r\n");
    const bool parsable = blank != std::string_view::npos &&
                          view.substr(0, blank).find('\0') == std::string_view::npos;
    http::Request request(nullptr);
    Check(request.Parse(data, static_cast<unsigned int>(size)) == parsable);
    if (!parsable) {
        Check(request.GetMethod().empty() && request.GetUri().empty() &&
              request.GetHeaders().Empty() && request.GetQuery().Empty());
    }
    // The query part never stays in the URI.
    Check(request.GetUri().Find('?') == wxNOT_FOUND);
    CheckPage(request, http::Status::BadRequest);
    CheckPage(request, http::Status::NotFound);
    return 0;
}
