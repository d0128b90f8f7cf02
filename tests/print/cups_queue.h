// Test queues on the private print scheduler: each prints to a file of its
// own that the test reads back, with one of the test PPDs. The scheduler is
// the one CUPS_SERVER names (ctest's fixture starts it); a test binary run
// on its own starts one for itself.
#pragma once

#include <map>
#include <string>

#include "support/temp_dir.h"

namespace print_tests {

// The folder of the private scheduler (holds default.out, the device of the
// default destination "quorix-default").
std::string SchedulerFolder();
std::string TestPpd(const std::string& name);

class CupsQueue {
  public:
    // A new queue named prefix plus a number unique to this process.
    explicit CupsQueue(const std::string& ppd = "office.ppd", const std::string& prefix = "qrx");
    ~CupsQueue();
    CupsQueue(const CupsQueue&) = delete;
    CupsQueue& operator=(const CupsQueue&) = delete;

    const std::string& Name() const { return name_; }
    const std::string& Device() const { return device_; }
    // Waits until the queue has no unfinished job, then returns what the
    // printer received (the device file of the last job).
    std::string Received() const;

  private:
    testing_support::TempDir dir_;
    std::string name_;
    std::string device_;
};

// Waits until the named destination has no unfinished job.
bool WaitForQueueIdle(const std::string& queue);
// The device file's contents once the queue is idle.
std::string ReadAfterJobs(const std::string& queue, const std::string& device);
// Attributes (name -> value as text) of the newest job of the destination.
std::map<std::string, std::string> LastJobAttributes(const std::string& queue);
// Spool files the agent left for a destination in /tmp.
int SpoolFilesOf(const std::string& queue);
// Runs an administration command of the print system (lpadmin, cupsdisable...)
// quietly; its exit status.
int Admin(const std::string& commandLine);

}  // namespace print_tests
