// Collects what the toolkit's log receives while it lives (and restores the
// previous log target after). Messages logged on other threads reach it only
// when the main thread flushes the log, which Contains and Messages do.
#pragma once

#include <wx/log.h>

#include <mutex>
#include <string>
#include <vector>

namespace testing_support {

class LogCapture : public wxLog {
  public:
    LogCapture();
    ~LogCapture() override;
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // Flushes the log (call on the main thread), then: any message containing text?
    bool Contains(const std::string& text);
    std::vector<std::string> Messages();

  protected:
    void DoLogTextAtLevel(wxLogLevel level, const wxString& text) override;

  private:
    wxLog* previous_;
    std::mutex mutex_;
    std::vector<std::string> messages_;
};

}  // namespace testing_support
