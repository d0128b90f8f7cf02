// Responses byte for byte: status lines and reason phrases, the 400 and 404
// pages, text responses with the common headers, and file responses.
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <wx/datetime.h>
#include <wx/debug.h>
#include <wx/utils.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "http/request.h"
#include "http/response.h"
#include "http/status.h"

namespace {

using http::Request;
using http::Response;
using http::Status;

// The page bodies with the method and URI still to be filled in.
const std::string kPageHead =
    "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\" "
    "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd\">"
    "<html xmlns=\"http://www.w3.org/1999/xhtml\">";

std::string Page(const std::string& title, const std::string& text, const std::string& method,
                 const std::string& uri) {
    return kPageHead + "<head>\t<title>" + title +
           "</title>\t<style type=\"text/css\">\t* { font-family: Arial, Helvetica, sans-serif; "
           "}\th1 { color: #039; }\tp { color: #333; }\thr { color:#36c; }  </style></head><body>"
           "\t<h1>" +
           title + "</h1>\t<hr />\t<p>" + text +
           "</p>\t<div style=\"border: 1px solid #ccc\">\t<dl>\t\t<dt>Method</dt><dd>" + method +
           "</dd>\t\t<dt>Requested URI</dt><dd>" + uri + "</dd>\t</dl>\t</div></body></html>";
}

std::string Page404(const std::string& method, const std::string& uri) {
    return Page("404 - Not Found", "The server has not found anything matching the Request-URI.",
                method, uri);
}

std::string Page400(const std::string& method, const std::string& uri) {
    return Page("400 - Bad Request",
                "The request could not be understood by the server due to malformed syntax.",
                method, uri);
}

std::string PageWire(const std::string& statusLine, const std::string& page) {
    return statusLine +
           "Content-Type: text/html; utf-8\r\nContent-Length: " + std::to_string(page.size()) +
           "\r\n\r\n" + page;
}

Request ParsedRequest(const std::string& head) {
    Request request(nullptr);
    EXPECT_TRUE(request.Parse(head.data(), static_cast<unsigned int>(head.size())));
    return request;
}

std::vector<std::string> HeaderNames(const Response& response) {
    std::vector<std::string> names;
    for (const http::Header& h : response.GetHeaders().Items()) {
        names.push_back(h.name.utf8_string());
    }
    return names;
}

std::string Body(const Response& response) {
    std::string body;
    EXPECT_TRUE(response.WriteBody([&body](const char* data, size_t length) {
        EXPECT_LE(length, Response::kBlockSize);
        body.append(data, length);
        return true;
    }));
    EXPECT_EQ(body.size(), response.GetBodyLength());
    return body;
}

// Counts debug-build assertions instead of printing them.
int g_asserts = 0;
void CountAssert(const wxString&, int, const wxString&, const wxString&, const wxString&) {
    ++g_asserts;
}

struct Phrase {
    int code;
    const char* text;
};

const Phrase kPhrases[] = {
    {100, "Continue"},
    {101, "Switching Protocols"},
    {200, "OK"},
    {201, "Created"},
    {202, "Accepted"},
    {203, "Non-Authoritative Information"},
    {204, "No Content"},
    {205, "Reset Content"},
    {206, "Partial Content"},
    {207, "Multi-Status"},
    {300, "Multiple Choices"},
    {301, "Moved Permanently"},
    {302, "Found"},
    {303, "See Other"},
    {304, "Not Modified"},
    {305, "Use Proxy"},
    {306, "Switch Proxy"},
    {307, "Temporary Redirect"},
    {308, "Permanent Redirect"},
    {400, "Bad Request"},
    {401, "Unauthorized"},
    {402, "Payment Required"},
    {403, "Forbidden"},
    {404, "Not Found"},
    {405, "Method Not Allowed"},
    {406, "Not Acceptable"},
    {407, "Proxy Authentication Required"},
    {408, "Request Timeout"},
    {409, "Conflict"},
    {410, "Gone"},
    {411, "Length Required"},
    {412, "Precondition Failed"},
    {413, "Request Entity Too Large"},
    {414, "Request-URI Too Long"},
    {415, "Unsupported Media Type"},
    {416, "Requested Range Not Satisfiable"},
    {417, "Expectation Failed"},
    {426, "Upgrade Required"},
    {449, "Retry With"},
    {451, "Unavailable For Legal Reasons"},
    {500, "Internal Server Error"},
    {501, "Not Implemented"},
    {502, "Bad Gateway"},
    {503, "Service Unavailable"},
    {504, "Gateway Timeout"},
    {505, "HTTP Version Not Supported"},
    {509, "Bandwidth Limit Exceeded"},
};

TEST(StatusTest, EveryKnownCodeHasItsPhraseAndABareStatusLine) {
    Request request(nullptr);
    for (const Phrase& p : kPhrases) {
        const auto code = static_cast<Status::StatusCode>(p.code);
        EXPECT_EQ(Status(code).GetDescription(), p.text) << p.code;
        if (p.code == 400 || p.code == 404) {
            continue;  // these carry a page, below
        }
        const Response response(nullptr, &request, code);
        EXPECT_EQ(response.ToWire(),
                  "HTTP/1.1 " + std::to_string(p.code) + " " + p.text + "\r\n\r\n");
    }
}

TEST(StatusTest, UnknownCodeHasAnEmptyPhraseAndATrailingSpace) {
    // The unknown code is reported by a debug-build assertion, which the
    // response must survive.
    g_asserts = 0;
    wxAssertHandler_t previous = wxSetAssertHandler(CountAssert);
    Request request(nullptr);
    const Response response(nullptr, &request, static_cast<Status::StatusCode>(299));
    const std::string wire = response.ToWire();
    const wxString phrase = Status(static_cast<Status::StatusCode>(600)).GetDescription();
    wxSetAssertHandler(previous);

    EXPECT_EQ(wire, "HTTP/1.1 299 \r\n\r\n");
    EXPECT_TRUE(phrase.empty());
#if wxDEBUG_LEVEL
    EXPECT_GE(g_asserts, 2);
#endif
}

TEST(ResponseTest, CodeWithoutPageHasNoHeadersAndNoBody) {
    Request request(nullptr);
    Response response(nullptr, &request, Status::OK);
    EXPECT_EQ(response.ToWire(), "HTTP/1.1 200 OK\r\n\r\n");
    EXPECT_TRUE(response.GetHeaders().Empty());
    EXPECT_EQ(response.GetBody().GetDataLen(), 0u);

    // The creator adds what it needs; headers go out in insertion order.
    response.GetHeaders().Set("Upgrade", "websocket");
    response.GetHeaders().Set("Connection", "Upgrade");
    response.MakeFromCode(Status::SwitchingProtocols);
    EXPECT_EQ(response.ToWire(),
              "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: "
              "Upgrade\r\n\r\n");
}

TEST(ResponseTest, HeaderLinesAreUtf8WhateverTheirCharacters) {
    Request request(nullptr);
    Response response(nullptr, &request, Status::OK);
    response.GetHeaders().Set("A", "plain");
    response.GetHeaders().Set(wxString(L"N\u00E9"), "x");
    response.GetHeaders().Set("B", wxString(L"caf\u00E9 \u20AC"));
    response.GetHeaders().Set("C", "last");
    EXPECT_EQ(response.ToWire(),
              "HTTP/1.1 200 OK\r\nA: plain\r\nN\xC3\xA9: x\r\nB: caf\xC3\xA9 \xE2\x82\xAC\r\n"
              "C: last\r\n\r\n");
}

TEST(ResponseTest, NotFoundPageNamesMethodAndUri) {
    Request request = ParsedRequest("DELETE /missing/file.txt?x=1 HTTP/1.1\r\nHost: h\r\n\r\n");
    const Response response(nullptr, &request, Status::NotFound);
    EXPECT_EQ(response.GetStatus().GetCode(), Status::NotFound);
    EXPECT_EQ(response.ToWire(),
              PageWire("HTTP/1.1 404 Not Found\r\n", Page404("DELETE", "/missing/file.txt")));
}

TEST(ResponseTest, BadRequestPageWithAnEmptyOrMissingRequest) {
    Request empty(nullptr);
    EXPECT_EQ(Response(nullptr, &empty, Status::BadRequest).ToWire(),
              PageWire("HTTP/1.1 400 Bad Request\r\n", Page400("", "")));
    EXPECT_EQ(Response(nullptr, nullptr, Status::BadRequest).ToWire(),
              PageWire("HTTP/1.1 400 Bad Request\r\n", Page400("", "")));
}

TEST(ResponseTest, PeerTextIsEscapedInsideThePages) {
    Request request =
        ParsedRequest("G<b>T /<script>alert('x')</script>&amp;%22\"/ HTTP/1.1\r\n\r\n");
    const std::string escaped =
        "/&lt;script&gt;alert(&#39;x&#39;)&lt;/script&gt;&amp;amp;%22&quot;/";
    EXPECT_EQ(Body(Response(nullptr, &request, Status::NotFound)), Page404("G&lt;b&gt;T", escaped));
    EXPECT_EQ(Body(Response(nullptr, &request, Status::BadRequest)),
              Page400("G&lt;b&gt;T", escaped));
}

TEST(ResponseTest, NonAsciiUriIsSentAsUtf8WithItsByteCount) {
    Request request = ParsedRequest("GET /caff\xC3\xA8 HTTP/1.1\r\n\r\n");
    const Response response(nullptr, &request, Status::NotFound);
    const std::string page = Page404("GET", "/caff\xC3\xA8");
    EXPECT_EQ(response.ToWire(), PageWire("HTTP/1.1 404 Not Found\r\n", page));
}

// Checks the eight common headers in their order; returns the Content-Type.
std::string ExpectCommonHeaders(const Response& response) {
    EXPECT_EQ(HeaderNames(response),
              (std::vector<std::string>{"Server", "Vary", "Date", "Cache-Control",
                                        "X-Content-Type-Options", "Content-Type", "Content-Length",
                                        "Content-Language"}));
    const http::Headers& h = response.GetHeaders();
    EXPECT_EQ(h["Server"], "Quorix HTTP Server(1.0) (" + wxGetOsDescription() + ")");
    EXPECT_EQ(h["Vary"], "Accept-Encoding,Cookie");
    EXPECT_EQ(h["Cache-Control"], "private, s-maxage=0, max-age=0, must-revalidate");
    EXPECT_EQ(h["X-Content-Type-Options"], "nosniff");
    EXPECT_EQ(h["Content-Length"], std::to_string(response.GetBodyLength()));
    EXPECT_EQ(h["Content-Language"], "it");

    // "Tue, 05 Mar 2024 09:07:03 GMT", within a minute of now.
    const std::string date = h["Date"].utf8_string();
    EXPECT_TRUE(
        std::regex_match(date, std::regex("(Mon|Tue|Wed|Thu|Fri|Sat|Sun), [0-3][0-9] "
                                          "(Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) "
                                          "[0-9]{4} [0-2][0-9]:[0-5][0-9]:[0-6][0-9] GMT")))
        << date;
    std::tm tm{};
    if (strptime(date.c_str(), "%a, %d %b %Y %H:%M:%S GMT", &tm) != nullptr) {
        const double skew = std::difftime(std::time(nullptr), timegm(&tm));
        EXPECT_LT(std::abs(skew), 60.0) << date;
    } else {
        ADD_FAILURE() << "unreadable date " << date;
    }

    // On the wire: status line, the headers as stored, blank line, body.
    std::string expected = "HTTP/1.1 200 OK\r\n";
    for (const http::Header& header : h.Items()) {
        expected += header.name.utf8_string() + ": " + header.value.utf8_string() + "\r\n";
    }
    expected += "\r\n" + Body(response);
    EXPECT_EQ(response.ToWire(), expected);
    return h["Content-Type"].utf8_string();
}

TEST(ResponseTest, TextIsUtf8WithTheCommonHeaders) {
    Request request(nullptr);
    Response response(nullptr, &request, Status::OK);
    ASSERT_TRUE(response.MakeFromText(L"{\"ciao\": \"caff\u00E8 \u20AC\"}", "application/json"));
    EXPECT_EQ(Body(response), "{\"ciao\": \"caff\xC3\xA8 \xE2\x82\xAC\"}");
    EXPECT_EQ(ExpectCommonHeaders(response), "application/json; utf-8");
    EXPECT_EQ(response.GetHeaders()["Content-Length"], "22");

    Response empty(nullptr, &request, Status::OK);
    empty.MakeFromText("", "text/plain");
    EXPECT_EQ(ExpectCommonHeaders(empty), "text/plain; utf-8");
    EXPECT_EQ(empty.GetHeaders()["Content-Length"], "0");
}

class FileResponseTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/quorix-response-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }
    void TearDown() override {
        std::error_code ignored;
        std::filesystem::permissions(dir_ / "locked.txt", std::filesystem::perms::owner_all,
                                     ignored);
        std::filesystem::remove_all(dir_, ignored);
    }
    wxString Write(const std::string& name, const std::string& bytes) {
        const std::filesystem::path path = dir_ / name;
        std::ofstream(path, std::ios::binary) << bytes;
        return wxString::FromUTF8(path.string());
    }

    std::filesystem::path dir_;
    Request request_ = ParsedRequest("GET /files/x HTTP/1.1\r\n\r\n");
};

