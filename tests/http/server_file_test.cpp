// Large files are streamed: the serving process never holds one whole.
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "http/server_harness.h"

namespace http_tests {
namespace {

// A field of /proc/self/status in KiB ("VmRSS", "VmHWM"); -1 when absent.
long StatusKiB(const std::string& field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field + ":", 0) == 0) {
            return std::stol(line.substr(field.size() + 1));
        }
    }
    return -1;
}

// Resets the peak resident size to the current one; false when the kernel
// does not allow it.
bool ResetPeakRss() {
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    clear.flush();
    return clear.good();
}

TEST(ServerFileTest, FileOfQuarterGibibyteIsStreamedWithoutHoldingIt) {
    ServerHarness harness(false);
    constexpr off_t kSize = 256LL * 1024 * 1024;
    const std::string path = harness.dir.File("big.bin");
    { std::ofstream create(path, std::ios::binary); }
    ASSERT_EQ(truncate(path.c_str(), kSize), 0);  // sparse: no disk space used
    ASSERT_TRUE(harness.Start());

    // A bare socket read into one fixed buffer: the client side allocates
    // nothing while the body streams (a sanitizer's quarantine would
    // otherwise count freed client buffers as growth).
    TestClient client;
    ASSERT_TRUE(harness.Connect(client));
    const bool peakReset = ResetPeakRss();
    const long before = StatusKiB("VmRSS");
    ASSERT_GT(before, 0);
    ASSERT_TRUE(client.SendRaw("GET /big.bin HTTP/1.1\r\nHost: h\r\n\r\n"));
    static char buffer[64 * 1024];
    std::string head;
    long long received = 0;  // body bytes
    long peak = before;
    long long sampled = 0;
    while (received < kSize) {
        const ssize_t n = recv(client.Socket(), buffer, sizeof buffer, 0);
        ASSERT_GT(n, 0) << "ended after " << received;
        size_t body = static_cast<size_t>(n);
        if (head.find("\r\n\r\n") == std::string::npos) {
            const size_t known = head.size();
            head.append(buffer, static_cast<size_t>(n));
            const size_t end = head.find("\r\n\r\n");
            if (end == std::string::npos) {
                continue;
            }
            body = head.size() - (end + 4);
            head.resize(end + 4);
            ASSERT_LE(end + 4, known + static_cast<size_t>(n));
            ASSERT_NE(head.find("\r\nContent-Length: 268435456\r\n"), std::string::npos) << head;
        }
        received += static_cast<long long>(body);
        if (received - sampled >= (16 << 20)) {
            sampled = received;
            peak = std::max(peak, StatusKiB("VmRSS"));
        }
    }
    EXPECT_EQ(received, kSize);
    if (peakReset) {
        peak = std::max(peak, StatusKiB("VmHWM"));
    }
    EXPECT_LT(peak - before, 16 * 1024) << "KiB before " << before << ", peak " << peak;

    // The connection still serves the next request.
    harness.dir.Write("small.txt", "small");
    ASSERT_TRUE(client.SendRaw("GET /small.txt HTTP/1.1\r\nHost: h\r\n\r\n"));
    const std::string answer = client.ReadResponse();
    EXPECT_EQ(answer.substr(answer.size() - 5), "small");
}

}  // namespace
}  // namespace http_tests
