// A desk that answers in-process, for tests: message boxes take queued
// answers (or a default), the clipboard is a text in memory, and every call is
// recorded. A box can be held open until its asker gives up.
#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "wtc/desk.h"

namespace testing_support {

class ScriptedDesk : public wtc::Desk {
  public:
    int MessageBox(const wtc::MessageBoxRequest& request) override;
    int Clipboard(const wtc::ClipboardRequest& request, wxString& text) override;
    int FileDialog(const wtc::FileDialogRequest& request, wxString& path) override;
    int PrintImage(const wtc::PrintImageRequest& request, wxString& failure) override;
    void ShowProgress(const wxString& text) override;
    int PrintDialog(const wtc::PrintDialogRequest& request,
                    wtc::PrintDialogChoice& choice) override;

    // The answer of the next box; boxes without a queued answer get the
    // default (kDeskNo unless set).
    void QueueAnswer(int button);
    void SetDefaultAnswer(int button);
    // Boxes stay open (their callers wait) until ReleaseHeld, or until their
    // asker no longer wants them (then they answer kDeskCancel).
    void HoldQuestions(bool hold);
    void ReleaseHeld(int button);
    // Questions shown so far; those open right now.
    std::vector<wxString> Questions();
    size_t QuestionCount();
    int OpenQuestions();
    // How many boxes were given up by their askers.
    int Withdrawn();

    // The clipboard: whether it opens, its text (none at start).
    void SetClipboardOpens(bool opens);
    void PutClipboard(const wxString& text);
    wxString ClipboardContent();  // "<empty>" when it holds nothing
    std::vector<unsigned short> ClipboardCalls();

    // Image printing: the answer the print dialog gives (default: the user
    // cancels) and what each call found in the file it was given.
    struct PrintedImage {
        std::string bytes;
        unsigned int mode = 0;  // permission bits of the file
        std::string path;       // UTF-8
    };
    void SetPrintAnswer(int result, const wxString& failure);
    std::vector<PrintedImage> PrintedImages();

    // File dialogs: the next one is confirmed with path (or cancelled when
    // nothing is queued); every request is recorded.
    void QueueFileChoice(const wxString& path);
    std::vector<wtc::FileDialogRequest> FileDialogs();

    // Print dialogs: the next one is confirmed with choice (or cancelled
    // when nothing is queued); every request is recorded.
    void QueuePrintChoice(const wtc::PrintDialogChoice& choice);
    std::vector<wtc::PrintDialogRequest> PrintDialogs();

    // Every progress call in order (an empty text closes the window).
    std::vector<wxString> ProgressCalls();

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<int> answers_;
    int defaultAnswer_ = wtc::kDeskNo;
    bool hold_ = false;
    int releasedAnswer_ = 0;
    long releases_ = 0;
    int open_ = 0;
    int withdrawn_ = 0;
    std::vector<wxString> questions_;
    bool clipboardOpens_ = true;
    bool hasText_ = false;
    wxString text_;
    std::vector<unsigned short> clipboardCalls_;
    int printResult_ = 0;
    wxString printFailure_ = "Operazione annullata dall'utente";
    std::vector<PrintedImage> printed_;
    std::deque<wxString> fileChoices_;
    std::vector<wtc::FileDialogRequest> fileDialogs_;
    std::vector<wxString> progress_;
    std::deque<wtc::PrintDialogChoice> printChoices_;
    std::vector<wtc::PrintDialogRequest> printDialogs_;
};

}  // namespace testing_support
