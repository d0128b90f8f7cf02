#include "client/transfer_server.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

extern char** environ;

namespace client_tests {
namespace {

// Reads the first line the server prints, waiting at most limitMs in all.
std::string ReadLine(int fd, int limitMs) {
    std::string line;
    char c = 0;
    while (line.find('\n') == std::string::npos) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, limitMs) <= 0 || read(fd, &c, 1) != 1) {
            return "";
        }
        line += c;
    }
    return line;
}

}  // namespace

TransferServer::TransferServer(const std::string& tlsPem) : tls_(!tlsPem.empty()) {
    // The server's output brings its port; its input stays open as long as
    // this process lives (the server ends when it closes, even after a crash).
    int pipeFds[2], inputFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0) {
        return;
    }
    if (pipe2(inputFds, O_CLOEXEC) != 0) {
        close(pipeFds[0]);
        close(pipeFds[1]);
        return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, inputFds[0], STDIN_FILENO);
    std::string script = QUORIX_SOURCE_DIR "/tests/client/transfer_server.py";
    std::vector<char*> argv = {const_cast<char*>("python3"), script.data()};
    std::string tlsFlag = "--tls", pem = tlsPem;
    if (tls_) {
        argv.push_back(tlsFlag.data());
        argv.push_back(pem.data());
    }
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int spawned = posix_spawnp(&pid, "python3", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeFds[1]);
    close(inputFds[0]);
    output_ = pipeFds[0];
    input_ = inputFds[1];
    if (spawned != 0) {
        return;
    }
    pid_ = pid;
    const std::string line = ReadLine(output_, 15000);
    const long port = std::strtol(line.c_str(), nullptr, 10);
    if (port > 0 && port < 65536) {
        port_ = static_cast<unsigned short>(port);
    }
}

TransferServer::~TransferServer() {
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
    for (int fd : {output_, input_}) {
        if (fd >= 0) {
            close(fd);
        }
    }
}

std::string TransferServer::Url(const std::string& path) const {
    return std::string(tls_ ? "https" : "http") + "://127.0.0.1:" + std::to_string(port_) + path;
}

}  // namespace client_tests
