#include "http/request_framing.h"

#include <cctype>
#include <cstring>
#include <string_view>

namespace http {

namespace {

bool IsTokenStart(char c) {
    return std::isalpha(static_cast<unsigned char>(c)) != 0;
}

// Value of the first "Content-Length" header of the head; -1 when absent,
// -2 when it is not a plain decimal number.
long long ContentLength(std::string_view head) {
    size_t lineStart = head.find("\r\n");
    while (lineStart != std::string_view::npos) {
        lineStart += 2;
        const size_t lineEnd = head.find("\r\n", lineStart);
        const std::string_view line = head.substr(
            lineStart, lineEnd == std::string_view::npos ? head.npos : lineEnd - lineStart);
        static constexpr std::string_view name = "content-length:";
        if (line.size() >= name.size() && strncasecmp(line.data(), name.data(), name.size()) == 0) {
            long long value = 0;
            bool digits = false;
            for (char c : line.substr(name.size())) {
                if (c == ' ' || c == '\t') {
                    if (digits) {
                        break;
                    }
                    continue;
                }
                if (c < '0' || c > '9' || value > (1LL << 40)) {
                    return -2;
                }
                value = value * 10 + (c - '0');
                digits = true;
            }
            return digits ? value : -2;
        }
        lineStart = lineEnd;
    }
    return -1;
}

}  // namespace

RequestScanResult ScanRequest(const char* data, size_t length, size_t maxHead, size_t maxBody) {
    RequestScanResult result;
    if (length == 0) {
        return result;
    }
    if (!IsTokenStart(data[0])) {
        result.state = RequestScan::Garbage;
        return result;
    }
    const std::string_view bytes(data, length);
    const size_t headEnd = bytes.find("\r\n\r\n");
    if (headEnd == std::string_view::npos) {
        // Keep up to maxHead bytes; "\r\n\r\n" may still be split across reads.
        result.state = length > maxHead ? RequestScan::TooLarge : RequestScan::NeedMore;
        return result;
    }
    const size_t headLength = headEnd + 4;
    if (headLength > maxHead) {
        result.state = RequestScan::TooLarge;
        return result;
    }
    const long long body = ContentLength(bytes.substr(0, headEnd));
    if (body == -2 || (body > 0 && static_cast<unsigned long long>(body) > maxBody)) {
        result.state = RequestScan::TooLarge;
        return result;
    }
    const size_t total = headLength + (body > 0 ? static_cast<size_t>(body) : 0);
    if (length < total) {
        return result;
    }
    result.state = RequestScan::Complete;
    result.consumed = total;
    return result;
}

}  // namespace http
