// What both desktop programs share around the toolkit's application object:
// the main-thread side of the workers' user-interface calls (message boxes,
// the clipboard, file and folder dialogs), the dialogs shown modally while
// remembered, and the orderly exit that closes them first.
#pragma once

#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/frame.h>
#include <wx/timer.h>

#include <atomic>
#include <memory>

#include "ui/async_call.h"

namespace ui {

class DeskApplication : public wxApp {
  public:
    // Asks the main loop to end (the tray's exit, the agent's exit request,
    // the end of the session). Any thread.
    void RequestExit();
    // Only sets the request: safe in a signal handler.
    static void RequestExitFromSignal() { sExitRequested.store(true); }
    // Main thread, on every tick of the exit timer: a question whose asker
    // has given up closes; once exit was requested the open dialog closes
    // (its nested loop must unwind) and then the main loop ends. A timer
    // fires in nested loops too, unlike queued events of a handler that is
    // busy showing the dialog.
    void CheckExit();

  protected:
    // Binds the cross-thread calls to their handlers and builds the desk
    // that the agent's workers call through.
    void OpenDesk();
    void StartExitTimer();
    // Shows a dialog modally while remembering it (and the call it answers,
    // 0 for none), so that exit, or the asker giving up, can close it.
    int ShowModal(wxDialog& dialog, long callId);

    // The window that the calls' file dialogs belong to.
    virtual wxWindow* DialogParent() { return nullptr; }
    // True while something outside our dialogs must end before the program
    // can (it is asked again on the next tick).
    virtual bool HoldExit() { return false; }
    // Prints a picture of the screen: each program has its own engine.
    virtual void OnEvtPrintImage(wxThreadEvent& event) = 0;
    // The system's print dialog, where the program has one; otherwise the
    // call answers as cancelled.
    virtual void OnEvtPrintDialog(wxThreadEvent& event);

    // Kept apart from the application's own queue: while a call's dialog is
    // open, the application must still get its own events (such as the exit
    // request) from the nested loop.
    wxEvtHandler deskEvents_;
    std::shared_ptr<EventDesk> desk_;
    wxFrame* mainFrame_ = nullptr;

  private:
    void OnEvtMessageBox(wxThreadEvent& event);
    void OnEvtClipboard(wxThreadEvent& event);
    void OnEvtFileDialog(wxThreadEvent& event);
    // Shows, updates or (empty text) closes the progress window.
    void OnEvtProgress(wxThreadEvent& event);

    // Process-wide because a signal handler sets it.
    static std::atomic<bool> sExitRequested;
    std::unique_ptr<wxTimer> exitTimer_;
    bool exiting_ = false;
    wxDialog* activeDialog_ = nullptr;
    long activeCallId_ = 0;
    wxFrame* progressWindow_ = nullptr;
};

}  // namespace ui
