// Which servers the client reaches and how: only http and https, redirections
// included, and certificates checked everywhere but on the loopback names.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "client/transfer_server.h"
#include "http/client-private.h"
#include "support/temp_dir.h"
#include "support/test_certificate.h"
#include "support/test_client.h"

namespace client_tests {
namespace {

std::string Text(const wxMemoryBuffer& buffer) {
    return std::string(static_cast<const char*>(buffer.GetData()), buffer.GetDataLen());
}

std::string Encoded(const std::string& url) {
    std::string out;
    for (char c : url) {
        if (c == ':' || c == '/' || c == '?' || c == '=' || c == '&') {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", static_cast<unsigned char>(c));
            out += hex;
        } else {
            out += c;
        }
    }
    return out;
}

int RequestsSeen(const TransferServer& server) {
    wxMemoryBuffer body;
    EXPECT_TRUE(http::client::Get(server.Url("/count").c_str(), nullptr, {}, body, 1));
    return std::stoi(Text(body));
}

// A listener that accepts and at once closes every connection, counting them:
// shows whether anything tried to reach its port.
class CountingListener {
  public:
    CountingListener() {
        port_ = testing_support::HoldFreePort(socket_);
        thread_ = std::thread([this] {
            for (;;) {
                const int peer = accept(socket_, nullptr, nullptr);
                if (peer < 0) {
                    return;
                }
                ++accepted;  // before the close the client waits for
                close(peer);
            }
        });
    }
    ~CountingListener() {
        shutdown(socket_, SHUT_RDWR);
        thread_.join();
        close(socket_);
    }
    unsigned short Port() const { return port_; }
    std::atomic<int> accepted{0};

