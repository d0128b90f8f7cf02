#include "nix/nix-os.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>
#include <thread>

extern char** environ;

namespace nix {
namespace {

// The agent's environment with the overrides put in place of their names.
std::vector<std::string> BuildEnvironment(const std::vector<EnvOverride>& overrides) {
    std::vector<std::string> env;
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
        const std::string text(*entry);
        bool replaced = false;
        for (const EnvOverride& o : overrides) {
            if (text.size() > o.name.size() && text.compare(0, o.name.size(), o.name) == 0 &&
                text[o.name.size()] == '=') {
                replaced = true;
                break;
            }
        }
        if (!replaced) {
            env.push_back(text);
        }
    }
    for (const EnvOverride& o : overrides) {
        env.push_back(o.name + "=" + o.value);
    }
    return env;
}

std::vector<char*> Pointers(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    pointers.reserve(texts.size() + 1);
    for (std::string& text : texts) {
        pointers.push_back(text.data());
    }
    pointers.push_back(nullptr);
    return pointers;
}

int Wait(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            return -1;
        }
    }
    return status;
}

}  // namespace

int nixRunShell(const std::string& commandLine, const std::vector<EnvOverride>& overrides) {
    std::vector<std::string> args = {"sh", "-c", commandLine};
    std::vector<std::string> env = BuildEnvironment(overrides);
    std::vector<char*> argv = Pointers(args);
    std::vector<char*> envp = Pointers(env);
    pid_t pid = -1;
    if (::posix_spawn(&pid, "/bin/sh", nullptr, nullptr, argv.data(), envp.data()) != 0) {
        return -1;
    }
    return Wait(pid);
}

bool nixStartProgram(const std::vector<std::string>& argv) {
    if (argv.empty()) {
        return false;
    }
    std::vector<std::string> args = argv;
    std::vector<char*> pointers = Pointers(args);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    pid_t pid = -1;
    const int spawned =
        ::posix_spawnp(&pid, pointers[0], &actions, nullptr, pointers.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        return false;
    }
    // The program may run for as long as the user keeps it open; a detached
    // waiter collects it so that it leaves no zombie behind.
    try {
        std::thread([pid] { Wait(pid); }).detach();
    } catch (const std::system_error&) {
        // Not reaped before the agent ends; the program itself runs on.
    }
    return true;
}

std::string nixShellQuote(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) {
        if (c == '\'') {
            quoted += "'\\''";
        } else {
            quoted += c;
        }
    }
    quoted += "'";
    return quoted;
}

}  // namespace nix
