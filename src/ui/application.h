// The desktop program: start-up, command line, the main-thread side of the
// cross-thread UI calls, and the orderly shutdown.
#pragma once

#include <wx/app.h>
#include <wx/frame.h>

#include <memory>

#include "util/temporary_file.h"

namespace ui {

class Application : public wxApp {
  public:
    bool OnInit() override;
    int OnExit() override;

    // Loads the settings into the process-wide values; writes them back.
    void ReadConfig();
    void WriteConfig();
    // The Linux build has no auto-start: tells the user and returns false.
    bool SetAutoStart(bool enable);
    // Asks the main loop to end (the agent's exit command); any thread.
    void RequestExit();

  private:
    // Runs the command-line options; false when start-up must end here.
    bool ProcessCommandLine(unsigned short tlsPort);
    void PrepareWorkFolder();
    void InstallCertificate();
    void InstallFirefoxCertificate();

    void OnEvtMessageBox(wxThreadEvent& event);
    void OnEvtClipboard(wxThreadEvent& event);
    void OnEvtFileDialog(wxThreadEvent& event);
    void OnEvtPrintImage(wxThreadEvent& event);
    void OnQueryEndSession(wxCloseEvent& event);

    wxFrame* mainFrame_ = nullptr;
    util::TemporaryFile certificateFile_;
    wxString name_;
    long number_ = 0;
    bool listening_ = false;
};

}  // namespace ui

wxDECLARE_APP(ui::Application);