  private:
    int socket_ = -1;
    unsigned short port_ = 0;
    std::thread thread_;
};

TEST(LoopbackUrlTest, OnlyTheLoopbackNamesSkipCertificateChecks) {
    struct Case {
        const char* url;
        bool loopback;
    } cases[] = {
        {"https://127.0.0.1:8444/x", true},
        {"http://127.0.0.1/", true},
        {"https://localhost:8444/file?a=b", true},
        {"https://LocalHost/", true},
        {"127.0.0.1:8081/x", true},
        {"https://127.0.0.2/", false},
        {"https://[::1]/", false},
        {"https://127.0.0.1.example.com/", false},
        {"https://localhost.example.com/", false},
        {"https://example.com/127.0.0.1", false},
        {"https://127.0.0.1@example.com/", false},
        {"https://example.com/?host=localhost", false},
        // libcurl reads the number as the address it then connects to.
        {"https://2130706433/", true},
        {"not a url", false},
        {"", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(http::client::IsLoopbackUrl(c.url), c.loopback) << c.url;
    }
    EXPECT_FALSE(http::client::IsLoopbackUrl(nullptr));
}

class PolicyTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(server.Started()); }
    TransferServer server;
};

TEST_F(PolicyTest, OnlyHttpAndHttpsUrlsAreFetched) {
    testing_support::TempDir dir;
    const std::string local = "file://" + dir.Write("segreto.txt", "segreto");
    CountingListener listener;
    const std::string ftp = "ftp://127.0.0.1:" + std::to_string(listener.Port()) + "/x";
    for (const std::string& url : {local, ftp}) {
        wxMemoryBuffer body;
        EXPECT_FALSE(http::client::Get(url.c_str(), nullptr, {}, body, 0)) << url;
        EXPECT_EQ(body.GetDataLen(), 0u) << url;
    }
    EXPECT_EQ(listener.accepted.load(), 0);
}

TEST_F(PolicyTest, RedirectionsAreFollowedToHttpOnly) {
    wxMemoryBuffer body;
    const std::string toData = server.Url("/redirect?to=" + Encoded(server.Url("/data?size=5")));
    ASSERT_TRUE(http::client::Get(toData.c_str(), nullptr, {}, body, 0));
    EXPECT_EQ(Text(body), std::string("\x00\x01\x02\x03\x04", 5));

    testing_support::TempDir dir;
    const std::string local = "file://" + dir.Write("segreto.txt", "segreto");
    CountingListener listener;
    const std::string ftp = "ftp://127.0.0.1:" + std::to_string(listener.Port()) + "/x";
    for (const std::string& target : {ftp, local}) {
        wxMemoryBuffer refused;
        const std::string url = server.Url("/redirect?to=" + Encoded(target));
        EXPECT_FALSE(http::client::Get(url.c_str(), nullptr, {}, refused, 0)) << target;
        EXPECT_EQ(refused.GetDataLen(), 0u) << target;
    }
    EXPECT_EQ(listener.accepted.load(), 0);
}

class TlsPolicyTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(server.Started());
        ASSERT_TRUE(tlsServer.Started());
    }
    // Performs a GET of url through the client's own handle settings, with
    // kOtherName resolving to 127.0.0.1 (the only way to reach a TLS server
    // here under a name that is not a loopback one).
    CURLcode PerformWithTestName(const std::string& url) {
        CURL* curl = curl_easy_init();
        curl_slist* headers = http::client::_httpPrepareHandle(curl, url.c_str(), nullptr, nullptr);
        const std::string mapping =
            std::string(kOtherName) + ":" + std::to_string(tlsServer.Port()) + ":127.0.0.1";
        curl_slist* resolve = curl_slist_append(nullptr, mapping.c_str());
        curl_easy_setopt(curl, CURLOPT_RESOLVE, resolve);
        curl_easy_setopt(
            curl, CURLOPT_WRITEFUNCTION,
            +[](char*, size_t size, size_t count, void*) { return size * count; });
        const CURLcode result = curl_easy_perform(curl);
        curl_slist_free_all(resolve);
        curl_slist_free_all(headers);
        curl_easy_cleanup(curl);
        return result;
    }
    std::string OtherNameUrl(const std::string& path) const {
        return "https://" + std::string(kOtherName) + ":" + std::to_string(tlsServer.Port()) + path;
    }

    static constexpr char kOtherName[] = "quorix-test.invalid";
    testing_support::TempDir dir;
    std::string pem = [this] {
        const std::string path = dir.File("server.pem");
        EXPECT_TRUE(testing_support::WriteSelfSignedPem(path));
        return path;
    }();
    TransferServer server;
    TransferServer tlsServer{pem};
};

TEST_F(TlsPolicyTest, LoopbackServersAreReachedWithTheirOwnCertificate) {
    const std::string port = std::to_string(tlsServer.Port());
    for (const std::string host : {"127.0.0.1", "localhost"}) {
        wxMemoryBuffer body;
        const std::string url = "https://" + host + ":" + port + "/data?size=3";
        ASSERT_TRUE(http::client::Get(url.c_str(), nullptr, {}, body, 0)) << url;
        EXPECT_EQ(Text(body), std::string("\x00\x01\x02", 3)) << url;
    }
    EXPECT_EQ(PerformWithTestName(tlsServer.Url("/data?size=3")), CURLE_OK);
}

TEST_F(TlsPolicyTest, OtherServersMustHaveATrustedCertificate) {
    EXPECT_EQ(PerformWithTestName(OtherNameUrl("/data?size=3")), CURLE_PEER_FAILED_VERIFICATION);
    EXPECT_EQ(RequestsSeen(tlsServer), 0);
}

TEST_F(TlsPolicyTest, LoopbackTransferIsNotRedirectedToAnUncheckedServer) {
    const std::string url = server.Url("/redirect?to=" + Encoded(OtherNameUrl("/data?size=3")));
    EXPECT_EQ(PerformWithTestName(url), CURLE_ABORTED_BY_CALLBACK);
    EXPECT_EQ(RequestsSeen(tlsServer), 0);
    EXPECT_EQ(RequestsSeen(server), 1);
}

}  // namespace
}  // namespace client_tests
