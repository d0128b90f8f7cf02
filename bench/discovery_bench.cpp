// Load driver: sequential discovery and ping requests on one kept-alive
// connection to an agent in this process (the caller's process is found for
// every discovery request), then the look-ups behind it alone: the caller's
// process by its port (a dump of the port's sockets) and by both ends of the
// connection (one socket), and the admission's owner look-up by both ends
// and through the text tables. Reports percentiles per request. Run by hand:
//   build/default/bench/discovery_bench [requests]
#include <wx/init.h>
#include <wx/log.h>

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "http/libraries.h"
#include "http/peer_credentials.h"
#include "service/session.h"
#include "support/agent_harness.h"
#include "support/test_client.h"

namespace {

using Clock = std::chrono::steady_clock;

double Microseconds(Clock::duration d) {
    return std::chrono::duration<double, std::micro>(d).count();
}

template <typename Step>
bool Time(int count, const char* label, Step step);

// Times count requests for path; false when an answer is missing.
bool Run(testing_support::TestClient& client, const std::string& path, int count,
         const char* label) {
    const std::string request = "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    return Time(count, label, [&](int i) {
        if (!client.SendRaw(request) || client.ReadResponse().rfind("HTTP/1.1 ", 0) != 0) {
            std::fprintf(stderr, "%s: no answer to request %d\n", label, i);
            return false;
        }
        return true;
    });
}

// Times count calls of step (false: stop, failed) and prints percentiles.
template <typename Step>
bool Time(int count, const char* label, Step step) {
    std::vector<double> times;
    times.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        const auto start = Clock::now();
        if (!step(i)) {
            return false;
        }
        times.push_back(Microseconds(Clock::now() - start));
    }
    double sum = 0;
    for (double t : times) {
        sum += t;
    }
    std::sort(times.begin(), times.end());
    std::printf("%s: %d requests, p50 %.0f us, p99 %.0f us, mean %.0f us\n", label, count,
                times[times.size() / 2], times[times.size() * 99 / 100], sum / count);
    return true;
}

std::string Table(const char* path) {
    std::string text;
    if (FILE* file = std::fopen(path, "re")) {
        char block[65536];
        size_t n;
        while ((n = std::fread(block, 1, sizeof block, file)) > 0) {
            text.append(block, n);
        }
        std::fclose(file);
    }
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    std::signal(SIGPIPE, SIG_IGN);
    wxInitializer initializer;
    http::InitializeLibraries();
    wxLog::EnableLogging(false);
    // The program's default level: the agent's threads (whose logging the
    // line above does not reach) skip the formatting of debug messages.
    wxLog::SetLogLevel(wxLOG_Error);
    const int count = argc > 1 ? std::atoi(argv[1]) : 2000;

    testing_support::AgentHarness agent;
    testing_support::TestClient client;
    if (!agent.started || !client.Connect(agent.Port(false), false)) {
        std::fprintf(stderr, "the agent did not start\n");
        return 1;
    }
    bool ok = Run(client, "/ping", count, "ping") &&
              Run(client, "/discovery?callback=cb", count, "discovery");
    // The look-ups alone, for the bench's own connection to the agent.
    sockaddr_in caller{};
    sockaddr_in server{};
    socklen_t length = sizeof caller;
    ::getsockname(client.Socket(), reinterpret_cast<sockaddr*>(&caller), &length);
    length = sizeof server;
    ::getpeername(client.Socket(), reinterpret_cast<sockaddr*>(&server), &length);
    const unsigned self = static_cast<unsigned>(::getpid());
    ok = ok &&
         Time(count, "process by port (dump)",
              [&](int) { return getPidFromPort(caller.sin_port) == self; }) &&
         Time(count, "process by both ends",
              [&](int) { return getPidOfConnection(caller, server) == self; }) &&
         Time(count, "owner by both ends",
              [&](int) { return http::PeerSocketOwner(caller, server) == ::geteuid(); }) &&
         Time(count, "owner from the text tables", [&](int) {
             return http::FindSocketOwner(Table("/proc/net/tcp"), false, caller, server) ==
                    ::geteuid();
         });
    return ok ? 0 : 1;
}
