// The one way worker and connection threads reach the user interface: message
// boxes, the clipboard, file dialogs and image printing. The desktop program
// gives the agent a desk that makes the cross-thread call to the main thread;
// tests give it one that answers in-process. An agent without a desk answers
// every call as if the user had cancelled, so nothing headless can hang on a
// box nobody sees.
#pragma once

#include <wx/string.h>

#include <functional>
#include <vector>

namespace wtc {

// Button codes of message boxes (the toolkit's values).
enum DeskButton : int { kDeskYes = 2, kDeskOk = 4, kDeskNo = 8, kDeskCancel = 16 };

// Clipboard methods.
enum ClipboardMethod : unsigned short {
    kClipboardRead = 1,
    kClipboardWrite = 2,
    kClipboardTest = 3
};

struct MessageBoxRequest {
    wxString message;
    wxString caption = "Quorix";
    int style = 0;  // the toolkit's message box style bits
    // Asked now and then while the box is open; when it answers false (the
    // asker has gone, or its time is up) the box closes and the call answers
    // kDeskCancel. Empty: wanted until answered.
    std::function<bool()> stillWanted;
};

struct ClipboardRequest {
    unsigned short method = 0;  // a ClipboardMethod
    wxString text;              // what a write puts on the clipboard
};

struct FileDialogRequest {
    unsigned short type = 0;  // 2 open, 3 save, 4 folder
    wxString filters;
    unsigned int defFilter = 0;  // 1-based index of the preselected filter
    wxString defDir;
    wxString fileName;
    wxString title;
    unsigned int flags = 0;
};

struct PrintImageRequest {
    wxString path;  // a PNG file, deleted once the call is over
};

struct PrintDialogRequest {
    unsigned char flags = 0;  // WIN SETUP's flag: non-zero asks for the setup dialog
    wxString printer;         // the printer shown first; empty: the default one
};

struct PrintDialogChoice {
    wxString printer;
    // The driver's settings record as the user left it (a Windows DEVMODE);
    // empty for the printer's own.
    std::vector<unsigned char> deviceMode;
};

class Desk {
  public:
    virtual ~Desk() = default;
    // The button pressed; kDeskCancel when the box was closed any other way.
    virtual int MessageBox(const MessageBoxRequest& request) = 0;
    // 1 on success (read: text holds the clipboard text; test: text is
    // offered), 0 otherwise.
    virtual int Clipboard(const ClipboardRequest& request, wxString& text) = 0;
    // 1 when the user confirmed (path holds the choice), 0 otherwise.
    virtual int FileDialog(const FileDialogRequest& request, wxString& path) = 0;
    // 1 when printed; otherwise 0 with the failure text. The file is deleted.
    virtual int PrintImage(const PrintImageRequest& request, wxString& failure) = 0;
    // Shows the progress window of a long task (caption "Quorix", the text,
    // an indeterminate bar) without waiting for anything, or closes it when
    // text is empty. A desk without windows shows nothing.
    virtual void ShowProgress(const wxString& text) { (void)text; }
    // 1 when the user chose a printer in the print dialog (choice holds it),
    // 0 otherwise. A desk without windows, or without the dialog, answers 0.
    virtual int PrintDialog(const PrintDialogRequest& request, PrintDialogChoice& choice) {
        (void)request;
        (void)choice;
        return 0;
    }
};

// Answers every call with its cancel value.
class CancellingDesk : public Desk {
  public:
    int MessageBox(const MessageBoxRequest&) override { return kDeskCancel; }
    int Clipboard(const ClipboardRequest&, wxString&) override { return 0; }
    int FileDialog(const FileDialogRequest&, wxString&) override { return 0; }
    int PrintImage(const PrintImageRequest& request, wxString& failure) override;
};

}  // namespace wtc

// Shows a message box through the desk and returns the button code.
int wtcPostMessageBox(wtc::Desk& desk, const wxString& message, const wxString& caption, int style);
