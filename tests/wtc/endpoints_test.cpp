// The agent's HTTP endpoints and WebSocket greeting over real sockets, on the
// plain and the TLS server: exact answers, the Host check, local files,
// discovery against the instance file, stop and restart requests.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "http/message.h"
#include "service/instance.h"
#include "service/ports.h"
#include "service/session.h"
#include "support/agent_harness.h"
#include "support/temp_dir.h"
#include "support/test_certificate.h"
#include "support/test_client.h"
#include "support/wait.h"
#include "wtc/agent.h"

namespace {

using testing_support::EventCounter;
using testing_support::Frame;
using testing_support::TempDir;
using testing_support::TestClient;

using HeaderList = std::vector<std::pair<std::string, std::string>>;

struct Answer {
    std::string statusLine;
    HeaderList headers;
    std::string body;

    std::string Header(const std::string& name) const {
        for (const auto& [key, value] : headers) {
            if (key == name) {
                return value;
            }
        }
        return std::string();
    }
};

Answer Parse(const std::string& wire) {
    Answer answer;
    const size_t headEnd = wire.find("\r\n\r\n");
    if (headEnd == std::string::npos) {
        return answer;
    }
    size_t at = wire.find("\r\n");
    answer.statusLine = wire.substr(0, at);
    while (at < headEnd) {
        const size_t start = at + 2;
        at = wire.find("\r\n", start);
        const std::string line = wire.substr(start, at - start);
        const size_t colon = line.find(": ");
        answer.headers.emplace_back(line.substr(0, colon),
                                    colon == std::string::npos ? "" : line.substr(colon + 2));
    }
    answer.body = wire.substr(headEnd + 4);
    return answer;
}

// The headers every endpoint answer starts with, in their order.
const HeaderList kCorsHeaders = {
    {"Access-Control-Allow-Origin", "*"},  {"Access-Control-Allow-Methods", "POST, GET"},
    {"Access-Control-Max-Age", "1000"},    {"Access-Control-Allow-Headers", "X-Requested-With"},
    {"X-Content-Type-Options", "nosniff"},
};

HeaderList CorsPlus(const HeaderList& more) {
    HeaderList all = kCorsHeaders;
    all.insert(all.end(), more.begin(), more.end());
    return all;
}

// Every byte outside the unreserved set and "/" as "%XX".
std::string PercentEncode(const std::string& text) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        if (isalnum(c) || c == '/' || c == '.' || c == '_' || c == '-' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

class EndpointsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        wtcSetInstanceFolder(dir_.File("instances"));
        testing_support::AgentOptions options;
        options.onExitRequest = [this] { exits_.Add(); };
        options.sessionOpener = [this](wtc::Agent&, http::Connection* c, http::Message* m) {
            if (opener_) {
                opener_(c, m);
            }
        };
        harness_ = std::make_unique<testing_support::AgentHarness>(options);
        ASSERT_TRUE(harness_->started);
    }
    void TearDown() override {
        harness_.reset();
        wtcSetInstanceFolder("");
    }

    unsigned short PortOf(bool tls) const { return harness_->Port(tls); }
    wtc::Agent& Agent() { return *harness_->agent; }
    // Registers this agent's record in the instance file.
    void RegisterThisAgent() { ASSERT_TRUE(Agent().RegisterInstance()); }

    // One request on a fresh connection; the whole answer, parsed.
    Answer Exchange(bool tls, const std::string& request) {
        TestClient client;
        EXPECT_TRUE(client.Connect(PortOf(tls), tls));
        EXPECT_TRUE(client.SendRaw(request));
        return Parse(client.ReadResponse());
    }
    Answer Get(bool tls, const std::string& target, const std::string& host = "127.0.0.1",
               const std::string& method = "GET") {
        return Exchange(tls, method + " " + target + " HTTP/1.1\r\nHost: " + host + "\r\n\r\n");
    }

