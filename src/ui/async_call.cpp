#include "ui/async_call.h"

#include <wx/filefn.h>
#include <wx/thread.h>

namespace ui {

const int EVT_PRINT_IMAGE = wxNewEventType();
const int EVT_FILE_DIALOG = wxNewEventType();
const int EVT_MESSAGE_BOX = wxNewEventType();
const int EVT_CLIPBOARD = wxNewEventType();

namespace {

std::mutex sRegistryMutex;
std::map<long, AsyncCallInfo*> sPending;
long sNextId = 1;
bool sClosed = false;

}  // namespace

void AsyncCalls::Answer(AsyncCallInfo& call, int result, const wxString& message) {
    std::lock_guard<std::mutex> guard(call.mutex_);
    call.result = result;
    call.message = message;
    call.done_ = true;
    call.answered_.notify_all();
}

void AsyncCalls::Call(wxEvtHandler* target, int eventId, const wxString& text, AsyncCallInfo& call,
                      int cancelResult) {
    call.cancelResult_ = cancelResult;
    long id = 0;
    {
        std::lock_guard<std::mutex> guard(sRegistryMutex);
        if (sClosed || target == nullptr || wxThread::IsMain()) {
            call.result = cancelResult;
            return;
        }
        id = sNextId++;
        sPending[id] = &call;
    }
    wxThreadEvent event(wxEVT_THREAD, eventId);
    event.SetString(text);
    event.SetExtraLong(id);
    wxQueueEvent(target, event.Clone());

    std::unique_lock<std::mutex> lock(call.mutex_);
    call.answered_.wait(lock, [&] { return call.done_; });
}

bool AsyncCalls::TakeRequest(long callId, AsyncCallInfo::Properties& properties) {
    std::lock_guard<std::mutex> guard(sRegistryMutex);
    auto it = sPending.find(callId);
    if (it == sPending.end()) {
        return false;
    }
    properties = it->second->properties;
    return true;
}

void AsyncCalls::Finish(long callId, int result, const wxString& message) {
    std::lock_guard<std::mutex> guard(sRegistryMutex);
    auto it = sPending.find(callId);
    if (it == sPending.end()) {
        return;
    }
    AsyncCallInfo* call = it->second;
    sPending.erase(it);
    Answer(*call, result, message);
}

void AsyncCalls::CloseAll() {
    std::lock_guard<std::mutex> guard(sRegistryMutex);
    sClosed = true;
    for (auto& [id, call] : sPending) {
        Answer(*call, call->cancelResult_, wxString());
    }
    sPending.clear();
}

void AsyncCalls::Open() {
    std::lock_guard<std::mutex> guard(sRegistryMutex);
    sClosed = false;
}

size_t AsyncCalls::PendingCount() {
    std::lock_guard<std::mutex> guard(sRegistryMutex);
    return sPending.size();
}

int EventDesk::MessageBox(const wxString& message, const wxString& caption, int style) {
    AsyncCallInfo call;
    call.SetProperty("message", message);
    call.SetProperty("caption", caption);
    call.SetProperty("style", static_cast<unsigned int>(style));
    AsyncCalls::Call(target_, EVT_MESSAGE_BOX, wxString(), call, kDeskCancel);
    return call.result;
}

int EventDesk::Clipboard(unsigned short method, const wxString& textIn, wxString& textOut) {
    AsyncCallInfo call;
    call.SetProperty("method", method);
    call.SetProperty("text", textIn);
    AsyncCalls::Call(target_, EVT_CLIPBOARD, wxString(), call, 0);
    textOut = call.message;
    return call.result;
}

int EventDesk::FileDialog(const FileDialogRequest& request, wxString& path) {
    AsyncCallInfo call;
    call.SetProperty("type", request.type);
    call.SetProperty("filters", request.filters);
    call.SetProperty("defFilter", request.defFilter);
    call.SetProperty("defDir", request.defDir);
    call.SetProperty("fileName", request.fileName);
    call.SetProperty("title", request.title);
    call.SetProperty("flags", request.flags);
    AsyncCalls::Call(target_, EVT_FILE_DIALOG, wxString(), call, 0);
    path = call.message;
    return call.result;
}

int EventDesk::PrintImage(const wxString& path, wxString& failure) {
    AsyncCallInfo call;
    AsyncCalls::Call(target_, EVT_PRINT_IMAGE, path, call, 0);
    if (call.result == 0 && wxFileExists(path)) {
        wxRemoveFile(path);  // cancelled before the main thread saw it
        if (call.message.empty()) {
            call.message = "Operazione annullata dall'utente";
        }
    }
    failure = call.message;
    return call.result;
}

}  // namespace ui
