// How many received bytes make up the next request: every split of a request,
// pipelining, Content-Length bodies, the head and body limits, and bytes that
// cannot start a request.
#include <gtest/gtest.h>

#include <string>

#include "http/request_framing.h"

namespace {

using http::RequestScan;
using http::RequestScanResult;
using http::ScanRequest;

constexpr size_t kHead = 64 * 1024;
constexpr size_t kBody = 1024 * 1024;

RequestScanResult Scan(const std::string& bytes, size_t maxHead = kHead, size_t maxBody = kBody) {
    return ScanRequest(bytes.data(), bytes.size(), maxHead, maxBody);
}

TEST(ScanRequestTest, EveryPrefixNeedsMoreUntilTheRequestIsComplete) {
    const std::string requests[] = {
        "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n",
        "POST /f HTTP/1.1\r\nContent-Length: 7\r\n\r\na=1&b=2",
    };
    for (const std::string& request : requests) {
        for (size_t n = 0; n < request.size(); ++n) {
            const RequestScanResult result = ScanRequest(request.data(), n, kHead, kBody);
            EXPECT_EQ(result.state, RequestScan::NeedMore) << n << " bytes of " << request;
            EXPECT_EQ(result.consumed, 0u);
        }
        const RequestScanResult result = Scan(request);
        EXPECT_EQ(result.state, RequestScan::Complete) << request;
        EXPECT_EQ(result.consumed, request.size()) << request;
    }
}

TEST(ScanRequestTest, PipelinedRequestsAreTakenOneAtATime) {
    const std::string first = "POST /a HTTP/1.1\r\nContent-Length: 4\r\n\r\nGET ";
    const std::string second = "GET /b HTTP/1.1\r\n\r\n";
    const std::string third = "GET /c HT";
    const std::string stream = first + second + third;

    RequestScanResult result = Scan(stream);
    ASSERT_EQ(result.state, RequestScan::Complete);
    EXPECT_EQ(result.consumed, first.size());

    result = Scan(stream.substr(first.size()));
    ASSERT_EQ(result.state, RequestScan::Complete);
    EXPECT_EQ(result.consumed, second.size());

    result = Scan(stream.substr(first.size() + second.size()));
    EXPECT_EQ(result.state, RequestScan::NeedMore);
}

TEST(ScanRequestTest, ContentLengthSpellingsAndAbsence) {
    struct Case {
        const char* head;
        size_t body;
    };
    const Case cases[] = {
        {"POST / HTTP/1.1\r\ncontent-length: 3\r\n\r\n", 3},
        {"POST / HTTP/1.1\r\nCONTENT-LENGTH:3\r\n\r\n", 3},
        {"POST / HTTP/1.1\r\nContent-Length: \t12 \r\n\r\n", 12},
        {"POST / HTTP/1.1\r\nHost: h\r\nContent-Length: 0\r\n\r\n", 0},
        {"POST / HTTP/1.1\r\nX-Content-Length: 9\r\n\r\n", 0},
        {"GET / HTTP/1.1\r\n\r\n", 0},
    };
    for (const Case& c : cases) {
        const std::string head = c.head;
        const std::string request = head + std::string(c.body, 'b');
        EXPECT_EQ(Scan(request + "NEXT").consumed, request.size()) << c.head;
        if (c.body > 0) {
            EXPECT_EQ(Scan(request.substr(0, request.size() - 1)).state, RequestScan::NeedMore)
                << c.head;
        }
    }
}

TEST(ScanRequestTest, BadContentLengthIsRefused) {
    const char* const values[] = {"",    "abc",  "-1",  "+1",
                                  "12x", "0x10", "1.5", "99999999999999999999999999"};
    for (const char* value : values) {
        const std::string request =
            std::string("POST / HTTP/1.1\r\nContent-Length: ") + value + "\r\n\r\n";
        EXPECT_EQ(Scan(request + "body").state, RequestScan::TooLarge) << value;
    }
}

TEST(ScanRequestTest, HeadLimitWithAndWithoutTheBlankLine) {
    const std::string line = "GET / HTTP/1.1\r\n";
    const size_t limit = 100;
    // A head of exactly `limit` bytes, blank line included.
    const std::string head =
        line + "X: " + std::string(limit - line.size() - 3 - 4, 'x') + "\r\n\r\n";
    ASSERT_EQ(head.size(), limit);

    EXPECT_EQ(Scan(head, limit).state, RequestScan::Complete);
    EXPECT_EQ(Scan(head, limit - 1).state, RequestScan::TooLarge);
    // Still unterminated: wait while it fits, refuse once it cannot.
    EXPECT_EQ(Scan(head.substr(0, limit - 2), limit - 2).state, RequestScan::NeedMore);
    EXPECT_EQ(Scan(head.substr(0, limit - 2), limit - 3).state, RequestScan::TooLarge);
    EXPECT_EQ(Scan(line + std::string(kHead, 'x'), kHead).state, RequestScan::TooLarge);
}

TEST(ScanRequestTest, BodyLimitIsCheckedBeforeTheBodyArrives) {
    const std::string head = "POST / HTTP/1.1\r\nContent-Length: 11\r\n\r\n";
    EXPECT_EQ(Scan(head, kHead, 11).state, RequestScan::NeedMore);
    EXPECT_EQ(Scan(head, kHead, 10).state, RequestScan::TooLarge);
    const RequestScanResult result = Scan(head + "hello world", kHead, 11);
    EXPECT_EQ(result.state, RequestScan::Complete);
    EXPECT_EQ(result.consumed, head.size() + 11);
}

TEST(ScanRequestTest, BytesThatCannotStartARequestAreGarbage) {
    const std::string cases[] = {
        std::string("\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03", 11),  // TLS ClientHello
        std::string("\x16", 1),
        std::string("\0GET / HTTP/1.1\r\n\r\n", 19),
        " GET / HTTP/1.1\r\n\r\n",
        "\r\nGET / HTTP/1.1\r\n\r\n",
        "/ HTTP/1.1\r\n\r\n",
    };
    for (const std::string& bytes : cases) {
        EXPECT_EQ(Scan(bytes).state, RequestScan::Garbage) << bytes;
    }
}

}  // namespace
