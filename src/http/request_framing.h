// Decides how many received bytes make up the next HTTP request, apart from
// any socket: the head up to "\r\n\r\n" plus a body of Content-Length bytes.
#pragma once

#include <cstddef>

namespace http {

enum class RequestScan {
    NeedMore,  // the head (or the announced body) has not fully arrived
    Complete,  // `consumed` bytes form one request
    TooLarge,  // the head or body is above its limit
    Garbage,   // the bytes cannot start an HTTP request (for example TLS)
};

struct RequestScanResult {
    RequestScan state = RequestScan::NeedMore;
    size_t consumed = 0;
};

RequestScanResult ScanRequest(const char* data, size_t length, size_t maxHead, size_t maxBody);

}  // namespace http
