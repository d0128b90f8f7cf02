// The Windows program: start-up (settings, command line, the session's
// lock, certificates, the two servers), the tray icon, the main-thread side
// of the workers' user-interface calls, and the orderly shutdown.
#pragma once

// The sockets' header before windows.h, which the toolkit's headers bring.
#include <winsock2.h>

#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/frame.h>
#include <wx/timer.h>

#include <atomic>
#include <memory>
#include <thread>

#include "ui/async_call.h"
#include "ui/command_line.h"
#include "ui/settings.h"
#include "win/win-session_lock.h"
#include "wtc/agent.h"

namespace win {

class WinTaskBarIcon;

class WinApplication : public wxApp {
  public:
    bool OnInit() override;
    // The exit status of a maintenance option (0 on success), or the main loop.
    int OnRun() override;
    int OnExit() override;
    int FilterEvent(wxEvent& event) override;

    // Asks the main loop to end: the tray's "Esci", the agent's exit request,
    // the end of the Windows session. Any thread.
    void RequestExit();
    // Main thread, on every tick: withdrawn questions close, and once exit
    // was requested the open dialog closes and then the main loop ends.
    void CheckExit();

  private:
    // Runs the options; false when start-up ends here.
    bool RunOptions(const ui::CommandLine& line);
    // Builds the agent and starts its servers; true when both listen.
    bool StartServers();
    void InstallCertificate();
    void ReportFailure(const wxString& text);

    void OnEvtMessageBox(wxThreadEvent& event);
    void OnEvtClipboard(wxThreadEvent& event);
    void OnEvtFileDialog(wxThreadEvent& event);
    void OnEvtPrintImage(wxThreadEvent& event);
    // Shows a dialog modally while remembering it (and the call it answers),
    // so that exit, or the asker giving up, can close it.
    int ShowModal(wxDialog& dialog, long callId);

    // Kept apart from the application's own queue: while a call's dialog is
    // open, the application must still get its own events.
    wxEvtHandler deskEvents_;
    std::shared_ptr<ui::EventDesk> desk_;
    ui::Settings settings_;
    SessionLock sessionLock_;
    std::unique_ptr<wtc::Agent> agent_;
    wxFrame* mainFrame_ = nullptr;
    std::unique_ptr<WinTaskBarIcon> taskBarIcon_;
    wxDialog* activeDialog_ = nullptr;
    long activeCallId_ = 0;
    std::unique_ptr<wxTimer> exitTimer_;
    std::atomic<bool> exitRequested_{false};
    bool exiting_ = false;
    bool listening_ = false;
    std::thread registration_;  // registers the instance, off the main thread
    bool startUpEnded_ = false;
    bool optionFailed_ = false;
};

}  // namespace win

wxDECLARE_APP(win::WinApplication);
