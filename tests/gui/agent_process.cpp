#include "gui/agent_process.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <thread>

#include "support/files.h"
#include "support/shell.h"
#include "support/test_client.h"
#include "support/wait.h"

extern char** environ;

namespace gui_tests {

namespace {

unsigned short FreePort() {
    int holder = -1;
    const unsigned short port = testing_support::HoldFreePort(holder);
    ::close(holder);
    return port;
}

}  // namespace

bool HaveDisplay() {
    const char* display = std::getenv("DISPLAY");
    return display != nullptr && *display != '\0';
}

std::set<std::string> QuorixWindows() {
    std::set<std::string> windows;
    std::istringstream lines(
        testing_support::RunShell("xdotool search --name '^Quorix$' 2>/dev/null"));
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty()) {
            windows.insert(line);
        }
    }
    return windows;
}

bool WaitForNewQuorixWindow(const std::set<std::string>& before, std::string* window) {
    return testing_support::Eventually([&] {
        for (const std::string& each : QuorixWindows()) {
            if (before.count(each) == 0) {
                *window = each;
                return true;
            }
        }
        return false;
    });
}

AgentProcess::AgentProcess() {
    // Two free ports far apart, so that the upward scans cannot collide.
    plainPort = FreePort();
    tlsPort = FreePort();
    home.Write(".Quorix", "H8xHpsPf=" + std::to_string(plainPort) +
                              "\nDkWAqysE=" + std::to_string(tlsPort) + "\n");
}

AgentProcess::~AgentProcess() {
    if (pid > 0) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
}

pid_t AgentProcess::Spawn(const std::vector<std::string>& arguments,
                          const std::vector<std::string>& environment) {
    std::vector<std::string> args = {QUORIX_AGENT_PATH};
    args.insert(args.end(), arguments.begin(), arguments.end());
    std::vector<std::string> env = {"HOME=" + home.Path(),
                                    "QUORIX_INSTANCE_DIR=" + instances.Path(),
                                    "TMPDIR=" + temp.Path(), "XDG_DATA_HOME=", "NO_AT_BRIDGE=1"};
    // The test's own entries replace inherited ones of the same name.
    std::vector<std::string> replaced = {"HOME", "TMPDIR", "XDG_DATA_HOME", "QUORIX_INSTANCE_DIR"};
    for (const std::string& entry : environment) {
        replaced.push_back(entry.substr(0, entry.find('=')));
    }
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        const std::string name = entry.substr(0, entry.find('='));
        if (std::find(replaced.begin(), replaced.end(), name) == replaced.end()) {
            env.push_back(entry);
        }
    }
    env.insert(env.end(), environment.begin(), environment.end());
    std::vector<char*> argv, envp;
    for (std::string& a : args) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    for (std::string& e : env) {
        envp.push_back(e.data());
    }
    envp.push_back(nullptr);
    pid_t child = -1;
    if (posix_spawn(&child, argv[0], nullptr, nullptr, argv.data(), envp.data()) != 0) {
        return -1;
    }
    return child;
}

bool AgentProcess::Start(const std::vector<std::string>& environment) {
    pid = Spawn({}, environment);
    if (pid <= 0) {
        return false;
    }
    // Registered means listening: the record carries the bound ports.
    const bool ready = testing_support::Eventually([&] {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) {
            pid = -1;
            return true;  // ended early; reported below
        }
        return InstanceRecords().size() == 24;
    });
    if (!ready || pid <= 0) {
        return false;
    }
    const std::string record = InstanceRecords();
    memcpy(&boundPlain, record.data() + 8, 2);
    memcpy(&boundTls, record.data() + 10, 2);
    return true;
}

int AgentProcess::WaitForExit(pid_t child) {
    int status = 0;
    const bool ended =
        testing_support::Eventually([&] { return waitpid(child, &status, WNOHANG) == child; });
    if (!ended) {
        return -1;
    }
    if (child == pid) {
        pid = -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

int AgentProcess::Run(const std::vector<std::string>& arguments,
                      const std::vector<std::string>& environment) {
    const pid_t child = Spawn(arguments, environment);
    return child > 0 ? WaitForExit(child) : -1;
}

std::string AgentProcess::InstanceRecords() const {
    return testing_support::ReadWholeFile(instances.File("nstncs"));
}

std::string AgentProcess::SettingsFile() const {
    return testing_support::ReadWholeFile(home.File(".Quorix"));
}

bool AgentProcess::TempFolderEmpty() const {
    return std::filesystem::is_empty(temp.Path());
}

}  // namespace gui_tests
