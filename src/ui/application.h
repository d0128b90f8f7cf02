// The desktop program: start-up, command line, the main-thread side of the
// cross-thread UI calls, and the orderly shutdown.
#pragma once

#include <functional>
#include <memory>
#include <thread>

#include "trust/temporary_file.h"
#include "ui/app/desk_application.h"
#include "ui/settings.h"
#include "ui/shell/tray_actions.h"
#include "wtc/agent.h"

namespace ui {

class TaskBarIcon;

class Application : public DeskApplication {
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

    void OnEvtPrintImage(wxThreadEvent& event) override;
    void OnQueryEndSession(wxCloseEvent& event);
    wxWindow* DialogParent() override { return mainFrame_; }
    // The print dialog runs in the toolkit's own loop: it is cancelled (once
    // it shows), and the print call returns before the program ends.
    bool HoldExit() override;

    // The tray menu's and main frame's operations.
    TrayActions MakeTrayActions();
    // A message box of the tray menu (caption "Quorix"), shown modally.
    int Ask(const wxString& text, long style);
    void ShowAbout();

    Settings settings_;
    // Built once the settings are read; the composition root of the agent.
    std::unique_ptr<wtc::Agent> agent_;
    std::unique_ptr<TaskBarIcon> taskBarIcon_;  // once listening has started
    // While a screen print runs its dialog (in the toolkit's nested loop).
    bool printing_ = false;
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