    void WriteRecords(const std::vector<INSTANCE>& records) const {
        std::ofstream out(dir_.File("instances") + "/" + kInstanceFileName,
                          std::ios::binary | std::ios::trunc);
        for (const INSTANCE& record : records) {
            out.write(reinterpret_cast<const char*>(&record), sizeof record);
        }
    }
    static INSTANCE Record(uint32_t sid, uint16_t port, uint16_t sslport) {
        INSTANCE record{};
        record.pid = static_cast<uint32_t>(::getpid());
        record.sid = sid;
        record.port = port;
        record.sslport = sslport;
        std::memcpy(record.version, kInstanceVersion, sizeof record.version);
        return record;
    }

    TempDir dir_;
    EventCounter exits_;
    std::function<void(http::Connection*, http::Message*)> opener_;
    std::unique_ptr<testing_support::AgentHarness> harness_;
};

void ExpectBadRequestPage(const Answer& answer, const std::string& what) {
    EXPECT_EQ(answer.statusLine, "HTTP/1.1 400 Bad Request") << what;
    for (const auto& [name, value] : kCorsHeaders) {
        EXPECT_EQ(answer.Header(name), "") << what << ": the 400 page carries no " << name;
    }
    EXPECT_EQ(answer.Header("Content-Type"), "text/html; utf-8") << what;
    EXPECT_NE(answer.body.find("400 - Bad Request"), std::string::npos) << what;
}

TEST_F(EndpointsTest, FixedTextEndpointsAnswerExactlyOnBothServers) {
    const std::string certText = "Ora potete usare Quorix tramite connessione SSL";
    struct Case {
        const char* target;
        const char* method;
        std::string body;
    } cases[] = {
        {"/ping", "GET", "pong"},
        {"/ping?x=1", "POST", "pong"},
        {"/ping", "DELETE", "pong"},
        {"/certcheck", "GET", certText},
        {"/certcheck?from=page", "PUT", certText},
    };
    for (bool tls : {false, true}) {
        for (const Case& c : cases) {
            const std::string what =
                std::string(tls ? "TLS " : "plain ") + c.method + " " + c.target;
            const Answer answer = Get(tls, c.target, "127.0.0.1", c.method);
            EXPECT_EQ(answer.statusLine, "HTTP/1.1 200 OK") << what;
            EXPECT_EQ(answer.headers, CorsPlus({{"Content-Type", "text/plain"},
                                                {"Content-Length", std::to_string(c.body.size())}}))
                << what;
            EXPECT_EQ(answer.body, c.body) << what;
        }
    }
}

TEST_F(EndpointsTest, UnknownPathsGetTheBarePage400) {
    const char* targets[] = {"/",           "/PING",       "/ping/",   "/Certcheck",
                             "/discoveryx", "/wtc_stop/x", "/localfs", "/nothing?callback=cb"};
    for (bool tls : {false, true}) {
        for (const char* target : targets) {
            ExpectBadRequestPage(Get(tls, target), std::string(tls ? "TLS " : "plain ") + target);
        }
    }
}

