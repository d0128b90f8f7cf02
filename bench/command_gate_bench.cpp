// What the capability check adds to every command: the capability a command
// needs and whether the session's origin holds it, while the pairing store
// has not changed (the usual case) and right after each change (the store is
// read again). Compare with the frame parsing of parsing_bench.
#include <benchmark/benchmark.h>
#include <wx/init.h>

#include <ctime>

#include "wtc/agent.h"
#include "wtc/command_capability.h"
#include "wtc/command_gate.h"
#include "wtc/memory_pairing_store.h"
#include "wtc/session_grants.h"

namespace {

const wxString kOrigin = "https://erp.example.com";

struct Paired {
    Paired() {
        const std::int64_t now = std::time(nullptr);
        // Several pairings and origins, the session's last.
        for (int i = 0; i < 8; ++i) {
            store.Put({wxString::Format("srv-%d", i),
                       {"https://a.example", "https://b.example", kOrigin},
                       {{},
                        {},
                        {{wtc::Capability::Printing, now, 0}, {wtc::Capability::Files, now, 0}}}});
        }
    }
    wtc::MemoryPairingStore store;
    wtc::AgentServices services{nullptr, &store};
    wtc::SessionGrants session{"srv-7", kOrigin, "ERP"};
};

void HeldWhileTheStoreIsUnchanged(benchmark::State& state) {
    Paired paired;
    const std::int64_t now = std::time(nullptr);
    for (auto _ : state) {
        const auto needed = wtc::CommandCapability(2, 6);
        benchmark::DoNotOptimize(
            wtc::wtcSessionHolds(paired.services, paired.session, *needed, now));
    }
}
BENCHMARK(HeldWhileTheStoreIsUnchanged);

void HeldRightAfterEachChange(benchmark::State& state) {
    Paired paired;
    const std::int64_t now = std::time(nullptr);
    for (auto _ : state) {
        paired.store.Revoke("srv-0", "https://a.example", wtc::Capability::Network);
        benchmark::DoNotOptimize(
            wtc::wtcSessionHolds(paired.services, paired.session, wtc::Capability::Files, now));
    }
}
BENCHMARK(HeldRightAfterEachChange);

}  // namespace

int main(int argc, char** argv) {
    wxInitializer initializer;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
