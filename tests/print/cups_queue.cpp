#include "print/cups_queue.h"

#include <cups/cups.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/shell.h"
#include "support/wait.h"

namespace print_tests {

namespace {

std::string Script() {
    return std::string(QUORIX_SOURCE_DIR) + "/scripts/cups-test-server.sh";
}

// Starts a scheduler of its own when the run did not get one (a test binary
// run by hand); ctest's fixture gives CUPS_SERVER.
class SchedulerEnvironment : public ::testing::Environment {
  public:
    void SetUp() override {
        if (std::getenv("CUPS_SERVER") != nullptr) {
            return;
        }
        folder_ = std::make_unique<testing_support::TempDir>();
        int status = -1;
        testing_support::RunShell(Script() + " start " + folder_->Path() + " >/dev/null", &status);
        ASSERT_EQ(status, 0) << "the private print scheduler did not start";
        setenv("CUPS_SERVER", (folder_->Path() + "/cups.sock").c_str(), 1);
        started_ = true;
    }
    void TearDown() override {
        if (started_) {
            testing_support::RunShell(Script() + " stop " + folder_->Path());
        }
    }

  private:
    std::unique_ptr<testing_support::TempDir> folder_;
    bool started_ = false;
};

[[maybe_unused]] ::testing::Environment* const kScheduler =
    ::testing::AddGlobalTestEnvironment(new SchedulerEnvironment);

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

}  // namespace

std::string SchedulerFolder() {
    const char* server = std::getenv("CUPS_SERVER");
    return server != nullptr ? std::filesystem::path(server).parent_path().string() : "";
}

std::string TestPpd(const std::string& name) {
    return std::string(QUORIX_SOURCE_DIR) + "/tests/print/ppd/" + name;
}

int Admin(const std::string& commandLine) {
    int status = -1;
    testing_support::RunShell(commandLine + " >/dev/null 2>&1", &status);
    return status;
}

CupsQueue::CupsQueue(const std::string& ppd, const std::string& prefix) {
    static std::atomic<int> next{0};
    name_ = prefix + std::to_string(::getpid()) + "-" + std::to_string(++next);
    device_ = dir_.File("device.out");
    EXPECT_EQ(Admin("lpadmin -p " + name_ + " -E -v file://" + device_ + " -P " + TestPpd(ppd)), 0);
}

CupsQueue::~CupsQueue() {
    Admin("lpadmin -x " + name_);
}

std::string CupsQueue::Received() const {
    return ReadAfterJobs(name_, device_);
}

bool WaitForQueueIdle(const std::string& queue) {
    return testing_support::Eventually([&] {
        cups_job_t* jobs = nullptr;
        const int count =
            cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, queue.c_str(), 0, CUPS_WHICHJOBS_ACTIVE);
        cupsFreeJobs(count, jobs);
        return count == 0;
    });
}

std::string ReadAfterJobs(const std::string& queue, const std::string& device) {
    EXPECT_TRUE(WaitForQueueIdle(queue)) << queue << " still has jobs";
    return ReadFile(device);
}

std::map<std::string, std::string> LastJobAttributes(const std::string& queue) {
    std::map<std::string, std::string> values;
    cups_job_t* jobs = nullptr;
    const int count = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, queue.c_str(), 0, CUPS_WHICHJOBS_ALL);
    int newest = 0;
    for (int i = 0; i < count; ++i) {
        newest = std::max(newest, jobs[i].id);
    }
    cupsFreeJobs(count, jobs);
    if (newest == 0) {
        return values;
    }
    ipp_t* request = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
    const std::string uri = "ipp://localhost/jobs/" + std::to_string(newest);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, uri.c_str());
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
                 cupsUser());
    ipp_t* response = cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/");
    for (ipp_attribute_t* attr = ippFirstAttribute(response); attr != nullptr;
         attr = ippNextAttribute(response)) {
        if (ippGetName(attr) != nullptr) {
            char text[1024];
            ippAttributeString(attr, text, sizeof text);
            values[ippGetName(attr)] = text;
        }
    }
    ippDelete(response);
    return values;
}

int SpoolFilesOf(const std::string& queue) {
    int count = 0;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/tmp", error)) {
        if (entry.path().filename().string().rfind(queue + "-", 0) == 0) {
            ++count;
        }
    }
    return count;
}

}  // namespace print_tests
