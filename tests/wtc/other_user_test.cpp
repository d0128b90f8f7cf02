// Processes of another local user are not served by the agent: every
// endpoint and the WebSocket upgrade, on both servers, are refused before a
// byte is read, while the agent's own user is served.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "support/agent_harness.h"
#include "support/shell.h"
#include "support/wait.h"

namespace {

// Prints the status line of the answer, or "CLOSED" when the agent ended the
// connection first.
const char kClient[] = R"(
import socket, ssl, sys
port, tls, request = int(sys.argv[1]), sys.argv[2] == "tls", sys.argv[3]
try:
    s = socket.create_connection(("127.0.0.1", port), timeout=10)
    if tls:
        c = ssl.SSLContext(ssl.PROTOCOL_TLS_CLIENT)
        c.check_hostname = False
        c.verify_mode = ssl.CERT_NONE
        s = c.wrap_socket(s)
    s.sendall(request.encode().replace(b"|", b"\r\n"))
    data = s.recv(4096)
    print(data.split(b"\r\n")[0].decode() if data else "CLOSED")
except (OSError, ssl.SSLError):
    print("CLOSED")
)";

constexpr unsigned kSpareUid = 54321;  // no account needs to exist

std::string Ask(unsigned short port, bool tls, const std::string& request, bool otherUser) {
    std::string command;
    if (otherUser) {
        const std::string id = std::to_string(kSpareUid);
        command = "setpriv --reuid=" + id + " --regid=" + id + " --clear-groups ";
    }
    std::string quoted = kClient;
    command += "/usr/bin/python3 -I -c \"$QUORIX_CLIENT\" " + std::to_string(port) +
               (tls ? " tls" : " plain") + " '" + request + "'";
    setenv("QUORIX_CLIENT", quoted.c_str(), 1);
    std::string answer = testing_support::RunShell(command);
    while (!answer.empty() && (answer.back() == '\n' || answer.back() == '\r')) {
        answer.pop_back();
    }
    return answer;
}

TEST(OtherUser, EveryEndpointAndTheUpgradeAreRefused) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "a client under another uid needs root";
    }
    testing_support::EventCounter exits;
    testing_support::AgentOptions options;
    options.onExitRequest = [&exits] { exits.Add(); };
    testing_support::AgentHarness harness(options);
    ASSERT_TRUE(harness.started);
    const char* host = "Host: 127.0.0.1|";
    const std::string requests[] = {
        std::string("GET /ping HTTP/1.1|") + host + "|",
        std::string("GET /localfs:/etc/hostname HTTP/1.1|") + host + "|",
        std::string("GET /discovery?callback=cb HTTP/1.1|") + host + "|",
        std::string("GET /wtc_stop HTTP/1.1|") + host + "X-Quorix-Control: 1||",
        std::string("GET / HTTP/1.1|") + host +
            "Upgrade: websocket|Connection: Upgrade|Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==|"
            "Sec-WebSocket-Version: 13||",
    };
    for (bool tls : {false, true}) {
        for (const std::string& request : requests) {
            const std::string what = (tls ? "TLS " : "plain ") + request.substr(0, 30);
            EXPECT_EQ(Ask(harness.Port(tls), tls, request, true), "CLOSED") << what;
        }
        // The agent's own user is served.
        EXPECT_EQ(Ask(harness.Port(tls), tls, requests[0], false), "HTTP/1.1 200 OK");
    }
    EXPECT_EQ(exits.Count(), 0) << "a stop request of another user was obeyed";
}

}  // namespace