TEST_F(EndpointsTest, LocalFilesAreServedByPercentDecodedAbsolutePath) {
    TempDir files;
    const std::string folder = files.File("dir è");
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    auto write = [&](const std::string& name, const std::string& contents) {
        std::ofstream(folder + "/" + name, std::ios::binary) << contents;
        return folder + "/" + name;
    };
    const std::string binary("\x00\x01\xFF\r\n", 5);
    const std::string text = write("notes.txt", "plain notes");
    const std::string page = write("page.html", "<p>hi</p>");
    const std::string bytes = write("raw.png", binary);
    const std::string spaced = write("città nuova.txt", "utf-8 and a space");
    write("a b.txt", "space");
    const std::string plus = write("a+b.txt", "plus");

    struct Case {
        std::string uri;
        std::string type;  // empty: the 404 page
        std::string body;
    } cases[] = {
        {"/localfs:" + PercentEncode(text), "text/plain", "plain notes"},
        {"/localfs:" + PercentEncode(page), "text/html", "<p>hi</p>"},
        {"/localfs:" + PercentEncode(bytes), "image/png", binary},
        {"/localfs:" + PercentEncode(spaced), "text/plain", "utf-8 and a space"},
        // Lower-case escapes decode the same way.
        {"/localfs:" + PercentEncode(folder) + "/citt%c3%a0%20nuova.txt", "text/plain",
         "utf-8 and a space"},
        // "+" is a plus sign in a path, never a space.
        {"/localfs:" + PercentEncode(folder) + "/a+b.txt", "text/plain", "plus"},
        {"/localfs:" + PercentEncode(folder) + "/a%2Bb.txt", "text/plain", "plus"},
        {"/localfs:" + PercentEncode(folder) + "/missing.txt", "", ""},
        {"/localfs:" + PercentEncode(folder), "", ""},
        {"/localfs:" + PercentEncode(folder) + "/", "", ""},
        {"/localfs:", "", ""},
        // A NUL byte must not cut the path short and serve another file.
        {"/localfs:" + PercentEncode(text) + "%00.html", "", ""},
    };
    for (bool tls : {false, true}) {
        for (const Case& c : cases) {
            const std::string what = std::string(tls ? "TLS " : "plain ") + c.uri;
            const Answer answer = Get(tls, c.uri);
            if (c.type.empty()) {
                EXPECT_EQ(answer.statusLine, "HTTP/1.1 404 Not Found")
                    << what << " answered as " << answer.Header("Content-Type");
                EXPECT_NE(answer.body.find("404 - Not Found"), std::string::npos) << what;
            } else {
                EXPECT_EQ(answer.statusLine, "HTTP/1.1 200 OK") << what;
                EXPECT_EQ(answer.Header("Content-Type"), c.type) << what;
                EXPECT_EQ(answer.Header("Content-Length"), std::to_string(c.body.size())) << what;
                EXPECT_EQ(answer.body, c.body) << what;
            }
            EXPECT_EQ(answer.Header("Access-Control-Allow-Origin"), "")
                << what << ": file answers carry no CORS headers";
        }
    }
}

