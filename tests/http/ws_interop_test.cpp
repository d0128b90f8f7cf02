// A WebSocket client that nobody here wrote drives the TLS server.
#include <string>

#include "http/server_harness.h"
#include "support/shell.h"

namespace http_tests {
namespace {

TEST(WebSocketInterop, PythonWebsocketsClientOverTls) {
    ServerHarness harness(true);
    ASSERT_TRUE(harness.Start());
    const std::string command = "/usr/bin/python3 " + std::string(QUORIX_SOURCE_DIR) +
                                "/tests/http/ws_interop_client.py " +
                                std::to_string(harness.Port()) + " 2>&1";
    int status = -1;
    const std::string output = testing_support::RunShell(command, &status);
    EXPECT_EQ(status, 0) << output;
    EXPECT_NE(output.find("interop ok"), std::string::npos) << output;
    const auto messages = harness.Messages();
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_EQ(messages[0].opcode, http::Message::Text);
    EXPECT_EQ(messages[1].opcode, http::Message::Binary);
    EXPECT_EQ(messages[2].data, "frag-mented");
}

}  // namespace
}  // namespace http_tests
