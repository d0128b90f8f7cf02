#include "nix/nix-os.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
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

// Starts the program with its standard output (and error, as the launch
// says) on outputFd when that is not -1. Returns the process or -1.
pid_t Spawn(const Launch& launch, int outputFd) {
    if (launch.argv.empty()) {
        return -1;
    }
    std::vector<std::string> args = launch.argv;
    std::vector<char*> argv = Pointers(args);
    std::vector<std::string> env;
    std::vector<char*> envp;
    if (!launch.environment.empty()) {
        env = BuildEnvironment(launch.environment);
        envp = Pointers(env);
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (launch.nullInput) {
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    }
    if (outputFd >= 0) {
        posix_spawn_file_actions_adddup2(&actions, outputFd, STDOUT_FILENO);
        if (launch.output == Launch::Output::kCollect) {
            posix_spawn_file_actions_adddup2(&actions, outputFd, STDERR_FILENO);
        } else {
            posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        }
    }
    const char* program = launch.program.empty() ? argv[0] : launch.program.c_str();
    pid_t pid = -1;
    const int spawned = ::posix_spawnp(&pid, program, &actions, nullptr, argv.data(),
                                       envp.empty() ? environ : envp.data());
    posix_spawn_file_actions_destroy(&actions);
    return spawned == 0 ? pid : -1;
}

}  // namespace

int nixRun(const Launch& launch, std::string* output) {
    if (launch.output == Launch::Output::kInherit) {
        const pid_t pid = Spawn(launch, -1);
        return pid < 0 ? -1 : Wait(pid);
    }
    // The pipe is close-on-exec so that programs started by other threads
    // do not inherit it and keep it open.
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
        return -1;
    }
    const pid_t pid = Spawn(launch, pipeFds[1]);
    ::close(pipeFds[1]);
    if (pid < 0) {
        ::close(pipeFds[0]);
        return -1;
    }
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(pipeFds[0], buffer, sizeof buffer);
        if (n > 0) {
            if (output != nullptr) {
                output->append(buffer, static_cast<size_t>(n));
            }
        } else if (n == 0 || errno != EINTR) {
            break;
        }
    }
    ::close(pipeFds[0]);
    return Wait(pid);
}

bool nixStart(const Launch& launch) {
    if (launch.output != Launch::Output::kInherit) {
        return false;
    }
    const pid_t pid = Spawn(launch, -1);
    if (pid < 0) {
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

int nixRunShell(const std::string& commandLine, const std::vector<EnvOverride>& overrides) {
    Launch launch;
    launch.argv = {"sh", "-c", commandLine};
    launch.program = "/bin/sh";
    launch.environment = overrides;
    launch.nullInput = false;
    return nixRun(launch);
}

bool nixStartProgram(const std::vector<std::string>& argv) {
    Launch launch;
    launch.argv = argv;
    return nixStart(launch);
}

int nixRunProgram(const std::vector<std::string>& argv, std::string* output) {
    Launch launch;
    launch.argv = argv;
    launch.output = Launch::Output::kCollect;
    const int status = nixRun(launch, output);
    return status >= 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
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
