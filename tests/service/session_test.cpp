// The process and session behind a local connection.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "pong_server.h"
#include "service/service-private.h"
#include "service/session.h"
#include "support/temp_dir.h"

namespace {

// A listening socket and a client connected to it, both in this process.
struct LoopbackPair {
    int listener = -1;
    int client = -1;
    int accepted = -1;
    sockaddr_in clientAddress{};

    LoopbackPair() {
        listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        EXPECT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        EXPECT_EQ(::listen(listener, 1), 0);
        EXPECT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
        client = ::socket(AF_INET, SOCK_STREAM, 0);
        EXPECT_EQ(::connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        accepted = ::accept(listener, nullptr, nullptr);
        length = sizeof clientAddress;
        EXPECT_EQ(::getsockname(client, reinterpret_cast<sockaddr*>(&clientAddress), &length), 0);
    }
    ~LoopbackPair() {
        ::close(accepted);
        ::close(client);
        ::close(listener);
    }
};

}  // namespace

TEST(SessionLookup, PidOfOwnClientSocket) {
    LoopbackPair pair;
    // The port exactly as the socket address holds it (network byte order).
    EXPECT_EQ(getPidFromPort(pair.clientAddress.sin_port), static_cast<unsigned>(::getpid()));
    EXPECT_EQ(getPidFromPort(htons(ClosedPort())), kNoId);
}

TEST(SessionLookup, PidOfAConnectionByBothEnds) {
    LoopbackPair pair;
    sockaddr_in server{};
    socklen_t length = sizeof server;
    ASSERT_EQ(::getsockname(pair.listener, reinterpret_cast<sockaddr*>(&server), &length), 0);
    EXPECT_EQ(getPidOfConnection(pair.clientAddress, server), static_cast<unsigned>(::getpid()));
    // The same client port towards another server is no connection.
    sockaddr_in elsewhere = server;
    elsewhere.sin_port = htons(ClosedPort());
    EXPECT_EQ(getPidOfConnection(pair.clientAddress, elsewhere), kNoId);
    // A caller that has closed its socket has no process any more.
    ::close(pair.client);
    pair.client = -1;
    ::close(pair.accepted);
    pair.accepted = -1;
    EXPECT_EQ(getPidOfConnection(pair.clientAddress, server), kNoId);
}

TEST(SessionLookup, KernelDiagnosticsFindTheSameSocketsAsTheTextTables) {
    LoopbackPair pair;
    const auto text = [](const char* path) {
        std::ifstream in(path);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    sockaddr_in listening{};
    socklen_t length = sizeof listening;
    ASSERT_EQ(::getsockname(pair.listener, reinterpret_cast<sockaddr*>(&listening), &length), 0);
    // The client's port has one socket; the listener's has two (listening, accepted).
    const std::pair<unsigned short, size_t> cases[] = {{ntohs(pair.clientAddress.sin_port), 1},
                                                       {ntohs(listening.sin_port), 2}};
    for (const auto& [port, count] : cases) {
        std::vector<unsigned long> expected =
            _loopbackSocketInodes(text("/proc/net/tcp"), false, port);
        const std::vector<unsigned long> mapped =
            _loopbackSocketInodes(text("/proc/net/tcp6"), true, port);
        expected.insert(expected.end(), mapped.begin(), mapped.end());
        std::vector<unsigned long> found{1, 2, 3};  // replaced, not appended to
        ASSERT_TRUE(_loopbackSocketInodesFromKernel(port, found)) << port;
        std::sort(expected.begin(), expected.end());
        std::sort(found.begin(), found.end());
        EXPECT_EQ(found.size(), count) << port;
        EXPECT_EQ(found, expected) << port;
    }
}

TEST(SessionLookup, SocketTableRowsAreReadStrictly) {
    // Rows of /proc/net/tcp; the caller's end is 127.0.0.1:41000 (A028).
    const std::string header =
        "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  "
        "timeout inode\n";
    const auto row = [](const std::string& local, const std::string& remote,
                        const std::string& inode) {
        return "   0: " + local + " " + remote +
               " 01 00000000:00000000 00:00000000 00000000  1000        0 " + inode +
               " 1 0000000000000000 20 4 30 10 -1\n";
    };
    struct Case {
        const char* what;
        std::string rows;
        bool ipv6;
        std::vector<unsigned long> expected;
    };
    const std::string mappedClient = "0000000000000000FFFF00000100007F:A028";
    const std::string mappedServer = "0000000000000000FFFF00000100007F:20FC";
    const Case cases[] = {
        {"client end", row("0100007F:A028", "0100007F:20FC", "4242"), false, {4242}},
        {"any 127 address", row("0500007F:A028", "0100007F:20FC", "7"), false, {7}},
        {"server end only", row("0100007F:20FC", "0100007F:A028", "9"), false, {}},
        {"longer port", row("0100007F:1A028", "0100007F:20FC", "9"), false, {}},
        {"not loopback", row("0200000A:A028", "0300000A:20FC", "9"), false, {}},
        {"closed (no inode)", row("0100007F:A028", "0100007F:20FC", "0"), false, {}},
        {"inode not a number", row("0100007F:A028", "0100007F:20FC", "9x"), false, {}},
        {"cut short", row("0100007F:A028", "0100007F:20FC", "9").substr(0, 40), false, {}},
        {"IPv4 caller in tcp6", row(mappedClient, mappedServer, "55"), true, {55}},
        {"IPv6 loopback is no IPv4 caller",
         row("00000000000000000000000001000000:A028", mappedServer, "9"),
         true,
         {}},
        {"tcp row read as tcp6", row("0100007F:A028", "0100007F:20FC", "9"), true, {}},
        {"several, in table order",
         row("0100007F:A028", "0100007F:20FC", "3") + row("0100007F:20FC", "0100007F:A028", "4") +
             row("0100007F:A028", "00000000:0000", "5"),
         false,
         {3, 5}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(_loopbackSocketInodes(header + c.rows, c.ipv6, 41000), c.expected) << c.what;
    }
    EXPECT_TRUE(_loopbackSocketInodes("", false, 41000).empty());
}

TEST(SessionLookup, SocketOwnerIsFoundAmongTheProcessesDescriptors) {
    // A made-up process folder: numeric folders with fd links.
    testing_support::TempDir proc;
    const auto process = [&](const std::string& pid,
                             const std::vector<std::pair<std::string, std::string>>& fds) {
        ASSERT_EQ(::mkdir(proc.File(pid).c_str(), 0700), 0);
        ASSERT_EQ(::mkdir(proc.File(pid + "/fd").c_str(), 0700), 0);
        for (const auto& [fd, target] : fds) {
            ASSERT_EQ(::symlink(target.c_str(), proc.File(pid + "/fd/" + fd).c_str()), 0);
        }
    };
    process("10", {{"0", "/dev/null"}, {"3", "socket:[111]"}, {"4", "pipe:[222]"}});
    process("20", {{"0", "socket:[333]"}, {"7", "socket:[4444]"}});
    process("30", {{"1", "socket:[5]"}, {"2", "socket:[55]"}});
    ASSERT_EQ(::mkdir(proc.File("self").c_str(), 0700), 0);  // not a process number
    ASSERT_EQ(::mkdir(proc.File("40").c_str(), 0700), 0);    // no descriptors to read

    struct Case {
        std::vector<unsigned long> inodes;
        unsigned expected;
    } cases[] = {
        {{4444}, 20},       {{111}, 10}, {{222}, kNoId},  // a pipe of that number is no socket
        {{44}, kNoId},                                    // a prefix of an inode is not the inode
        {{9, 55, 333}, 30},  // the earliest socket that has an owner wins
        {{333, 55}, 20},    {{}, kNoId},
    };
    for (const Case& c : cases) {
        std::atomic<unsigned> hint{kNoId};
        EXPECT_EQ(_findSocketProcess(proc.Path().c_str(), c.inodes, hint), c.expected)
            << testing::PrintToString(c.inodes);
        EXPECT_EQ(hint.load(), c.expected);  // remembered for the next caller
    }
    std::atomic<unsigned> hint{kNoId};
    EXPECT_EQ(_findSocketProcess(proc.File("missing").c_str(), {111}, hint), kNoId);
    // A hint is only a first guess: one that holds none of the sockets, or
    // only a later one, does not decide.
    hint = 20;
    EXPECT_EQ(_findSocketProcess(proc.Path().c_str(), {111}, hint), 10u);
    hint = 20;
    EXPECT_EQ(_findSocketProcess(proc.Path().c_str(), {55, 333}, hint), 30u);
    hint = 30;
    EXPECT_EQ(_findSocketProcess(proc.Path().c_str(), {55}, hint), 30u);
}

TEST(SessionLookup, SessionOfAProcess) {
    std::ifstream in("/proc/self/sessionid");
    unsigned long expected = 0;
    ASSERT_TRUE(in >> expected);
    EXPECT_EQ(getSidFromPid(static_cast<unsigned>(::getpid())), static_cast<unsigned>(expected));

    // Process identifiers are always below pid_max.
    std::ifstream limit("/proc/sys/kernel/pid_max");
    unsigned pidMax = 0;
    ASSERT_TRUE(limit >> pidMax);
    EXPECT_EQ(getSidFromPid(pidMax), kNoId);
}
