// Drives a whole connection from memory: HTTP heads, the upgrade, frames, in
// chunks the input chooses. Input: byte 0 = n (low three bits) and a failure
// choice (the other bits), then n chunk sizes, then the stream. Checks,
// besides memory safety: the callbacks are coherent (one end, a close exactly
// when the WebSocket was ready); the run is the same whatever the chunking;
// with one read or write failing, what happened is a prefix of the clean run.
#include "fuzz_check.h"

#include <cstdint>
#include <string>
#include <vector>

#include "support/connection_script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using testing_support::ConnectionRun;
    if (size == 0 || size > 16 * 1024) {
        return 0;
    }
    const size_t sizes = data[0] & 7u;
    const unsigned failChoice = data[0] >> 3;
    if (size < 1 + sizes) {
        return 0;
    }
    const std::string stream(reinterpret_cast<const char*>(data) + 1 + sizes, size - 1 - sizes);

    std::vector<std::string> chunks;
    for (size_t at = 0, i = 0; at < stream.size(); ++i) {
        const size_t length = sizes == 0 ? stream.size() : 1u + data[1 + i % sizes];
        chunks.push_back(stream.substr(at, length));
        at += length;
    }

    const ConnectionRun whole = testing_support::RunConnection({stream}, 0, 4096);
    Check(testing_support::IncoherenceOf(whole).empty());
    const ConnectionRun chunked = testing_support::RunConnection(chunks, 0, 4096);
    Check(chunked.events == whole.events && chunked.output == whole.output);

    if (failChoice != 0 && chunked.operations > 0) {
        const size_t failAt = 1 + failChoice % chunked.operations;
        const ConnectionRun failed = testing_support::RunConnection(chunks, failAt, 4096);
        Check(testing_support::IncoherenceOf(failed).empty());
        std::vector<std::string> before(failed.events.begin(), failed.events.end() - 1);
        if (!before.empty() && before.back() == "close") {
            before.pop_back();
        }
        Check(testing_support::IsPrefix(before, whole.events));
        Check(testing_support::IsPrefix(failed.output, whole.output));
    }
    return 0;
}
