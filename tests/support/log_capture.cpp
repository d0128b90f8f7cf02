#include "support/log_capture.h"

#include "logging/relay.h"

namespace testing_support {

LogCapture::LogCapture() : previous_(wxLog::SetActiveTarget(this)) {}

LogCapture::~LogCapture() {
    logging::FlushQueued();
    wxLog::FlushActive();
    wxLog::SetActiveTarget(previous_);
}

void LogCapture::DoLogTextAtLevel(wxLogLevel, const wxString& text) {
    std::lock_guard<std::mutex> guard(mutex_);
    messages_.push_back(text.utf8_string());
}

std::vector<std::string> LogCapture::Messages() {
    logging::FlushQueued();
    wxLog::FlushActive();
    std::lock_guard<std::mutex> guard(mutex_);
    return messages_;
}

bool LogCapture::Contains(const std::string& text) {
    for (const std::string& message : Messages()) {
        if (message.find(text) != std::string::npos) {
            return true;
        }
    }
    return false;
}

}  // namespace testing_support
