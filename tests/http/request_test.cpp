// Request heads: request line, query, headers, urlencoded forms, the escaped
// separator rule, and the keyed name/value collections they are stored in.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "http/field.h"
#include "http/header.h"
#include "http/request.h"

namespace {

using http::Fields;
using http::Headers;
using http::Request;

bool ParseText(Request& request, const std::string& bytes) {
    return request.Parse(bytes.data(), static_cast<unsigned int>(bytes.size()));
}

std::vector<std::string> Names(const http::KeyedValues& values) {
    std::vector<std::string> names;
    for (const http::NameValue& nv : values.Items()) {
        names.push_back(nv.name.utf8_string());
    }
    return names;
}

void ExpectEmpty(const Request& request) {
    EXPECT_TRUE(request.GetMethod().empty());
    EXPECT_TRUE(request.GetUri().empty());
    EXPECT_TRUE(request.GetVersion().empty());
    EXPECT_TRUE(request.GetHeaders().Empty());
    EXPECT_TRUE(request.GetQuery().Empty());
    EXPECT_TRUE(request.GetForm().Empty());
}

TEST(RequestParseTest, RequestLineQueryAndRepeatedHeaders) {
    Request request(nullptr);
    ASSERT_TRUE(
        ParseText(request, "GET /a?x=1&y&z=&w=2 HTTP/1.1\r\nHost: h\r\nX: 1\r\nx: 2\r\n\r\n"));
    EXPECT_EQ(request.GetMethod(), "GET");
    EXPECT_EQ(request.GetUri(), "/a");
    EXPECT_EQ(request.GetVersion(), "HTTP/1.1");

    // "y" has no "=" and "z" an empty value: neither is stored.
    EXPECT_EQ(Names(request.GetQuery()), (std::vector<std::string>{"x", "w"}));
    EXPECT_EQ(request.GetQuery()["x"], "1");
    EXPECT_EQ(request.GetQuery()["w"], "2");

    EXPECT_EQ(Names(request.GetHeaders()), (std::vector<std::string>{"Host", "X"}));
    EXPECT_EQ(request.GetHeaders()["host"], "h");
    EXPECT_EQ(request.GetHeaders()["X"], "1,2");
    EXPECT_TRUE(request.GetForm().Empty());
}

TEST(RequestParseTest, QueryValuesStayEncodedFormValuesAreDecoded) {
    Request get(nullptr);
    ASSERT_TRUE(ParseText(get, "GET /f?q=a%20b&p=a+b HTTP/1.1\r\n\r\n"));
    EXPECT_EQ(get.GetQuery()["q"], "a%20b");
    EXPECT_EQ(get.GetQuery()["p"], "a+b");

    Request post(nullptr);
    ASSERT_TRUE(ParseText(post,
                          "POST /f HTTP/1.1\r\n"
                          "Content-Type: application/x-www-form-urlencoded\r\n"
                          "\r\n"
                          "q=a%20b&p=a+b&bare&empty=&e=%C3%A9&n%20m=1"));
    EXPECT_EQ(post.GetForm()["q"], "a b");
    EXPECT_EQ(post.GetForm()["p"], "a b");
    // Each escaped byte becomes one character: no UTF-8 decoding.
    EXPECT_EQ(post.GetForm()["e"], wxString(L"\u00C3\u00A9"));
    // Names are not decoded; the blank line before the first name is trimmed.
    EXPECT_EQ(Names(post.GetForm()), (std::vector<std::string>{"q", "p", "e", "n%20m"}));
    EXPECT_TRUE(post.GetQuery().Empty());
}

TEST(RequestParseTest, FormBodyOnlyForExactPostAndContentType) {
    const char* const cases[] = {
        "GET / HTTP/1.1\r\nContent-Type: application/x-www-form-urlencoded\r\n\r\na=1",
        "post / HTTP/1.1\r\nContent-Type: application/x-www-form-urlencoded\r\n\r\na=1",
        "POST / HTTP/1.1\r\nContent-Type: application/x-www-form-urlencoded; charset=utf-8\r\n"
        "\r\na=1",
        "POST / HTTP/1.1\r\nContent-Type: text/plain\r\n\r\na=1",
        "POST / HTTP/1.1\r\n\r\na=1",
    };
    for (const char* text : cases) {
        Request request(nullptr);
        ASSERT_TRUE(ParseText(request, text)) << text;
        EXPECT_TRUE(request.GetForm().Empty()) << text;
    }
}

TEST(RequestParseTest, HeadWithoutBlankLineSetsNothing) {
    const std::string cases[] = {
        "",
        "GET /a?x=1 HTTP/1.1\r\nHost: h\r\n",
        "GET /a?x=1 HTTP/1.1\r\nHost: h\r\n\r",
        "GET /a?x=1 HTTP/1.1\r\nHost: h\n\n",
        // A zero byte before the blank line ends the search.
        std::string("GET /a?x=1 HTTP/1.1\r\nHost: h\0\r\n\r\n", 33),
        std::string("\0GET / HTTP/1.1\r\n\r\n", 19),
    };
    for (const std::string& text : cases) {
        Request request(nullptr);
        EXPECT_FALSE(ParseText(request, text)) << text;
        ExpectEmpty(request);
    }

    // The blank line lies beyond the length given.
    const std::string full = "GET / HTTP/1.1\r\nHost: h\r\n\r\n";
    Request request(nullptr);
    EXPECT_FALSE(request.Parse(full.data(), static_cast<unsigned int>(full.size() - 1)));
    ExpectEmpty(request);
    EXPECT_FALSE(request.Parse(nullptr, 0));
}

TEST(RequestParseTest, ZeroByteAfterTheHeadDoesNotStopParsing) {
    const std::string text("GET /z HTTP/1.1\r\nHost: h\r\n\r\n\0body", 33);
    Request request(nullptr);
    ASSERT_TRUE(ParseText(request, text));
    EXPECT_EQ(request.GetUri(), "/z");
    EXPECT_EQ(request.GetHeaders()["Host"], "h");
}

TEST(RequestParseTest, BufferOverloadAndParsingConstructor) {
    const std::string text = "PUT /b?k=v HTTP/1.0\r\nA: b\r\n\r\n";
    wxMemoryBuffer buffer;
    buffer.AppendData(text.data(), text.size());

    Request parsed(nullptr, buffer);
    EXPECT_EQ(parsed.GetMethod(), "PUT");
    EXPECT_EQ(parsed.GetUri(), "/b");
    EXPECT_EQ(parsed.GetVersion(), "HTTP/1.0");
    EXPECT_EQ(parsed.GetQuery()["k"], "v");
    EXPECT_EQ(parsed.GetHeaders()["a"], "b");

    Request viaBuffer(nullptr);
    EXPECT_TRUE(viaBuffer.Parse(buffer));
    EXPECT_EQ(viaBuffer.GetUri(), "/b");

    wxMemoryBuffer partial;
    partial.AppendData(text.data(), text.size() - 2);
    Request unparsed(nullptr, partial);
    ExpectEmpty(unparsed);
}

TEST(RequestParseTest, BackslashEscapesTheSeparator) {
    Request request(nullptr);
    ASSERT_TRUE(ParseText(request,
                          "GET /a\\ b?x=1\\&y=2&z=\\=3&p=c\\d HTTP/1.1\r\n"
                          "Name: one\\\ntwo\r\n"
                          "\r\n"));
    EXPECT_EQ(request.GetUri(), "/a b");
    EXPECT_EQ(request.GetVersion(), "HTTP/1.1");
    // "\&" keeps the piece whole; the escape rule applies to the piece
    // separator only, so "\=" is no escape for the cut at the first "=".
    EXPECT_EQ(request.GetQuery()["x"], "1&y=2");
    EXPECT_EQ(request.GetQuery()["y"], "");
    EXPECT_EQ(request.GetQuery()["z"], "\\=3");
    // A backslash before any other character is kept.
    EXPECT_EQ(request.GetQuery()["p"], "c\\d");
    // "\<LF>" joins two lines into one header value.
    EXPECT_EQ(request.GetHeaders()["Name"], "one\ntwo");
}

TEST(RequestParseTest, MalformedHeaderLinesAreDropped) {
    Request request(nullptr);
    ASSERT_TRUE(ParseText(request,
                          "GET / HTTP/1.1\r\n"
                          "Empty:   \r\n"
                          "no colon here\r\n"
                          ": nameless\r\n"
                          "Host:  127.0.0.1:8081 \r\n"
                          "\r\n"
                          "Late: ignored\r\n"));
    EXPECT_EQ(Names(request.GetHeaders()), (std::vector<std::string>{"Host"}));
    EXPECT_EQ(request.GetHeaders()["Host"], "127.0.0.1:8081");
}

TEST(RequestParseTest, MissingRequestLineTokensStayEmpty) {
    Request request(nullptr);
    ASSERT_TRUE(ParseText(request, "GET\r\n\r\n"));
    EXPECT_EQ(request.GetMethod(), "GET");
    EXPECT_TRUE(request.GetUri().empty());
    EXPECT_TRUE(request.GetVersion().empty());

    Request onlyBlank(nullptr);
    EXPECT_TRUE(ParseText(onlyBlank, "\r\n\r\n"));
    ExpectEmpty(onlyBlank);
}

TEST(RequestParseTest, HeadBytesAreUtf8OrElseLatin1) {
    Request utf8(nullptr);
    ASSERT_TRUE(ParseText(utf8, "GET /caf\xC3\xA9 HTTP/1.1\r\n\r\n"));
    EXPECT_EQ(utf8.GetUri(), wxString(L"/caf\u00E9"));

    Request latin1(nullptr);
    ASSERT_TRUE(ParseText(latin1, "GET /caf\xE9 HTTP/1.1\r\nX: \xFF\r\n\r\n"));
    EXPECT_EQ(latin1.GetUri(), wxString(L"/caf\u00E9"));
    EXPECT_EQ(latin1.GetHeaders()["X"], wxString(L"\u00FF"));
}

TEST(RequestParseTest, HeaderTrimmingMatchesSplitRowForEveryAsciiCharacter) {
    // An ASCII head is cut as bytes, any other as decoded text: both must
    // trim exactly as the text rule does. The padding character surrounds
    // the name and the value and sits inside the value.
    for (int c = 1; c < 0x80; ++c) {
        if (c == '\n' || c == ':' || c == '\\') {
            continue;  // these cut or escape instead of padding
        }
        const std::string pad(1, static_cast<char>(c));
        const std::string row = pad + "Name" + pad + ":" + pad + "va" + pad + "lue" + pad;
        for (const std::string& tail : {std::string(), std::string("X-U: \xC3\xA9\r\n")}) {
            Request request(nullptr);
            ASSERT_TRUE(ParseText(request, "GET / HTTP/1.1\r\n" + row + "\r\n" + tail + "\r\n"))
                << c;
            wxString name, value;
            const std::string line = row + "\r";
            ASSERT_TRUE(Request::SplitRow(wxString::FromAscii(line.data(), line.size()), name,
                                          value, L':'));
            const Headers& headers = request.GetHeaders();
            if (name.empty() || value.empty()) {
                EXPECT_EQ(headers.Count(), tail.empty() ? 0u : 1u) << c;
                continue;
            }
            ASSERT_FALSE(headers.Empty()) << c;
            EXPECT_EQ(headers.Items()[0].name, name) << c;
            EXPECT_EQ(headers.Items()[0].value, value) << c;
        }
    }
}

TEST(SplitRowTest, CutsAtTheFirstSeparatorAndTrims) {
    struct Case {
        const char* row;
        wchar_t separator;
        bool found;
        const char* name;
        const char* value;
    };
    const Case cases[] = {
        {"a=b", L'=', true, "a", "b"},     {"  a \t=\t b  ", L'=', true, "a", "b"},
        {"a=b=c", L'=', true, "a", "b=c"}, {"=b", L'=', true, "", "b"},
        {"a=", L'=', true, "a", ""},       {"Host: h:80", L':', true, "Host", "h:80"},
        {"ab", L'=', false, "", ""},       {"", L':', false, "", ""},
    };
    for (const Case& c : cases) {
        wxString name, value;
        EXPECT_EQ(Request::SplitRow(c.row, name, value, c.separator), c.found) << c.row;
        if (c.found) {
            EXPECT_EQ(name, c.name) << c.row;
            EXPECT_EQ(value, c.value) << c.row;
        }
    }
}

template <typename Collection>
class KeyedValuesTest : public ::testing::Test {};

using Collections = ::testing::Types<Fields, Headers>;
TYPED_TEST_SUITE(KeyedValuesTest, Collections);

TYPED_TEST(KeyedValuesTest, SetJoinsCaseInsensitivelyAndKeepsFirstSpelling) {
    TypeParam values;
    EXPECT_TRUE(values.Set("Accept", "a"));
    EXPECT_TRUE(values.Set("Host", "h"));
    EXPECT_TRUE(values.Set("ACCEPT", "b"));
    EXPECT_TRUE(values.Set("accept", "c"));
    EXPECT_EQ(values.Count(), 2u);
    EXPECT_EQ(Names(values), (std::vector<std::string>{"Accept", "Host"}));
    EXPECT_EQ(values["aCCept"], "a,b,c");
    EXPECT_EQ(values["HOST"], "h");
    EXPECT_EQ(values["Missing"], "");
}

TYPED_TEST(KeyedValuesTest, EmptyNameOrValueIsRefused) {
    TypeParam values;
    EXPECT_FALSE(values.Set("", "v"));
    EXPECT_FALSE(values.Set("n", ""));
    EXPECT_TRUE(values.Empty());
    ASSERT_TRUE(values.Set("n", "v"));
    EXPECT_FALSE(values.Set("N", ""));
    EXPECT_EQ(values["n"], "v");
}

TYPED_TEST(KeyedValuesTest, RemoveIsCaseInsensitiveAndKeepsTheOrderOfTheRest) {
    TypeParam values;
    values.Set("One", "1");
    values.Set("Two", "2");
    values.Set("Three", "3");
    EXPECT_TRUE(values.Remove("tWO"));
    EXPECT_FALSE(values.Remove("two"));
    EXPECT_FALSE(values.Remove("Four"));
    EXPECT_EQ(values["Two"], "");
    values.Set("two", "again");
    EXPECT_EQ(Names(values), (std::vector<std::string>{"One", "Three", "two"}));
    EXPECT_EQ(values["TWO"], "again");
}

}  // namespace
