// A program a test starts beside itself (a helper server, a peer), with a
// pipe to its standard input and one from its standard output. It is ended
// and awaited when the object goes, so no test leaves a process behind.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

namespace testing_support {

class ChildProcess {
  public:
    ChildProcess() = default;
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Starts argv (argv[0] looked up in PATH) with this process's environment
    // plus the "NAME=value" entries of environment, which replace variables
    // of the same name. Its standard input stays open until Stop or the end
    // of the object: a helper that reads it ends when the test does, even
    // after a crash. False when it could not be started or one runs already.
    bool Start(const std::vector<std::string>& argv,
               const std::vector<std::string>& environment = {});

    // One line of its output without the line end, waiting at most limit in
    // all; false when none came complete in time or the output ended.
    bool ReadLine(std::string* line,
                  std::chrono::milliseconds limit = std::chrono::milliseconds(15000));

    // Sends the signal, closes the pipes and waits; returns the wait status
    // as waitpid reports it, or -1 when nothing runs.
    int Stop(int signal);

    bool Running() const { return pid_ > 0; }
    pid_t Pid() const { return pid_; }
    // The write end of its standard input.
    int Input() const { return input_; }

  private:
    void ClosePipes();

    pid_t pid_ = -1;
    int input_ = -1;
    int output_ = -1;
    std::string pending_;  // output read past the last line handed out
};

}  // namespace testing_support
