// Peers of another user: the owner of a loopback peer's socket is found in
// the kernel's tables, and the server can refuse every other user's peer.
#include <arpa/inet.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "http/peer_credentials.h"
#include "http/server_harness.h"

namespace http_tests {
namespace {

sockaddr_in Loopback(unsigned short port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

TEST(PeerCredentialsTest, OwnerIsTheUidOfTheLivePeerEntry) {
    // Server 127.0.0.1:8080 (1F90), peer 127.0.0.1:40000 (9C40).
    const std::string header =
        "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  "
        "timeout inode\n";
    const std::string listening =
        "   0: 0100007F:1F90 00000000:0000 0A 00000000:00000000 00:00000000 00000000  1000 "
        "       0 111 1 0000000000000000 100 0 0 10 0\n";
    const std::string ours =
        "   1: 0100007F:1F90 0100007F:9C40 01 00000000:00000000 00:00000000 00000000  1000 "
        "       0 222 1 0000000000000000 20 4 30 10 -1\n";
    const std::string peer =
        "   2: 0100007F:9C40 0100007F:1F90 01 00000000:00000000 00:00000000 00000000  4321 "
        "       0 333 1 0000000000000000 20 4 30 10 -1\n";
    const std::string closedPeer =
        "   2: 0100007F:9C40 0100007F:1F90 06 00000000:00000000 03:00000F5A 00000000     0 "
        "       0 0 3 0000000000000000\n";
    const std::string mappedPeer =
        "   0: 0000000000000000FFFF00000100007F:9C40 0000000000000000FFFF00000100007F:1F90 01 "
        "00000000:00000000 00:00000000 00000000  4321        0 444 1 0000000000000000 20 4 30 10 "
        "-1\n";
    const sockaddr_in server = Loopback(8080);
    const sockaddr_in client = Loopback(40000);
    struct Case {
        const char* name;
        std::string table;
        bool ipv6;
        std::optional<uid_t> owner;
    } cases[] = {
        {"peer listed", header + listening + ours + peer, false, 4321},
        {"only our end", header + listening + ours, false, std::nullopt},
        {"peer closed (no inode, uid 0)", header + ours + closedPeer, false, std::nullopt},
        {"IPv4 peer in the IPv6 table", header + mappedPeer, true, 4321},
        {"empty table", "", false, std::nullopt},
        {"cut short", header + peer.substr(0, 60), false, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(http::FindSocketOwner(c.table, c.ipv6, client, server), c.owner) << c.name;
    }
    // Another peer port is another socket.
    EXPECT_EQ(http::FindSocketOwner(header + peer, false, Loopback(40001), server), std::nullopt);
}

// Runs argv, returns what it printed (its standard output).
std::string RunCapture(const std::vector<std::string>& argv) {
    int out[2];
    if (pipe(out) != 0) {
        return "";
    }
    std::vector<char*> args;
    for (const std::string& a : argv) {
        args.push_back(const_cast<char*>(a.c_str()));
    }
    args.push_back(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        dup2(out[1], 1);
        close(out[0]);
        close(out[1]);
        execv(args[0], args.data());
        _exit(127);
    }
    close(out[1]);
    std::string text;
    char buffer[256];
    ssize_t n;
    while ((n = read(out[0], buffer, sizeof buffer)) > 0) {
        text.append(buffer, static_cast<size_t>(n));
    }
    close(out[0]);
    int status = 0;
    waitpid(child, &status, 0);
    return text;
}

// Sends one request (or an upgrade) and prints "ANSWER <status line>", or
// "CLOSED" when the server ended the connection first.
const char kClient[] = R"(
import socket, ssl, sys
port, mode = int(sys.argv[1]), sys.argv[2]
try:
    s = socket.create_connection(("127.0.0.1", port), timeout=10)
    if mode == "tls":
        c = ssl.SSLContext(ssl.PROTOCOL_TLS_CLIENT)
        c.check_hostname = False
        c.verify_mode = ssl.CERT_NONE
        s = c.wrap_socket(s)
    if mode == "ws":
        s.sendall(b"GET / HTTP/1.1\r\nHost: h\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                  b"Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n")
    else:
        s.sendall(b"GET /x HTTP/1.1\r\nHost: h\r\n\r\n")
    data = s.recv(4096)
    print("ANSWER " + data.split(b"\r\n")[0].decode() if data else "CLOSED")
except (OSError, ssl.SSLError) as e:
    print("CLOSED " + type(e).__name__)
)";

constexpr char kPython[] = "/usr/bin/python3";
constexpr char kSetpriv[] = "/usr/bin/setpriv";
constexpr unsigned kSpareUid = 54321;  // no account needs to exist

std::string Client(unsigned short port, const std::string& mode, bool spareUser) {
    std::vector<std::string> argv;
    if (spareUser) {
        const std::string id = std::to_string(kSpareUid);
        argv = {kSetpriv, "--reuid=" + id, "--regid=" + id, "--clear-groups"};
    }
    for (const std::string& a : {std::string(kPython), std::string("-I"), std::string("-c"),
                                 std::string(kClient), std::to_string(port), mode}) {
        argv.push_back(a);
    }
    return RunCapture(argv);
}

bool AnswerToEveryRequest(http::Connection* connection, http::Request* request) {
    http::Response response(connection, request, http::Status::OK);
    response.MakeFromText("ok", "text/plain");
    return connection->Send(response);
}

TEST(ServerPeerTest, PeersOfAnotherUserAreRefusedBeforeAnyByteIsRead) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "a client under another uid needs root";
    }
    if (access(kPython, X_OK) != 0 || access(kSetpriv, X_OK) != 0) {
        GTEST_SKIP() << "needs " << kPython << " and " << kSetpriv;
    }
    for (bool tls : {false, true}) {
        ServerHarness harness(tls);
        harness.context.onRequest = AnswerToEveryRequest;
        harness.context.sameUserOnly = true;
        int opened = 0;
        harness.context.onOpenConnection = [&opened](http::Server*, http::Connection*) {
            ++opened;  // on the accept thread only
        };
        ASSERT_TRUE(harness.Start());
        const std::vector<std::string> modes =
            tls ? std::vector<std::string>{"tls"} : std::vector<std::string>{"plain", "ws"};
        for (const std::string& mode : modes) {
            SCOPED_TRACE(mode);
            const std::string own = Client(harness.Port(), mode, false);
            EXPECT_EQ(own.rfind(mode == "ws" ? "ANSWER HTTP/1.1 101" : "ANSWER HTTP/1.1 200", 0),
                      0u)
                << own;
            const std::string other = Client(harness.Port(), mode, true);
            EXPECT_EQ(other.rfind("CLOSED", 0), 0u) << other;
        }
        harness.server.Stop();
        // Only our own user's connections ever became connections.
        EXPECT_EQ(opened, static_cast<int>(modes.size()));
        EXPECT_EQ(harness.ready.Count(), tls ? 0 : 1);
    }
}

}  // namespace
}  // namespace http_tests