TEST_F(EndpointsTest, DiscoveryAnswersThePortsOfTheCallersSessionRecord) {
    // The agent finds the caller (this process) through its client socket;
    // make sure that lookup works here, or the cases below prove nothing.
    {
        TestClient probe;
        ASSERT_TRUE(probe.Connect(Agent().GetPort(), false));
        sockaddr_in local{};
        socklen_t length = sizeof local;
        ASSERT_EQ(getsockname(probe.Socket(), reinterpret_cast<sockaddr*>(&local), &length), 0);
        ASSERT_EQ(getPidFromPort(local.sin_port), static_cast<unsigned>(::getpid()));
    }
    RegisterThisAgent();
    const std::string tlsAnswer =
        "({ 'Quorix': {'version': '20180300', 'port': " + std::to_string(Agent().GetSslPort()) +
        "} });";
    const std::string plainAnswer =
        "({ 'Quorix': {'version': '20180300', 'port': " + std::to_string(Agent().GetPort()) +
        "} });";
    const std::string form =
        "Content-Type: application/x-www-form-urlencoded\r\n"
        "Content-Length: 11\r\n";
    struct Case {
        const char* what;
        bool tls;
        bool allowUnsecure;
        std::string method;
        std::string query;
        std::string body;  // empty: the 400 page
        std::string extra = "";
        std::string content = "";
    } cases[] = {
        {"TLS, callback", true, false, "GET", "?callback=cb", "cb" + tlsAnswer},
        {"plain, callback", false, false, "GET", "?callback=cb", "cb" + tlsAnswer},
        {"plain, outdated servers allowed", false, true, "GET", "?callback=cb", "cb" + plainAnswer},
        {"TLS, outdated servers allowed", true, true, "GET", "?callback=cb", "cb" + tlsAnswer},
        {"jsoncallback first", true, false, "GET", "?jsoncallback=a&callback=b", "a" + tlsAnswer},
        {"callback then jsoncallback", true, false, "GET", "?callback=b&jsoncallback=a",
         "a" + tlsAnswer},
        {"empty jsoncallback", true, false, "GET", "?jsoncallback=&callback=b", "b" + tlsAnswer},
        {"POST, query", true, false, "POST", "?callback=cb", "cb" + tlsAnswer, form, "callback=zz"},
        {"POST, form only", true, false, "POST", "", "", form, "callback=zz"},
        {"PUT", true, false, "PUT", "?callback=cb", ""},
        {"lower-case get", true, false, "get", "?callback=cb", ""},
        {"no callback", true, false, "GET", "", ""},
        {"other field", true, false, "GET", "?cb=cb", ""},
        {"code", true, false, "GET", "?callback=alert(1)//", ""},
        {"escaped blank", true, false, "GET", "?callback=a%20b", ""},
        {"plus blank", true, false, "GET", "?callback=a+b", ""},
        {"leading digit", true, false, "GET", "?callback=1abc", ""},
        {"empty segment", true, false, "GET", "?callback=a..b", ""},
        {"leading dot", true, false, "GET", "?callback=.a", ""},
        {"trailing dot", true, false, "GET", "?callback=a.", ""},
        {"empty", true, false, "GET", "?callback=", ""},
        {"markup", true, false, "GET", "?callback=<script>", ""},
        {"escaped markup", true, false, "GET", "?jsoncallback=%3Cscript%3E&callback=cb", ""},
        {"jQuery name", true, false, "GET", "?callback=jQuery123_456", "jQuery123_456" + tlsAnswer},
        {"dotted name", true, false, "GET", "?callback=a.b.$c", "a.b.$c" + tlsAnswer},
        {"underscore", true, false, "GET", "?callback=_x", "_x" + tlsAnswer},
        {"digit after dot", true, false, "GET", "?callback=a.b1", "a.b1" + tlsAnswer},
        {"too long", true, false, "GET", "?callback=" + std::string(257, 'a'), ""},
    };
    for (const Case& c : cases) {
        Agent().SetAllowUnsecure(c.allowUnsecure);
        const Answer answer =
            Exchange(c.tls, c.method + " /discovery" + c.query +
                                " HTTP/1.1\r\nHost: localhost\r\n" + c.extra + "\r\n" + c.content);
        if (c.body.empty()) {
            ExpectBadRequestPage(answer, c.what);
            continue;
        }
        EXPECT_EQ(answer.statusLine, "HTTP/1.1 200 OK") << c.what;
        EXPECT_EQ(answer.headers, CorsPlus({{"Content-Type", "text/javascript"},
                                            {"Content-Length", std::to_string(c.body.size())}}))
            << c.what;
        EXPECT_EQ(answer.body, c.body) << c.what;
    }
}

