// Cross-thread calls to the user interface: a worker thread fills an
// AsyncCallInfo with its typed request, posts a thread event to the main
// thread and waits until the main thread has answered. The registry answers
// every pending call with its cancel value when the program closes, so no
// thread waits for a loop that no longer runs, and a late handler never writes
// into a call that has returned. A call whose asker stops wanting it (its page
// has gone, its time is up) is withdrawn the same way, and the main thread
// closes its dialog.
#pragma once

#include <wx/event.h>
#include <wx/string.h>

#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <variant>

#include "wtc/desk.h"

namespace ui {

// Thread event identifiers, one per kind of call, allocated once per process.
extern const int EVT_PRINT_IMAGE;
extern const int EVT_FILE_DIALOG;
extern const int EVT_MESSAGE_BOX;
extern const int EVT_CLIPBOARD;
extern const int EVT_PRINT_DIALOG;
// Not a call: the progress window's text (empty: close it), nobody waits.
extern const int EVT_PROGRESS;

// A print dialog's call: the request, and where the main thread puts the
// user's choice (shared, so that it outlives a withdrawn call).
struct PrintDialogCall {
    wtc::PrintDialogRequest request;
    std::shared_ptr<wtc::PrintDialogChoice> choice;
};

using DeskRequest = std::variant<wtc::MessageBoxRequest, wtc::ClipboardRequest,
                                 wtc::FileDialogRequest, wtc::PrintImageRequest, PrintDialogCall>;

class AsyncCallInfo {
  public:
    // The request is stored once and shared with the main thread, never
    // copied again: a clipboard text can be megabytes.
    template <typename Request>
    explicit AsyncCallInfo(const Request& what)
        : request(std::make_shared<const DeskRequest>(std::in_place_type<Request>, what)) {}

    const std::shared_ptr<const DeskRequest> request;
    int result = 0;
    wxString message;

  private:
    friend class AsyncCalls;
    std::mutex mutex_;
    std::condition_variable answered_;
    bool done_ = false;
    int cancelResult_ = 0;
};

class AsyncCalls {
  public:
    // Posts the call to target and waits for its answer; answers it at once
    // with cancelResult when the calls are closed, when there is no target or
    // when called on the main thread (which would wait for itself). While
    // waiting, stillWanted (when given) is asked every pollMs; false withdraws
    // the call with cancelResult.
    void Call(wxEvtHandler* target, int eventId, AsyncCallInfo& call, int cancelResult,
              const std::function<bool()>& stillWanted = nullptr, int pollMs = 200);
    // Main thread: a pending call's request (shared: it stays valid after the
    // call was withdrawn); false when it is no longer pending (cancelled or
    // withdrawn).
    bool TakeRequest(long callId, std::shared_ptr<const DeskRequest>& request);
    // Main thread: whether the call still waits for its answer.
    bool IsPending(long callId);
    // Main thread: answers a pending call (nothing when it was cancelled).
    void Finish(long callId, int result, const wxString& message);
    // Answers every pending call with its cancel value and refuses new ones
    // until Open; safe from any thread.
    void CloseAll();
    void Open();
    size_t PendingCount();

  private:
    static void Answer(AsyncCallInfo& call, int result, const wxString& message);
    // Takes the call out of the pending ones; null when it is not there. The
    // caller holds mutex_.
    AsyncCallInfo* TakePending(long callId);
    // Answers the call with its cancel value if it is still pending.
    void Withdraw(long callId);

    std::mutex mutex_;
    std::map<long, AsyncCallInfo*> pending_;
    long nextId_ = 1;
    bool closed_ = false;
};

// The desk of the desktop program: each call is posted to target (an event
// handler of the main thread) and served there; the desk owns the registry of
// its calls.
class EventDesk : public wtc::Desk {
  public:
    explicit EventDesk(wxEvtHandler* target) : target_(target) {}
    int MessageBox(const wtc::MessageBoxRequest& request) override;
    int Clipboard(const wtc::ClipboardRequest& request, wxString& text) override;
    int FileDialog(const wtc::FileDialogRequest& request, wxString& path) override;
    int PrintImage(const wtc::PrintImageRequest& request, wxString& failure) override;
    void ShowProgress(const wxString& text) override;
    int PrintDialog(const wtc::PrintDialogRequest& request,
                    wtc::PrintDialogChoice& choice) override;

    AsyncCalls& Calls() { return calls_; }

  private:
    wxEvtHandler* target_;
    AsyncCalls calls_;
};

}  // namespace ui
