// The command round trip with the journal on and off: one admitted session
// (with a page origin) on an agent in this process sends journaled commands
// (FILE INFO of an existing file, a Files record each) one after another and
// waits for each answer. Rounds with and without the journal alternate, so
// that the machine's drift falls on both alike; each row is the median of
// its rounds (each round's median and mean round trip). Run by hand:
//   build/default/bench/journal_bench [--journal=on|off|both] [round trips] [rounds]
#include <wx/init.h>
#include <wx/log.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "http/libraries.h"
#include "protocol/families.h"
#include "support/agent_harness.h"
#include "support/temp_dir.h"
#include "support/test_client.h"
#include "wtc/file_journal.h"

namespace {

using Clock = std::chrono::steady_clock;

std::string U16(unsigned int v) {
    return {static_cast<char>((v >> 8) & 0xFF), static_cast<char>(v & 0xFF)};
}
std::string Str(const std::string& s) {
    return U16(static_cast<unsigned int>(s.size() + 1)) + s + std::string(1, '\0');
}

struct Round {
    double p50Us = 0;
    double meanUs = 0;
    double p99Us = 0;
};

// count FILE INFO round trips on a fresh agent; false when an answer is
// missing.
bool RunRound(bool journalOn, int count, const std::string& path, Round* round,
              std::uint64_t* dropped) {
    testing_support::TempDir dir;
    std::shared_ptr<wtc::FileJournal> journal;
    testing_support::AgentOptions options;
    if (journalOn) {
        journal = std::make_shared<wtc::FileJournal>(dir.File("Quorix"));
        options.journal = journal;
    }
    testing_support::AgentHarness agent(options);
    wtcRegisterFamilies(agent.agent->Families());
    testing_support::TestClient client;
    testing_support::Frame frame;
    if (!agent.started || !client.Connect(agent.Port(false), false) ||
        client.Upgrade("dGhlIHNhbXBsZSBub25jZQ==", "Origin: https://bench.example\r\n")
                .find(" 101 ") == std::string::npos ||
        !client.ReadFrame(frame) || !client.SendFrame(http::Message::Text, "admit:1") ||
        !client.ReadFrame(frame) || frame.payload != "OK") {
        std::fprintf(stderr, "the session did not open\n");
        return false;
    }
    const std::string command = U16(5) + U16(1) + U16(2) + U16(9) + Str(path);
    std::vector<double> times;
    times.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        const auto start = Clock::now();
        if (!client.SendFrame(http::Message::Binary, command) || !client.ReadFrame(frame) ||
            frame.payload.find("size") == std::string::npos) {
            std::fprintf(stderr, "no answer to round trip %d\n", i);
            return false;
        }
        times.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }
    double sum = 0;
    for (double t : times) {
        sum += t;
    }
    std::sort(times.begin(), times.end());
    round->p50Us = times[times.size() / 2];
    round->meanUs = sum / count;
    round->p99Us = times[times.size() * 99 / 100];
    if (journal) {
        journal->Flush();
        *dropped += journal->Dropped();
    }
    client.Close();
    return true;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    std::signal(SIGPIPE, SIG_IGN);
    wxInitializer initializer;
    http::InitializeLibraries();
    wxLog::EnableLogging(false);
    wxLog::SetLogLevel(wxLOG_Error);
    std::string mode = "both";
    std::vector<int> numbers;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--journal=", 10) == 0) {
            mode = argv[i] + 10;
        } else {
            numbers.push_back(std::atoi(argv[i]));
        }
    }
    const int count = numbers.size() > 0 ? numbers[0] : 20000;
    const int rounds = numbers.size() > 1 ? numbers[1] : 5;
    std::vector<bool> settings;
    if (mode != "on") {
        settings.push_back(false);
    }
    if (mode != "off") {
        settings.push_back(true);
    }
    testing_support::TempDir files;
    const std::string path = files.Write("probe.txt", "x");
    std::vector<double> p50[2], mean[2], p99[2];
    std::uint64_t dropped = 0;
    for (int r = 0; r < rounds; ++r) {
        for (bool on : settings) {
            Round round;
            if (!RunRound(on, count, path, &round, &dropped)) {
                return 1;
            }
            p50[on].push_back(round.p50Us);
            mean[on].push_back(round.meanUs);
            p99[on].push_back(round.p99Us);
        }
    }
    for (bool on : settings) {
        std::printf(
            "journal %-3s: %d rounds of %d FILE INFO round trips, p50 %.1f us, mean %.1f us, "
            "p99 %.1f us\n",
            on ? "on" : "off", rounds, count, Median(p50[on]), Median(mean[on]), Median(p99[on]));
    }
    if (settings.size() == 2) {
        // The median round trip resists the other loads of a shared machine
        // better than the mean.
        std::printf("ratio on/off: p50 %.3f, mean %.3f; records dropped: %llu\n",
                    Median(p50[1]) / Median(p50[0]), Median(mean[1]) / Median(mean[0]),
                    static_cast<unsigned long long>(dropped));
    }
    return 0;
}