TEST_F(EndpointsTest, DiscoveryAnswers503WhileAnotherProcessHoldsTheInstanceLock) {
    RegisterThisAgent();
    const std::string lockFile = dir_.File("instances") + "/" + kInstanceLockName + ".lock";
    const std::string started = dir_.File("holding");
    // Another process (of anyone) takes the lock and keeps it.
    const pid_t holder = fork();
    ASSERT_GE(holder, 0);
    if (holder == 0) {
        setpgid(0, 0);
        execlp("flock", "flock", "-o", lockFile.c_str(), "sh", "-c",
               ("touch '" + started + "'; sleep 30").c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    ASSERT_TRUE(testing_support::Eventually([&] { return std::filesystem::exists(started); }));
    for (bool tls : {false, true}) {
        const Answer answer = Get(tls, "/discovery?callback=cb");
        EXPECT_EQ(answer.statusLine, "HTTP/1.1 503 Service Unavailable") << tls;
    }
    kill(-holder, SIGKILL);
    waitpid(holder, nullptr, 0);
    // Free again: the caller's record is found.
    EXPECT_EQ(Get(false, "/discovery?callback=cb").statusLine, "HTTP/1.1 200 OK");
}

TEST_F(EndpointsTest, DiscoveryWithoutAUsableRecordOfTheCallersSessionGets400) {
    const unsigned ownSid = getSidFromPid(static_cast<unsigned>(::getpid()));
    int held = -1;
    const unsigned short deadPort = testing_support::HoldFreePort(held);
    ::close(held);  // nothing listens there any more
    struct Case {
        const char* what;
        std::vector<INSTANCE> records;
    } cases[] = {
        {"no instance file records", {}},
        {"only another session's record",
         {Record(ownSid + 1, Agent().GetPort(), Agent().GetSslPort())}},
        {"own session's agent does not answer", {Record(ownSid, 1, deadPort)}},
    };
    for (const Case& c : cases) {
        WriteRecords(c.records);
        for (bool tls : {false, true}) {
            ExpectBadRequestPage(Get(tls, "/discovery?callback=cb"), c.what);
        }
    }
}

TEST_F(EndpointsTest, OnlyLocalHostNamesAreServed) {
    struct Case {
        std::string host;
        bool served;
    } cases[] = {
        {"127.0.0.1", true},
        {"127.0.0.1:8081", true},
        {"localhost", true},
        {"LOCALHOST:1", true},
        {"evil.example", false},
        {"127.0.0.1.evil.example", false},
        {"localhost.evil.example", false},
        {"evil.example:8081", false},
        {"localhost:abc", false},
        {"localhost:", false},
        {"127.0.0.1:80:80", false},
        {"127.0.0.2", false},
        {"", false},
    };
    for (bool tls : {false, true}) {
        for (const Case& c : cases) {
            const std::string what =
                std::string(tls ? "TLS, " : "plain, ") + "Host \"" + c.host + "\"";
            const Answer answer = Get(tls, "/ping", c.host);
            if (c.served) {
                EXPECT_EQ(answer.statusLine, "HTTP/1.1 200 OK") << what;
                EXPECT_EQ(answer.body, "pong") << what;
            } else {
                ExpectBadRequestPage(answer, what);
            }

            TestClient client;
            ASSERT_TRUE(client.Connect(PortOf(tls), tls));
            ASSERT_TRUE(
                client.SendRaw("GET /chat HTTP/1.1\r\nHost: " + c.host +
                               "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                               "Sec-WebSocket-Key: "
                               "dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n"));
            const std::string head = client.ReadHead();
            if (c.served) {
                EXPECT_EQ(head.rfind("HTTP/1.1 101 ", 0), 0u) << what << ": " << head;
            } else {
                EXPECT_EQ(head.rfind("HTTP/1.1 400 Bad Request\r\n", 0), 0u)
                    << what << ": " << head;
            }
        }
    }
    // A request without any Host line is not ours either.
    ExpectBadRequestPage(Exchange(false, "GET /ping HTTP/1.1\r\n\r\n"), "no Host line");
}

TEST_F(EndpointsTest, StopAndRestartActOnlyWithTheControlHeader) {
    struct Case {
        const char* what;
        std::string request;
        bool acts;
    } cases[] = {
        {"stop without header", "GET /wtc_stop HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", false},
        {"restart without header", "GET /wtc_restart HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", false},
        {"stop, header 0",
         "GET /wtc_stop HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Quorix-Control: 0\r\n\r\n", false},
        {"restart, header yes",
         "POST /wtc_restart HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Quorix-Control: yes\r\n\r\n", false},
        {"stop, header but foreign host",
         "GET /wtc_stop HTTP/1.1\r\nHost: evil.example\r\nX-Quorix-Control: 1\r\n\r\n", false},
        {"stop", "GET /wtc_stop HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Quorix-Control: 1\r\n\r\n", true},
        {"restart",
         "POST /wtc_restart HTTP/1.1\r\nHost: 127.0.0.1:8444\r\nX-Quorix-Control: 1\r\n\r\n", true},
    };
    for (bool tls : {false, true}) {
        for (const Case& c : cases) {
            const std::string what = std::string(tls ? "TLS " : "plain ") + c.what;
            const int before = exits_.Count();
            const Answer answer = Exchange(tls, c.request);
            if (c.acts) {
                EXPECT_EQ(answer.statusLine, "HTTP/1.1 200 OK") << what;
                EXPECT_EQ(answer.headers, CorsPlus({{"Content-Length", "2"}})) << what;
                EXPECT_EQ(answer.body, "ok") << what;
                // The answer is written after the exit request was handed on.
                EXPECT_EQ(exits_.Count(), before + 1) << what;
            } else {
                ExpectBadRequestPage(answer, what);
                EXPECT_EQ(exits_.Count(), before) << what;
            }
        }
    }
}

TEST_F(EndpointsTest, NewWebSocketsAreGreetedAndOversizedOpeningMessagesRefused) {
    EventCounter openings;
    std::vector<size_t> sizes;
    std::mutex sizesMutex;
    opener_ = [&](http::Connection*, http::Message* message) {
        {
            std::lock_guard<std::mutex> guard(sizesMutex);
            sizes.push_back(message->Length());
        }
        openings.Add();
    };
    int expectedOpenings = 0;
    for (bool tls : {false, true}) {
        const std::string what = tls ? "TLS" : "plain";
        TestClient client;
        ASSERT_TRUE(client.Connect(PortOf(tls), tls)) << what;
        ASSERT_EQ(client.Upgrade().rfind("HTTP/1.1 101 ", 0), 0u) << what;
        Frame greeting;
        ASSERT_TRUE(client.ReadFrame(greeting)) << what;
        EXPECT_TRUE(greeting.final) << what;
        EXPECT_EQ(greeting.opcode, http::Message::Text) << what;
        EXPECT_FALSE(greeting.masked) << what;
        EXPECT_EQ(greeting.payload, "{\"version\": \"20180300\", \"platform\": \"LINUX\"}") << what;

        // Exactly 64 KiB still reaches the session opener, in two fragments too.
        ASSERT_TRUE(client.SendFrame(http::Message::Text, std::string(64 * 1024, 'a'))) << what;
        ASSERT_TRUE(client.SendFrame(http::Message::Text, std::string(32 * 1024, 'b'), false));
        ASSERT_TRUE(client.SendFrame(http::Message::Continuation, std::string(32 * 1024, 'c')));
        expectedOpenings += 2;
        ASSERT_TRUE(openings.WaitFor(expectedOpenings)) << what;
        {
            std::lock_guard<std::mutex> guard(sizesMutex);
            EXPECT_EQ(sizes[sizes.size() - 2], 64u * 1024) << what;
            EXPECT_EQ(sizes.back(), 64u * 1024) << what;
        }

        // One byte more, whole or spread over fragments, ends the connection.
        ASSERT_TRUE(client.SendFrame(http::Message::Text, std::string(40 * 1024, 'd'), false));
        client.SendFrame(http::Message::Continuation, std::string(24 * 1024 + 1, 'e'));
        Frame close;
        ASSERT_TRUE(client.ReadFrame(close)) << what;
        EXPECT_EQ(close.opcode, http::Message::Close) << what;
        EXPECT_EQ(close.payload, std::string("\x03\xF1", 2)) << what << ": close code 1009";
        EXPECT_TRUE(client.WaitClosed()) << what;

        TestClient whole;
        ASSERT_TRUE(whole.Connect(PortOf(tls), tls)) << what;
        ASSERT_EQ(whole.Upgrade().rfind("HTTP/1.1 101 ", 0), 0u) << what;
        ASSERT_TRUE(whole.ReadFrame(greeting)) << what;
        whole.SendFrame(http::Message::Binary, std::string(64 * 1024 + 1, 'f'));
        ASSERT_TRUE(whole.ReadFrame(close)) << what;
        EXPECT_EQ(close.opcode, http::Message::Close) << what;
        EXPECT_EQ(close.payload, std::string("\x03\xF1", 2)) << what << ": close code 1009";
    }
    EXPECT_EQ(openings.Count(), expectedOpenings) << "no oversized message reached the opener";
}

TEST_F(EndpointsTest, CloseAllReachesTheAgentOnItsTlsPortRange) {
    // The agent's TLS port is the first of the range, then the last.
    wtcCloseAll(Agent().GetSslPort(), true);
    EXPECT_EQ(exits_.Count(), 1);
    wtcCloseAll(static_cast<unsigned short>(Agent().GetSslPort() - 20), false);
    EXPECT_EQ(exits_.Count(), 2);
    // A range that ends just below the agent does not reach it.
    wtcCloseAll(static_cast<unsigned short>(Agent().GetSslPort() - 21), false);
    EXPECT_EQ(exits_.Count(), 2);
}

}  // namespace
