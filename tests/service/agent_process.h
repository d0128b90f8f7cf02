// Runs this test binary again as a separate agent process (the test
// AgentChild.Run), talking to it over two pipes: the child reports one line
// per step, the parent may send it one-line commands.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <utility>
#include <vector>

// Descriptors the child finds its pipes on.
inline constexpr int kChildStatusFd = 100;
inline constexpr int kChildCommandFd = 101;

class AgentProcess {
  public:
    using Environment = std::vector<std::pair<std::string, std::string>>;

    // Starts the child with the given extra environment variables.
    explicit AgentProcess(const Environment& environment);
    ~AgentProcess();  // kills a child still running
    AgentProcess(const AgentProcess&) = delete;
    AgentProcess& operator=(const AgentProcess&) = delete;

    pid_t Pid() const { return pid_; }
    // Next line the child reports, without its line feed; "<eof>" when the
    // child closed its end, "<timeout>" after the deadline.
    std::string ReadLine(std::chrono::seconds deadline = std::chrono::seconds(60));
    void Send(const std::string& line);
    void Kill();
    // Waits for the child to end; returns its wait status.
    int Wait();

  private:
    pid_t pid_ = -1;
    int status_ = -1;   // read end of the child's reports
    int command_ = -1;  // write end of the commands
    std::string buffer_;
    bool waited_ = false;
    int waitStatus_ = 0;
};

// Child side: writes a report line / reads a command line ("" at end of input).
void ChildReport(const std::string& line);
std::string ChildCommand();
