// Serves a byte stream through a whole http::Connection in memory (on the
// calling thread) and records what the application saw and what was sent:
// shared by the connection tests and the connection fuzzer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace testing_support {

struct ConnectionRun {
    // "request <method> <uri>", "connect", "ready", "message <opcode> <data>",
    // "close", "end", in the order the callbacks ran.
    std::vector<std::string> events;
    std::string output;     // every byte the connection wrote
    size_t operations = 0;  // reads and writes tried
};

// Serves chunks (then the end of the stream) with callbacks that answer every
// request with "<method> <uri>" (400 when unparsable), accept every upgrade
// and echo every message. failAt > 0 makes that read or write fail.
ConnectionRun RunConnection(const std::vector<std::string>& chunks, size_t failAt = 0,
                            uint64_t messageLimit = 1 << 20);

// Empty when the events of one run are coherent: "end" exactly once and last,
// "close" exactly when "ready" ran (just before "end"), "ready" after
// "connect", messages only after "ready". Otherwise what is wrong.
std::string IncoherenceOf(const ConnectionRun& run);

// True when part equals the first part.size() elements or bytes of whole.
bool IsPrefix(const std::vector<std::string>& part, const std::vector<std::string>& whole);
bool IsPrefix(const std::string& part, const std::string& whole);

}  // namespace testing_support
