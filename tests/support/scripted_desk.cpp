#include "support/scripted_desk.h"

#include <sys/stat.h>
#include <wx/filefn.h>

#include <chrono>

#include "support/files.h"

namespace testing_support {

int ScriptedDesk::MessageBox(const wtc::MessageBoxRequest& request) {
    std::unique_lock<std::mutex> lock(mutex_);
    questions_.push_back(request.message);
    if (hold_) {
        ++open_;
        changed_.notify_all();
        const long release = releases_;
        for (;;) {
            if (changed_.wait_for(lock, std::chrono::milliseconds(20),
                                  [&] { return releases_ != release; })) {
                --open_;
                changed_.notify_all();
                return releasedAnswer_;
            }
            lock.unlock();
            const bool wanted = !request.stillWanted || request.stillWanted();
            lock.lock();
            if (!wanted) {
                --open_;
                ++withdrawn_;
                changed_.notify_all();
                return wtc::kDeskCancel;
            }
        }
    }
    if (!answers_.empty()) {
        const int answer = answers_.front();
        answers_.pop_front();
        return answer;
    }
    return defaultAnswer_;
}

int ScriptedDesk::Clipboard(const wtc::ClipboardRequest& request, wxString& text) {
    std::lock_guard<std::mutex> guard(mutex_);
    clipboardCalls_.push_back(request.method);
    if (!clipboardOpens_) {
        return 0;
    }
    switch (request.method) {
        case wtc::kClipboardRead:
            if (!hasText_) {
                return 0;
            }
            text = text_;
            return 1;
        case wtc::kClipboardWrite:
            text_ = request.text;
            hasText_ = true;
            return 1;
        case wtc::kClipboardTest:
            return hasText_ ? 1 : 0;
        default:
            return 0;
    }
}

int ScriptedDesk::FileDialog(const wtc::FileDialogRequest& request, wxString& path) {
    std::lock_guard<std::mutex> guard(mutex_);
    fileDialogs_.push_back(request);
    if (fileChoices_.empty()) {
        return 0;
    }
    path = fileChoices_.front();
    fileChoices_.pop_front();
    return 1;
}

void ScriptedDesk::QueueFileChoice(const wxString& path) {
    std::lock_guard<std::mutex> guard(mutex_);
    fileChoices_.push_back(path);
}

std::vector<wtc::FileDialogRequest> ScriptedDesk::FileDialogs() {
    std::lock_guard<std::mutex> guard(mutex_);
    return fileDialogs_;
}

int ScriptedDesk::PrintDialog(const wtc::PrintDialogRequest& request,
                              wtc::PrintDialogChoice& choice) {
    std::lock_guard<std::mutex> guard(mutex_);
    printDialogs_.push_back(request);
    if (printChoices_.empty()) {
        return 0;
    }
    choice = printChoices_.front();
    printChoices_.pop_front();
    return 1;
}

void ScriptedDesk::QueuePrintChoice(const wtc::PrintDialogChoice& choice) {
    std::lock_guard<std::mutex> guard(mutex_);
    printChoices_.push_back(choice);
}

std::vector<wtc::PrintDialogRequest> ScriptedDesk::PrintDialogs() {
    std::lock_guard<std::mutex> guard(mutex_);
    return printDialogs_;
}

int ScriptedDesk::PrintImage(const wtc::PrintImageRequest& request, wxString& failure) {
    PrintedImage image;
    const std::string path(request.path.utf8_str());
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0) {
        image.mode = info.st_mode & 07777;
    }
    image.bytes = ReadWholeFile(path);
    image.path = path;
    // As the program's dialog does: the file is the desk's to remove.
    wxRemoveFile(request.path);
    std::lock_guard<std::mutex> guard(mutex_);
    printed_.push_back(std::move(image));
    if (printResult_ != 1) {
        failure = printFailure_;
    }
    return printResult_;
}

void ScriptedDesk::SetPrintAnswer(int result, const wxString& failure) {
    std::lock_guard<std::mutex> guard(mutex_);
    printResult_ = result;
    printFailure_ = failure;
}

void ScriptedDesk::ShowProgress(const wxString& text) {
    std::lock_guard<std::mutex> guard(mutex_);
    progress_.push_back(text);
}

std::vector<wxString> ScriptedDesk::ProgressCalls() {
    std::lock_guard<std::mutex> guard(mutex_);
    return progress_;
}

std::vector<ScriptedDesk::PrintedImage> ScriptedDesk::PrintedImages() {
    std::lock_guard<std::mutex> guard(mutex_);
    return printed_;
}

void ScriptedDesk::QueueAnswer(int button) {
    std::lock_guard<std::mutex> guard(mutex_);
    answers_.push_back(button);
}

void ScriptedDesk::SetDefaultAnswer(int button) {
    std::lock_guard<std::mutex> guard(mutex_);
    defaultAnswer_ = button;
}

void ScriptedDesk::HoldQuestions(bool hold) {
    std::lock_guard<std::mutex> guard(mutex_);
    hold_ = hold;
}

void ScriptedDesk::ReleaseHeld(int button) {
    {
        std::lock_guard<std::mutex> guard(mutex_);
        releasedAnswer_ = button;
        ++releases_;
    }
    changed_.notify_all();
}

std::vector<wxString> ScriptedDesk::Questions() {
    std::lock_guard<std::mutex> guard(mutex_);
    return questions_;
}

size_t ScriptedDesk::QuestionCount() {
    std::lock_guard<std::mutex> guard(mutex_);
    return questions_.size();
}

int ScriptedDesk::OpenQuestions() {
    std::lock_guard<std::mutex> guard(mutex_);
    return open_;
}

int ScriptedDesk::Withdrawn() {
    std::lock_guard<std::mutex> guard(mutex_);
    return withdrawn_;
}

void ScriptedDesk::SetClipboardOpens(bool opens) {
    std::lock_guard<std::mutex> guard(mutex_);
    clipboardOpens_ = opens;
}

void ScriptedDesk::PutClipboard(const wxString& text) {
    std::lock_guard<std::mutex> guard(mutex_);
    text_ = text;
    hasText_ = true;
}

wxString ScriptedDesk::ClipboardContent() {
    std::lock_guard<std::mutex> guard(mutex_);
    return hasText_ ? text_ : wxString("<empty>");
}

std::vector<unsigned short> ScriptedDesk::ClipboardCalls() {
    std::lock_guard<std::mutex> guard(mutex_);
    return clipboardCalls_;
}

}  // namespace testing_support
