// The server under floods of connections: a descriptor limit that accept
// runs into, and the cap on connections served at once.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "http/server_harness.h"
#include "support/log_capture.h"

namespace http_tests {
namespace {

using testing_support::Eventually;
using testing_support::LogCapture;

// Lowers this process's soft descriptor limit while it lives.
class DescriptorLimit {
  public:
    explicit DescriptorLimit(rlim_t soft) {
        getrlimit(RLIMIT_NOFILE, &saved_);
        rlimit lowered = saved_;
        lowered.rlim_cur = soft;
        ok_ = setrlimit(RLIMIT_NOFILE, &lowered) == 0;
    }
    ~DescriptorLimit() { setrlimit(RLIMIT_NOFILE, &saved_); }
    bool Ok() const { return ok_; }

  private:
    rlimit saved_{};
    bool ok_ = false;
};

// count idle connections to 127.0.0.1:port, held by a child process (so that
// they do not count against this process's limit) until End.
class Flood {
  public:
    Flood(unsigned short port, int count) : sockets_(static_cast<size_t>(count)) {
        int report[2];
        if (pipe(report) != 0 || pipe(control_) != 0) {
            return;
        }
        // Everything the child needs is allocated before fork: it makes
        // system calls only.
        std::vector<pollfd> waiting(sockets_.size());
        child_ = fork();
        if (child_ == 0) {
            close(report[0]);
            close(control_[1]);
            RunChild(port, waiting, report[1]);
        }
        close(report[1]);
        close(control_[0]);
        int connected = -1;
        if (read(report[0], &connected, sizeof connected) == sizeof connected) {
            connected_ = connected;
        }
        close(report[0]);
    }
    ~Flood() { End(); }
    // Connections that were established (accepted or queued by the kernel).
    int Connected() const { return connected_; }
    // Closes every connection (the child exits).
    void End() {
        if (child_ > 0) {
            close(control_[1]);
            int status = 0;
            waitpid(child_, &status, 0);
            child_ = -1;
        }
    }

  private:
    [[noreturn]] void RunChild(unsigned short port, std::vector<pollfd>& waiting, int report) {
        rlimit limit{};
        getrlimit(RLIMIT_NOFILE, &limit);
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // In batches, each given half a second to settle: a burst larger
        // than the listen backlog would lose connections to the kernel
        // before the server could take them.
        constexpr size_t kBatch = 50;
        int connected = 0;
        for (size_t first = 0; first < sockets_.size(); first += kBatch) {
            const size_t end = std::min(first + kBatch, sockets_.size());
            for (size_t i = first; i < end; ++i) {
                sockets_[i] = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
                connect(sockets_[i], reinterpret_cast<sockaddr*>(&address), sizeof address);
                waiting[i] = {sockets_[i], POLLOUT, 0};
            }
            size_t settled = 0;
            for (int round = 0; round < 10 && settled < end - first; ++round) {
                poll(waiting.data() + first, end - first, 50);
                settled = 0;
                for (size_t i = first; i < end; ++i) {
                    settled += waiting[i].revents != 0 ? 1 : 0;
                }
            }
            for (size_t i = first; i < end; ++i) {
                int error = 0;
                socklen_t length = sizeof error;
                if (waiting[i].revents != 0 &&
                    getsockopt(sockets_[i], SOL_SOCKET, SO_ERROR, &error, &length) == 0 &&
                    error == 0) {
                    ++connected;
                }
            }
        }
        [[maybe_unused]] ssize_t n = write(report, &connected, sizeof connected);
        char byte;
        while (read(control_[0], &byte, 1) > 0) {
        }
        _exit(0);
    }

    std::vector<int> sockets_;
    int control_[2] = {-1, -1};
    pid_t child_ = -1;
    int connected_ = -1;
};

bool Answers(ServerHarness& harness) {
    TestClient client;
    return harness.Connect(client) && client.SendRaw("GET /x HTTP/1.1\r\nHost: h\r\n\r\n") &&
           client.ReadResponse().rfind("HTTP/1.1 ", 0) == 0;
}

bool AnswerToEveryRequest(http::Connection* connection, http::Request* request) {
    http::Response response(connection, request, http::Status::OK);
    response.MakeFromText("ok", "text/plain");
    return connection->Send(response);
}

constexpr int kFlood = 1100;

TEST(ServerLimitsTest, RunningOutOfDescriptorsPausesAcceptingInsteadOfEndingIt) {
    LogCapture log;
    ServerHarness harness(false);
    harness.context.onRequest = AnswerToEveryRequest;
    harness.context.maxConnections = 100000;  // only the descriptor limit applies
    harness.context.requestTimeoutMs = 0;     // the flood holds its connections
    DescriptorLimit limit(1024);
    ASSERT_TRUE(limit.Ok());
    ASSERT_TRUE(harness.Start());
    {
        Flood flood(harness.Port(), kFlood);
        ASSERT_GT(flood.Connected(), 0);
        // Accepting ran out of descriptors (or, were it to give up, reported
        // so). A thread per connection takes long under a sanitizer: wait longer.
        ASSERT_TRUE(Eventually(
            [&] {
                return log.Contains("troppe connessioni aperte") ||
                       harness.serverErrors.Count() > 0;
            },
            std::chrono::seconds(90)));
        flood.End();
        // The flooding connections end one by one; then requests are answered again.
        ASSERT_TRUE(Eventually([&] { return harness.server.GetConnectionCount() == 0; },
                               std::chrono::seconds(90)));
    }
    EXPECT_TRUE(Answers(harness));
    EXPECT_EQ(harness.serverErrors.Count(), 0);
}

TEST(ServerLimitsTest, ConnectionsAboveTheCapAreClosedAtOnce) {
    LogCapture log;
    ServerHarness harness(false);
    harness.context.onRequest = AnswerToEveryRequest;
    const size_t cap = harness.context.maxConnections;
    ASSERT_EQ(cap, 256u);  // the default
    harness.context.requestTimeoutMs = 0;
    DescriptorLimit limit(1024);
    ASSERT_TRUE(limit.Ok());
    ASSERT_TRUE(harness.Start());
    {
        // Under the cap the flood does not keep others out.
        Flood small(harness.Port(), static_cast<int>(cap / 2));
        ASSERT_EQ(small.Connected(), static_cast<int>(cap / 2));
        EXPECT_TRUE(Answers(harness));
    }
    ASSERT_TRUE(Eventually([&] { return harness.server.GetConnectionCount() == 0; },
                           std::chrono::seconds(90)));
    {
        Flood flood(harness.Port(), kFlood);
        // The server takes each one, closing those over the cap.
        EXPECT_EQ(flood.Connected(), kFlood);
        ASSERT_TRUE(Eventually([&] { return harness.server.GetConnectionCount() == cap; },
                               std::chrono::seconds(90)));
        EXPECT_FALSE(log.Contains("troppe connessioni aperte"));
        EXPECT_EQ(harness.server.GetConnectionCount(), cap);
    }
    ASSERT_TRUE(Eventually([&] { return harness.server.GetConnectionCount() == 0; },
                           std::chrono::seconds(90)));
    EXPECT_TRUE(Answers(harness));
    EXPECT_EQ(harness.serverErrors.Count(), 0);
}

}  // namespace
}  // namespace http_tests
