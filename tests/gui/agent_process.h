// The real desktop program in a child process with a private HOME, instance
// folder and temporary folder, on ports the test chose free.
#pragma once

#include <sys/types.h>

#include <set>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace gui_tests {

class AgentProcess {
  public:
    AgentProcess();
    ~AgentProcess();

    // Runs the program with these arguments and this environment (on top of
    // the private folders); returns its pid.
    pid_t Spawn(const std::vector<std::string>& arguments,
                const std::vector<std::string>& environment = {});
    // Starts the agent (with this environment on top of the private folders)
    // and waits until its instance record is there.
    bool Start(const std::vector<std::string>& environment = {});
    // Waits for the started agent to end; its exit status, or -1 on time-out.
    int WaitForExit(pid_t pid);
    // Runs the program to its end (a maintenance option); its exit status.
    int Run(const std::vector<std::string>& arguments,
            const std::vector<std::string>& environment = {});

    // The instance file's bytes.
    std::string InstanceRecords() const;
    std::string SettingsFile() const;
    bool TempFolderEmpty() const;

    testing_support::TempDir home, instances, temp;
    unsigned short plainPort = 0, tlsPort = 0;    // configured (first ports tried)
    unsigned short boundPlain = 0, boundTls = 0;  // read from the instance record
    pid_t pid = -1;
};

// Whether an X display is there for the program.
bool HaveDisplay();
// The X windows titled "Quorix" (the program's message boxes among them).
std::set<std::string> QuorixWindows();
// Waits for a "Quorix" window that is not among before (a message box that
// opened); false when none came.
bool WaitForNewQuorixWindow(const std::set<std::string>& before, std::string* window);

}  // namespace gui_tests
