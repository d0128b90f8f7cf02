// Cross-thread calls to the user interface: a worker thread fills an
// AsyncCallInfo, posts a thread event to the application and waits until the
// main thread has answered. The registry answers every pending call with its
// cancel value when the program closes, so no thread waits for a loop that no
// longer runs, and a late handler never writes into a call that has returned.
#pragma once

#include <wx/event.h>
#include <wx/string.h>

#include <condition_variable>
#include <map>
#include <mutex>
#include <variant>

#include "ui/desk.h"

namespace ui {

// Thread event identifiers, one per kind of call, allocated once per process.
extern const int EVT_PRINT_IMAGE;
extern const int EVT_FILE_DIALOG;
extern const int EVT_MESSAGE_BOX;
extern const int EVT_CLIPBOARD;

class AsyncCallInfo {
  public:
    using Property = std::variant<unsigned short, unsigned int, wxString>;
    using Properties = std::map<wxString, Property>;

    virtual ~AsyncCallInfo() = default;

    template <typename T>
    void SetProperty(const wxString& key, T value) {
        properties[key] = Property(value);
    }

    int result = 0;
    wxString message;
    Properties properties;

  private:
    friend class AsyncCalls;
    std::mutex mutex_;
    std::condition_variable answered_;
    bool done_ = false;
    int cancelResult_ = 0;
};

// Reads a property of a request, or def when it is absent or of another kind.
template <typename T>
T GetProperty(const AsyncCallInfo::Properties& properties, const wxString& key, T def) {
    auto it = properties.find(key);
    if (it == properties.end() || !std::holds_alternative<T>(it->second)) {
        return def;
    }
    return std::get<T>(it->second);
}

class AsyncCalls {
  public:
    // Posts the call to target and waits for its answer; answers it at once
    // with cancelResult when the calls are closed, when there is no target or
    // when called on the main thread (which would wait for itself).
    static void Call(wxEvtHandler* target, int eventId, const wxString& text, AsyncCallInfo& call,
                     int cancelResult);
    // Main thread: copies a pending call's request; false when it is no
    // longer pending (cancelled at shutdown).
    static bool TakeRequest(long callId, AsyncCallInfo::Properties& properties);
    // Main thread: answers a pending call (nothing when it was cancelled).
    static void Finish(long callId, int result, const wxString& message);
    // Answers every pending call with its cancel value and refuses new ones
    // until Open; safe from any thread.
    static void CloseAll();
    static void Open();
    static size_t PendingCount();

  private:
    static void Answer(AsyncCallInfo& call, int result, const wxString& message);
};

// The desk of the desktop program: each call is posted to target (the
// application object) and served by its handlers on the main thread.
class EventDesk : public Desk {
  public:
    explicit EventDesk(wxEvtHandler* target) : target_(target) {}
    int MessageBox(const wxString& message, const wxString& caption, int style) override;
    int Clipboard(unsigned short method, const wxString& textIn, wxString& textOut) override;
    int FileDialog(const FileDialogRequest& request, wxString& path) override;
    int PrintImage(const wxString& path, wxString& failure) override;

  private:
    wxEvtHandler* target_;
};

}  // namespace ui
