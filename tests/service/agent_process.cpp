#include "agent_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <stdexcept>

extern char** environ;

namespace {

// A pipe whose ends sit on high descriptors, so that moving an end onto the
// child's fixed descriptor is always a real dup2 (which clears close-on-exec).
void HighPipe(int ends[2]) {
    int raw[2];
    if (::pipe2(raw, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe");
    }
    for (int i = 0; i < 2; ++i) {
        ends[i] = ::fcntl(raw[i], F_DUPFD_CLOEXEC, 200);
        ::close(raw[i]);
    }
}

}  // namespace

AgentProcess::AgentProcess(const Environment& environment) {
    int status[2];
    int command[2];
    HighPipe(status);
    HighPipe(command);

    std::vector<std::string> texts;
    for (char** at = environ; *at != nullptr; ++at) {
        texts.emplace_back(*at);
    }
    for (const auto& [name, value] : environment) {
        texts.push_back(name + "=" + value);
    }
    std::vector<char*> env;
    for (auto& text : texts) {
        env.push_back(text.data());
    }
    env.push_back(nullptr);

    char self[PATH_MAX] = {};
    if (::readlink("/proc/self/exe", self, sizeof self - 1) <= 0) {
        throw std::runtime_error("readlink /proc/self/exe");
    }
    std::string filter = "--gtest_filter=AgentChild.Run";
    std::string brief = "--gtest_brief=1";
    char* argv[] = {self, filter.data(), brief.data(), nullptr};

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, status[1], kChildStatusFd);
    posix_spawn_file_actions_adddup2(&actions, command[0], kChildCommandFd);
    const int rc = ::posix_spawn(&pid_, self, &actions, nullptr, argv, env.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(status[1]);
    ::close(command[0]);
    status_ = status[0];
    command_ = command[1];
    if (rc != 0) {
        throw std::runtime_error("posix_spawn");
    }
}

AgentProcess::~AgentProcess() {
    if (!waited_) {
        Kill();
        Wait();
    }
    ::close(status_);
    if (command_ >= 0) {
        ::close(command_);
    }
}

std::string AgentProcess::ReadLine(std::chrono::seconds deadline) {
    const auto until = std::chrono::steady_clock::now() + deadline;
    for (;;) {
        const size_t end = buffer_.find('\n');
        if (end != std::string::npos) {
            std::string line = buffer_.substr(0, end);
            buffer_.erase(0, end + 1);
            return line;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            until - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            return "<timeout>";
        }
        pollfd fd{status_, POLLIN, 0};
        if (::poll(&fd, 1, static_cast<int>(left.count())) <= 0) {
            continue;
        }
        char chunk[256];
        const ssize_t got = ::read(status_, chunk, sizeof chunk);
        if (got == 0) {
            return "<eof>";
        }
        if (got > 0) {
            buffer_.append(chunk, static_cast<size_t>(got));
        }
    }
}

void AgentProcess::Send(const std::string& line) {
    const std::string text = line + "\n";
    if (::write(command_, text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
        throw std::runtime_error("cannot write to the child");
    }
}

void AgentProcess::Kill() {
    if (!waited_) {
        ::kill(pid_, SIGKILL);
    }
}

int AgentProcess::Wait() {
    if (!waited_) {
        ::close(command_);
        command_ = -1;
        while (::waitpid(pid_, &waitStatus_, 0) < 0 && errno == EINTR) {
        }
        waited_ = true;
    }
    return waitStatus_;
}

void ChildReport(const std::string& line) {
    const std::string text = line + "\n";
    if (::write(kChildStatusFd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
        ::_exit(3);
    }
}

std::string ChildCommand() {
    std::string line;
    char c;
    while (::read(kChildCommandFd, &c, 1) == 1 && c != '\n') {
        line.push_back(c);
    }
    return line;
}
