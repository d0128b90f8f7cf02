// The desktop program: start-up, command line, the main-thread side of the
// cross-thread UI calls, and the orderly shutdown.
#pragma once

#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/frame.h>
#include <wx/timer.h>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

#include "trust/temporary_file.h"
#include "ui/async_call.h"
#include "ui/settings.h"
#include "ui/shell/tray_actions.h"
#include "wtc/agent.h"

namespace ui {

class TaskBarIcon;

class Application : public wxApp {
  public:
    bool Initialize(int& argc, wxChar** argv) override;
    bool OnInit() override;
    // The exit status of a maintenance option (0 on success), or the main loop.
    int OnRun() override;
    int OnExit() override;

    // Loads the settings into the process-wide values; writes them back.
    void ReadConfig();
    void WriteConfig();
    // Writes (removes) the session's autostart entry that runs this program;
    // true when the entry is (is no longer) there.
    bool SetAutoStart(bool enable);
    // Asks the main loop to end (the agent's exit command); any thread, and
    // signal handlers (it only sets a flag).
    void RequestExit();
    void CheckExitFromTimer() { CheckExit(); }

  private:
    // Libraries, the locale and the settings: what the servers need.
    void PrepareAgent();
    // Builds the agent and starts its servers; true when both listen.
    bool StartServers();
    // Runs the command-line options; false when start-up must end here.
    bool ProcessCommandLine(unsigned short tlsPort);
    void PrepareWorkFolder();
    void InstallCertificate();
    void InstallFirefoxCertificate();
    // A maintenance option failed: the text goes to standard error and the
    // exit status becomes non-zero.
    void ReportFailure(const wxString& text);

    void OnEvtMessageBox(wxThreadEvent& event);
    void OnEvtClipboard(wxThreadEvent& event);
    void OnEvtFileDialog(wxThreadEvent& event);
    void OnEvtPrintImage(wxThreadEvent& event);
    void OnQueryEndSession(wxCloseEvent& event);

    // Main thread, on every tick of exitTimer_: once exit was requested, closes
    // an open dialog first (its nested loop must unwind), then ends the main
    // loop. A timer fires in nested loops too, unlike queued events of a
    // handler that is busy showing the dialog.
    void CheckExit();
    // Shows a dialog modally while remembering it (and the cross-thread call
    // it answers), so that exit, or the asker giving up, can close it.
    int ShowModal(wxDialog& dialog, long callId);

    // The tray menu's and main frame's operations.
    TrayActions MakeTrayActions();
    // A message box of the tray menu (caption "Quorix"), shown modally.
    int Ask(const wxString& text, long style);
    void ShowAbout();

    // Receives the cross-thread calls. Kept apart from the application's own
    // queue: while a call's dialog is open, the application must still get
    // its own events (such as the exit request) from the nested loop.
    wxEvtHandler deskEvents_;
    std::shared_ptr<EventDesk> desk_;
    Settings settings_;
    // Built once the settings are read; the composition root of the agent.
    std::unique_ptr<wtc::Agent> agent_;
    wxFrame* mainFrame_ = nullptr;
    std::unique_ptr<TaskBarIcon> taskBarIcon_;  // once listening has started
    wxDialog* activeDialog_ = nullptr;
    long activeCallId_ = 0;
    // While a screen print runs its dialog (in the toolkit's nested loop).
    bool printing_ = false;
    std::unique_ptr<wxTimer> exitTimer_;
    bool exiting_ = false;
    // Tests of the real program answer its print dialog through this file
    // ("QUORIX_PRINT_DIALOG_ANSWER"); empty for everybody else.
    wxString printDialogAnswer_;
    wxString name_;
    long number_ = 0;
    bool serversStarted_ = false;  // StartServers ran (before the toolkit without options)
    bool listening_ = false;
    std::thread registration_;   // registers the instance, off the main thread
    bool startUpEnded_ = false;  // a maintenance option ended start-up
    bool optionFailed_ = false;
};

}  // namespace ui

wxDECLARE_APP(ui::Application);
