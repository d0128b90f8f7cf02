// Starting a helper program without a shell: the arguments go to the program
// exactly as given, so no text inside them is ever read as shell syntax.
#pragma once

#include <string>
#include <vector>

namespace util {

// Runs argv[0] (looked up in PATH) with the arguments argv, stdin from
// /dev/null, and waits for it. Its standard output and error are collected
// into *output when output is not null. Returns the exit status, or -1 when
// the program could not be started or did not exit normally.
int RunProgram(const std::vector<std::string>& argv, std::string* output = nullptr);

}  // namespace util
