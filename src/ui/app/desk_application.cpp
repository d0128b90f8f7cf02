#include "ui/app/desk_application.h"

#include "ui/app/progress_window.h"

namespace ui {

namespace {

class ExitTimer : public wxTimer {
  public:
    explicit ExitTimer(DeskApplication* app) : app_(app) {}
    void Notify() override { app_->CheckExit(); }

  private:
    DeskApplication* app_;
};

}  // namespace

std::atomic<bool> DeskApplication::sExitRequested{false};

void DeskApplication::OpenDesk() {
    deskEvents_.Bind(wxEVT_THREAD, &DeskApplication::OnEvtMessageBox, this, EVT_MESSAGE_BOX);
    deskEvents_.Bind(wxEVT_THREAD, &DeskApplication::OnEvtClipboard, this, EVT_CLIPBOARD);
    deskEvents_.Bind(wxEVT_THREAD, &DeskApplication::OnEvtFileDialog, this, EVT_FILE_DIALOG);
    deskEvents_.Bind(wxEVT_THREAD, &DeskApplication::OnEvtPrintImage, this, EVT_PRINT_IMAGE);
    deskEvents_.Bind(wxEVT_THREAD, &DeskApplication::OnEvtProgress, this, EVT_PROGRESS);
    deskEvents_.Bind(wxEVT_THREAD, &DeskApplication::OnEvtPrintDialog, this, EVT_PRINT_DIALOG);
    desk_ = std::make_shared<EventDesk>(&deskEvents_);
}

void DeskApplication::OnEvtPrintDialog(wxThreadEvent& event) {
    desk_->Calls().Finish(event.GetExtraLong(), 0, wxString());
}

void DeskApplication::StartExitTimer() {
    exitTimer_ = std::make_unique<ExitTimer>(this);
    exitTimer_->Start(100);
}

void DeskApplication::RequestExit() {
    sExitRequested.store(true);
    wxWakeUpIdle();
}

void DeskApplication::CheckExit() {
    // A question whose asker has given up (its page left, its time ran out)
    // is withdrawn: its dialog closes as cancelled.
    if (activeDialog_ != nullptr && activeCallId_ != 0 && desk_ &&
        !desk_->Calls().IsPending(activeCallId_)) {
        activeDialog_->EndModal(wxID_CANCEL);
    }
    if (!sExitRequested.load() || exiting_) {
        return;
    }
    // Threads waiting for an answer get their cancel value now.
    if (desk_) {
        desk_->Calls().CloseAll();
    }
    if (activeDialog_ != nullptr) {
        activeDialog_->EndModal(wxID_CANCEL);
        return;  // the next tick finds the dialog gone
    }
    if (HoldExit()) {
        return;
    }
    exiting_ = true;
    if (exitTimer_) {
        exitTimer_->Stop();
    }
    if (progressWindow_ != nullptr) {
        progressWindow_->Destroy();
        progressWindow_ = nullptr;
    }
    if (mainFrame_ != nullptr) {
        mainFrame_->Destroy();
        mainFrame_ = nullptr;
    }
    ExitMainLoop();
}

int DeskApplication::ShowModal(wxDialog& dialog, long callId) {
    // A box may open over another (a tray question over a pairing question):
    // the outer one is remembered again once the inner one has closed.
    wxDialog* const outerDialog = activeDialog_;
    const long outerCallId = activeCallId_;
    activeDialog_ = &dialog;
    activeCallId_ = callId;
    const int result = dialog.ShowModal();
    activeDialog_ = outerDialog;
    activeCallId_ = outerCallId;
    return result;
}

void DeskApplication::OnEvtProgress(wxThreadEvent& event) {
    const wxString text = event.GetString();
    if (text.empty()) {
        if (progressWindow_ != nullptr) {
            progressWindow_->Destroy();
            progressWindow_ = nullptr;
        }
    } else if (progressWindow_ != nullptr) {
        SetProgressText(progressWindow_, text);
    } else if (!exiting_) {
        progressWindow_ = ShowProgressWindow(text);
    }
}

}  // namespace ui
