// The Windows program: start-up (settings, command line, the session's
// lock, certificates, the two servers), the tray icon, the main-thread side
// of the workers' user-interface calls, and the orderly shutdown.
#pragma once

// The sockets' header before windows.h, which the toolkit's headers bring.
#include <winsock2.h>

#include <memory>
#include <thread>

#include "ui/app/desk_application.h"
#include "ui/command_line.h"
#include "ui/settings.h"
#include "win/win-session_lock.h"
#include "wtc/agent.h"

namespace win {

class WinTaskBarIcon;

class WinApplication : public ui::DeskApplication {
  public:
    bool OnInit() override;
    // The exit status of a maintenance option (0 on success), or the main loop.
    int OnRun() override;
    int OnExit() override;
    int FilterEvent(wxEvent& event) override;

  private:
    // Runs the options; false when start-up ends here.
    bool RunOptions(const ui::CommandLine& line);
    // Builds the agent and starts its servers; true when both listen.
    bool StartServers();
    // The CA into the user's ROOT store, then into Firefox's profiles.
    void InstallCertificate();
    void InstallFirefoxCertificate();
    void ReportFailure(const wxString& text);

    void OnEvtPrintImage(wxThreadEvent& event) override;
    void OnEvtPrintDialog(wxThreadEvent& event) override;

    ui::Settings settings_;
    SessionLock sessionLock_;
    std::unique_ptr<wtc::Agent> agent_;
    std::unique_ptr<WinTaskBarIcon> taskBarIcon_;
    bool listening_ = false;
    std::thread registration_;  // registers the instance, off the main thread
    bool startUpEnded_ = false;
    bool optionFailed_ = false;
};

}  // namespace win

wxDECLARE_APP(win::WinApplication);
