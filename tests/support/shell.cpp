#include "support/shell.h"

#include <sys/wait.h>

#include <cstdio>

namespace testing_support {

std::string RunShell(const std::string& command, int* exitCode) {
    std::string output;
    if (exitCode != nullptr) {
        *exitCode = -1;
    }
    FILE* pipe = ::popen(command.c_str(), "re");
    if (pipe == nullptr) {
        return output;
    }
    char buffer[4096];
    size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
        output.append(buffer, n);
    }
    const int status = ::pclose(pipe);
    if (exitCode != nullptr && status != -1 && WIFEXITED(status)) {
        *exitCode = WEXITSTATUS(status);
    }
    return output;
}

}  // namespace testing_support
