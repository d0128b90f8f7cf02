// Running a command line through the system shell, for tests that drive
// other programs (xclip, xdotool, certutil, an interop client).
#pragma once

#include <string>

namespace testing_support {

// Runs command with /bin/sh -c and returns everything it wrote to standard
// output (standard error goes where the test's goes unless the command
// redirects it). *exitCode, when given, becomes the exit status, or -1 when
// the shell could not run or did not exit normally.
std::string RunShell(const std::string& command, int* exitCode = nullptr);

}  // namespace testing_support
