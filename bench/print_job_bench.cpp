// Load driver: a 100 000-line raw print job written line by line over one TLS
// session, from the first WRITE to the last byte at the printer (a file queue
// of a private print scheduler). Reports lines per second and the share of
// the time the agent's threads were busy. Run by hand:
//   build/default/bench/print_job_bench [lines]
#include <cups/cups.h>
#include <sys/resource.h>
#include <unistd.h>
#include <wx/init.h>
#include <wx/log.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>

#include "http/libraries.h"
#include "protocol/families.h"
#include "support/agent_harness.h"
#include "support/shell.h"
#include "support/temp_dir.h"
#include "support/test_client.h"
#include "support/wait.h"

namespace {

std::string U16(unsigned v) {
    return {static_cast<char>((v >> 8) & 0xFF), static_cast<char>(v & 0xFF)};
}
std::string U32(unsigned v) {
    return U16(v >> 16) + U16(v & 0xFFFF);
}
std::string Str(const std::string& s) {
    return U16(static_cast<unsigned>(s.size() + 1)) + s + std::string(1, '\0');
}
std::string LargeStr(const std::string& s) {
    return U32(static_cast<unsigned>(s.size() + 1)) + s + std::string(1, '\0');
}

double Seconds(const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
}

double ProcessCpu() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
}

double ThreadCpu() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// Frame: worker id, request id, family 1, rest (protocol version 1).
bool Ask(testing_support::TestClient& client, unsigned id, const std::string& rest,
         std::string* answer) {
    if (!client.SendFrame(2, U16(1) + U16(id) + U16(1) + rest)) {
        return false;
    }
    testing_support::Frame frame;
    if (!client.ReadFrame(frame)) {
        return false;
    }
    *answer = frame.payload.substr(8);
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
    const int lines = argc > 1 ? std::atoi(argv[1]) : 100000;
    constexpr int kWindow = 1000;  // frames in flight before their answers are read

    testing_support::TempDir scratch;
    const std::string script = std::string(QUORIX_SOURCE_DIR) + "/scripts/cups-test-server.sh";
    int status = -1;
    testing_support::RunShell(script + " start " + scratch.Path() + " >/dev/null", &status);
    if (status != 0) {
        std::fprintf(stderr, "the print scheduler did not start\n");
        return 1;
    }
    setenv("CUPS_SERVER", (scratch.Path() + "/cups.sock").c_str(), 1);
    const std::string device = scratch.File("bench.out");
    testing_support::RunShell("lpadmin -p bench -E -v file://" + device + " -P " +
                              QUORIX_SOURCE_DIR "/tests/print/ppd/office.ppd 2>/dev/null");

    int result = 0;
    {
        testing_support::AgentHarness agent;
        wtcRegisterFamilies(agent.agent->Families());
        testing_support::TestClient client;
        if (!agent.OpenSession(client, std::getenv("BENCH_PLAIN") == nullptr, 1)) {
            std::fprintf(stderr, "no session\n");
            return 1;
        }
        std::string answer;
        Ask(client, 1, U16(18) + LargeStr("bench") + std::string(16, '\0') + LargeStr(""), &answer);
        Ask(client, 2, U16(2) + std::string(1, '\1'), &answer);
        if (answer.find("\"fileId\": 1") == std::string::npos) {
            std::fprintf(stderr, "OPEN failed: %s\n", answer.c_str());
            return 1;
        }
        size_t expectedBytes = 0;
        const auto start = std::chrono::steady_clock::now();
        const double cpuStart = ProcessCpu(), clientStart = ThreadCpu();
        for (int first = 0; first < lines && result == 0; first += kWindow) {
            const int end = std::min(lines, first + kWindow);
            std::string batch;
            for (int i = first; i < end; ++i) {
                char line[64];
                std::snprintf(line, sizeof line, "riga %06d del documento di prova", i);
                expectedBytes += std::strlen(line) + 2;
                // BENCH_NO_PRINT: the same round trips with a command that
                // touches no file (what the agent core alone costs).
                const std::string command = std::getenv("BENCH_NO_PRINT") != nullptr
                                                ? U16(28)
                                                : U16(4) + U16(1) + U16(1) + Str(line);
                batch +=
                    testing_support::TestClient::EncodeFrame(2, U16(1) + U16(3) + U16(1) + command);
            }
            client.SendRaw(batch);
            for (int i = first; i < end; ++i) {
                testing_support::Frame frame;
                if (!client.ReadFrame(frame) ||
                    frame.payload.find(std::getenv("BENCH_NO_PRINT") ? "false" : "true") ==
                        std::string::npos) {
                    std::fprintf(stderr, "WRITE %d failed\n", i);
                    result = 1;
                    break;
                }
            }
        }
        const double written =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        Ask(client, 4, U16(3) + U16(1) + std::string(1, '\0'), &answer);
        const bool noPrint = std::getenv("BENCH_NO_PRINT") != nullptr;
        const bool arrived =
            noPrint || testing_support::Eventually(
                           [&] {
                               std::error_code error;
                               return std::filesystem::file_size(device, error) == expectedBytes;
                           },
                           std::chrono::seconds(120));
        const double wall =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const double clientCpu = ThreadCpu() - clientStart;
        const double agentCpu = ProcessCpu() - cpuStart - clientCpu;
        if (!arrived) {
            std::fprintf(stderr, "the job did not arrive complete\n");
            result = 1;
        }
        std::printf("lines: %d, wall: %.3f s, lines/s: %.0f\n", lines, wall, lines / wall);
        std::printf("last WRITE answered after %.3f s, bytes at the printer after %.3f s\n",
                    written, wall);
        std::printf("agent threads CPU: %.3f s (%.0f%% of wall), test client CPU: %.3f s\n",
                    agentCpu, 100.0 * agentCpu / wall, clientCpu);
        client.Close();
    }
    testing_support::RunShell(script + " stop " + scratch.Path());
    return result;
}
