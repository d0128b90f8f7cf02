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

    TestClient client;
    ASSERT_TRUE(harness.Connect(client));
    const bool peakReset = ResetPeakRss();
    const long before = StatusKiB("VmRSS");
    ASSERT_GT(before, 0);
    ASSERT_TRUE(client.SendRaw("GET /big.bin HTTP/1.1\r\nHost: h\r\n\r\n"));
    const std::string head = client.ReadHead();
    ASSERT_NE(head.find("\r\nContent-Length: 268435456\r\n"), std::string::npos) << head;

    // Read and drop the body here, in small blocks, sampling the resident size.
    long peak = before;
    long long received = 0;
    std::string block;
    while (received < kSize) {
        block =
            client.ReadExactly(static_cast<size_t>(std::min<long long>(kSize - received, 1 << 20)));
        ASSERT_FALSE(block.empty()) << "ended after " << received;
        received += static_cast<long long>(block.size());
        if (received % (16 << 20) == 0) {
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
