// What printing asks of the platform's print system: a destination to bind
// to, a spool file to collect a job in, the submission of that file and the
// state of a submitted job. nix-spooler.cpp speaks to CUPS;
// win-spooler.cpp to the Windows spooler (raw data only).
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace print {

// The options chosen for the next submission ("copies", "media"...), in the
// print system's own names; a name appears once.
using SpoolOptions = std::vector<std::pair<std::string, std::string>>;

// A destination of the print system.
struct Destination {
    std::string name;
    std::string port;       // where its jobs go (a device URI or a port name)
    bool bindable = false;  // idle or processing: it takes jobs
};

// The named destination (null: the default one); nothing when there is none,
// the system's error number then in *error.
std::optional<Destination> FindDestination(const char* name, int* error);

// A new empty spool file for a job of destination: its path, empty when it
// cannot be made.
std::string CreateSpoolFile(const std::string& destination);
// The spool file opened for appending (a descriptor), -1 on failure.
int OpenSpoolFile(const std::string& path);

// Hands the spool file to the destination as one job. The print system's job
// number, or 0 with the reason in *error.
int SubmitSpoolFile(const std::string& destination, const std::string& path, const char* title,
                    const SpoolOptions& options, std::string* error);

// What the print system says of a submitted job: its status (the spooler's
// codes) and how many jobs are queued before it.
struct SpooledJob {
    int status = 0;
    unsigned position = 0;
    // Pages of the job and pages printed so far, where the print system
    // counts them (0 otherwise).
    unsigned totalPages = 0;
    unsigned pagesPrinted = 0;
};
// Nothing when the destination has no job with that number.
std::optional<SpooledJob> FindSpooledJob(const std::string& destination, unsigned id);

}  // namespace print