TEST_F(FileResponseTest, WholeFileWithItsTypeAndCharset) {
    // Above two read blocks, not a multiple of one, with zero bytes inside.
    const size_t size = 2 * Response::kBlockSize + 2500;
    std::string bytes;
    for (size_t i = 0; i < size; ++i) {
        bytes += static_cast<char>(i % 251);
    }
    struct Case {
        const char* name;
        const char* charset;
        const char* type;
    };
    const Case cases[] = {
        {"page.html", "utf-8", "text/html; utf-8"},
        {"image.png", "", "image/png"},
        {"noextension", "", "text/plain"},
        {"unknown.qzxw", "iso-8859-1", "text/plain; iso-8859-1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Response response(nullptr, &request_, Write(c.name, bytes), c.charset);
        EXPECT_EQ(response.GetStatus().GetCode(), Status::OK);
        EXPECT_EQ(Body(response), bytes);
        EXPECT_EQ(ExpectCommonHeaders(response), c.type);
        EXPECT_EQ(response.GetHeaders()["Content-Length"], std::to_string(size));
    }

    const Response empty(nullptr, &request_, Write("empty.txt", ""), "");
    EXPECT_EQ(Body(empty), "");
    EXPECT_EQ(ExpectCommonHeaders(empty), "text/plain");
}

TEST_F(FileResponseTest, MissingFileOrDirectoryGivesTheNotFoundPage) {
    const std::string expected = PageWire("HTTP/1.1 404 Not Found\r\n", Page404("GET", "/files/x"));
    const wxString dir = wxString::FromUTF8(dir_.string());
    for (const wxString& path : {dir + "/absent.txt", dir, dir + "/", wxString("/dev/null")}) {
        const Response response(nullptr, &request_, path, "utf-8");
        EXPECT_EQ(response.GetStatus().GetCode(), Status::NotFound) << path;
        EXPECT_EQ(response.ToWire(), expected) << path;
    }
}

// Drops the calling thread's power to read files regardless of their mode,
// which a root test run has; false when it cannot.
bool DropFileReadOverride() {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2] = {};
    if (syscall(SYS_capget, &header, data) != 0) {
        return false;
    }
    for (int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH}) {
        data[cap / 32].effective &= ~(1u << (cap % 32));
    }
    return syscall(SYS_capset, &header, data) == 0;
}

TEST_F(FileResponseTest, UnreadableFileGivesTheBadRequestPage) {
    const wxString path = Write("locked.txt", "secret");
    ASSERT_EQ(chmod((dir_ / "locked.txt").c_str(), 0), 0);

    // Capabilities belong to a thread: the test's own thread keeps them.
    bool readable = true;
    std::string wire;
    Status::StatusCode code = Status::OK;
    std::thread worker([&] {
        if (!DropFileReadOverride()) {
            return;
        }
        FILE* probe = std::fopen(path.utf8_str(), "rb");
        readable = probe != nullptr;
        if (probe != nullptr) {
            std::fclose(probe);
            return;
        }
        const Response response(nullptr, &request_, path, "");
        wire = response.ToWire();
        code = response.GetStatus().GetCode();
    });
    worker.join();
    if (readable) {
        GTEST_SKIP() << "a file with mode 000 is still readable here";
    }
    EXPECT_EQ(code, Status::BadRequest);
    EXPECT_EQ(wire, PageWire("HTTP/1.1 400 Bad Request\r\n", Page400("GET", "/files/x")));
}

}  // namespace
