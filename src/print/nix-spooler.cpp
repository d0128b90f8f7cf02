// The spooler seam over CUPS.
#include <cups/cups.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "logging/relay.h"
#include "print/printer_info.h"
#include "print/spooler.h"

namespace print {

namespace {

const char* OrNothing(const char* text) {
    return text != nullptr ? text : "";
}

// The options as CUPS takes them, freed with the object.
class CupsOptions {
  public:
    explicit CupsOptions(const SpoolOptions& options) {
        for (const auto& [name, value] : options) {
            count_ = cupsAddOption(name.c_str(), value.c_str(), count_, &options_);
        }
    }
    ~CupsOptions() { cupsFreeOptions(count_, options_); }
    CupsOptions(const CupsOptions&) = delete;
    CupsOptions& operator=(const CupsOptions&) = delete;
    int Count() const { return count_; }
    cups_option_t* Get() const { return options_; }

  private:
    int count_ = 0;
    cups_option_t* options_ = nullptr;
};

}  // namespace

std::optional<Destination> FindDestination(const char* name, int* error) {
    cups_dest_t* dests = nullptr;
    errno = 0;
    const int count = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
    const cups_dest_t* dest = cupsGetDest(name, nullptr, count, dests);
    if (dest == nullptr) {
        *error = errno;
        cupsFreeDests(count, dests);
        return std::nullopt;
    }
    Destination found;
    found.name = dest->name;
    found.port = OrNothing(cupsGetOption("device-uri", dest->num_options, dest->options));
    found.bindable =
        IsBindableState(cupsGetOption("printer-state", dest->num_options, dest->options));
    for (int i = 0; i < dest->num_options; ++i) {
        QX_LOG_DEBUG("Opzione '%s': '%s'", dest->options[i].name, dest->options[i].value);
    }
    cupsFreeDests(count, dests);
    return found;
}

std::string CreateSpoolFile(const std::string& destination) {
    std::string path = "/tmp/" + destination + "-XXXXXX";
    const int fd = ::mkstemp(path.data());
    if (fd < 0) {
        return std::string();
    }
    ::close(fd);
    return path;
}

int OpenSpoolFile(const std::string& path) {
    return ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
}

int SubmitSpoolFile(const std::string& destination, const std::string& path, const char* title,
                    const SpoolOptions& options, std::string* error) {
    const CupsOptions cups(options);
    const int number =
        cupsPrintFile(destination.c_str(), path.c_str(), title, cups.Count(), cups.Get());
    if (number <= 0) {
        *error = OrNothing(cupsLastErrorString());
        return 0;
    }
    return number;
}

std::optional<SpooledJob> FindSpooledJob(const std::string& destination, unsigned id) {
    cups_job_t* jobs = nullptr;
    const int count =
        cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, destination.c_str(), 1, CUPS_WHICHJOBS_ALL);
    std::optional<SpooledJob> found;
    unsigned position = 0;
    for (int i = 0; i < count && !found; ++i) {
        const cups_job_t& job = jobs[i];
        if (job.id == static_cast<int>(id)) {
            found.emplace();
            switch (job.state) {
                case IPP_JSTATE_STOPPED:
                    found->status = 0x400;
                    break;
                case IPP_JSTATE_CANCELED:
                    found->status = 0x100;
                    position = 0;
                    break;
                case IPP_JSTATE_ABORTED:
                    found->status = 2;
                    position = 0;
                    break;
                case IPP_JSTATE_COMPLETED:
                    found->status = 0x80;
                    position = 0;
                    break;
                default:
                    found->status = 0x10;
                    break;
            }
        } else if (job.state == IPP_JSTATE_PENDING || job.state == IPP_JSTATE_HELD ||
                   job.state == IPP_JSTATE_PROCESSING || job.state == IPP_JSTATE_STOPPED) {
            ++position;
        }
    }
    cupsFreeJobs(count, jobs);
    if (found) {
        found->position = position;
    }
    return found;
}

}  // namespace print
