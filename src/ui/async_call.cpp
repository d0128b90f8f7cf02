#include "ui/async_call.h"

#include <wx/filefn.h>
#include <wx/thread.h>

#include <chrono>

namespace ui {

const int EVT_PRINT_IMAGE = wxNewEventType();
const int EVT_PRINT_DIALOG = wxNewEventType();
const int EVT_FILE_DIALOG = wxNewEventType();
const int EVT_MESSAGE_BOX = wxNewEventType();
const int EVT_CLIPBOARD = wxNewEventType();
const int EVT_PROGRESS = wxNewEventType();

void AsyncCalls::Answer(AsyncCallInfo& call, int result, const wxString& message) {
    std::lock_guard<std::mutex> guard(call.mutex_);
    call.result = result;
    call.message = message;
    call.done_ = true;
    call.answered_.notify_all();
}

void AsyncCalls::Call(wxEvtHandler* target, int eventId, AsyncCallInfo& call, int cancelResult,
                      const std::function<bool()>& stillWanted, int pollMs) {
    call.cancelResult_ = cancelResult;
    long id = 0;
    {
        std::lock_guard<std::mutex> guard(mutex_);
        if (closed_ || target == nullptr || wxThread::IsMain()) {
            call.result = cancelResult;
            return;
        }
        id = nextId_++;
        pending_[id] = &call;
    }
    wxThreadEvent event(wxEVT_THREAD, eventId);
    event.SetExtraLong(id);
    wxQueueEvent(target, event.Clone());

    std::unique_lock<std::mutex> lock(call.mutex_);
    while (!call.done_) {
        if (!stillWanted) {
            call.answered_.wait(lock);
            continue;
        }
        if (call.answered_.wait_for(lock, std::chrono::milliseconds(pollMs),
                                    [&] { return call.done_; })) {
            break;
        }
        lock.unlock();
        const bool wanted = stillWanted();
        if (!wanted) {
            Withdraw(id);
        }
        lock.lock();
    }
}

AsyncCallInfo* AsyncCalls::TakePending(long callId) {
    auto it = pending_.find(callId);
    if (it == pending_.end()) {
        return nullptr;
    }
    AsyncCallInfo* call = it->second;
    pending_.erase(it);
    return call;
}

void AsyncCalls::Withdraw(long callId) {
    std::lock_guard<std::mutex> guard(mutex_);
    if (AsyncCallInfo* call = TakePending(callId)) {
        Answer(*call, call->cancelResult_, wxString());
    }
}

bool AsyncCalls::TakeRequest(long callId, std::shared_ptr<const DeskRequest>& request) {
    std::lock_guard<std::mutex> guard(mutex_);
    auto it = pending_.find(callId);
    if (it == pending_.end()) {
        return false;
    }
    request = it->second->request;
    return true;
}

bool AsyncCalls::IsPending(long callId) {
    std::lock_guard<std::mutex> guard(mutex_);
    return pending_.count(callId) != 0;
}

void AsyncCalls::Finish(long callId, int result, const wxString& message) {
    std::lock_guard<std::mutex> guard(mutex_);
    if (AsyncCallInfo* call = TakePending(callId)) {
        Answer(*call, result, message);
    }
}

void AsyncCalls::CloseAll() {
    std::lock_guard<std::mutex> guard(mutex_);
    closed_ = true;
    for (auto& [id, call] : pending_) {
        Answer(*call, call->cancelResult_, wxString());
    }
    pending_.clear();
}

void AsyncCalls::Open() {
    std::lock_guard<std::mutex> guard(mutex_);
    closed_ = false;
}

size_t AsyncCalls::PendingCount() {
    std::lock_guard<std::mutex> guard(mutex_);
    return pending_.size();
}

int EventDesk::MessageBox(const wtc::MessageBoxRequest& request) {
    wtc::MessageBoxRequest plain = request;
    plain.stillWanted = nullptr;  // asked here, on the caller's thread
    AsyncCallInfo call(plain);
    calls_.Call(target_, EVT_MESSAGE_BOX, call, wtc::kDeskCancel, request.stillWanted);
    return call.result;
}

int EventDesk::Clipboard(const wtc::ClipboardRequest& request, wxString& text) {
    AsyncCallInfo call(request);
    calls_.Call(target_, EVT_CLIPBOARD, call, 0);
    text.swap(call.message);
    return call.result;
}

int EventDesk::FileDialog(const wtc::FileDialogRequest& request, wxString& path) {
    AsyncCallInfo call(request);
    calls_.Call(target_, EVT_FILE_DIALOG, call, 0);
    path = call.message;
    return call.result;
}

int EventDesk::PrintImage(const wtc::PrintImageRequest& request, wxString& failure) {
    AsyncCallInfo call(request);
    calls_.Call(target_, EVT_PRINT_IMAGE, call, 0);
    if (call.result == 0 && wxFileExists(request.path)) {
        wxRemoveFile(request.path);  // cancelled before the main thread saw it
        if (call.message.empty()) {
            call.message = "Operazione annullata dall'utente";
        }
    }
    failure = call.message;
    return call.result;
}

int EventDesk::PrintDialog(const wtc::PrintDialogRequest& request, wtc::PrintDialogChoice& choice) {
    const auto chosen = std::make_shared<wtc::PrintDialogChoice>();
    AsyncCallInfo call(PrintDialogCall{request, chosen});
    calls_.Call(target_, EVT_PRINT_DIALOG, call, 0);
    if (call.result == 1) {
        // Finish has run: the main thread no longer touches the choice.
        choice = *chosen;
    }
    return call.result;
}

void EventDesk::ShowProgress(const wxString& text) {
    if (target_ == nullptr) {
        return;
    }
    auto* event = new wxThreadEvent(wxEVT_THREAD, EVT_PROGRESS);
    event->SetString(text.Clone());  // the main thread gets its own copy
    wxQueueEvent(target_, event);
}

}  // namespace ui
