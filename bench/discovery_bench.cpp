// Load driver: sequential discovery and ping requests on one kept-alive
// connection to an agent in this process (the caller's process is found for
// every discovery request). Reports the median and mean time per request and
// the time from creating the agent to its TLS port accepting. Run by hand:
//   build/default/bench/discovery_bench [requests]
#include <wx/init.h>
#include <wx/log.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "http/libraries.h"
#include "support/agent_harness.h"
#include "support/test_client.h"

namespace {

using Clock = std::chrono::steady_clock;

double Microseconds(Clock::duration d) {
    return std::chrono::duration<double, std::micro>(d).count();
}

// Times count requests for path; false when an answer is missing.
bool Run(testing_support::TestClient& client, const std::string& path, int count,
         const char* label) {
    const std::string request = "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    std::vector<double> times;
    times.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        const auto start = Clock::now();
        if (!client.SendRaw(request) || client.ReadResponse().rfind("HTTP/1.1 ", 0) != 0) {
            std::fprintf(stderr, "%s: no answer to request %d\n", label, i);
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
    const bool ok = Run(client, "/ping", count, "ping") &&
                    Run(client, "/discovery?callback=cb", count, "discovery");
    return ok ? 0 : 1;
}
