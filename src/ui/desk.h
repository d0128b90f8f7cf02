// The one way worker and connection threads reach the user interface: message
// boxes, the clipboard, file dialogs and image printing. The program installs
// a desk that makes the cross-thread call to the main thread; tests install
// one that answers in-process. Until one is installed every call answers as
// if the user had cancelled, so nothing headless can hang on a box nobody sees.
#pragma once

#include <wx/string.h>

#include <memory>

namespace ui {

// Button codes of message boxes (the toolkit's values).
enum DeskButton : int { kDeskYes = 2, kDeskOk = 4, kDeskNo = 8, kDeskCancel = 16 };

// Clipboard methods.
enum ClipboardMethod : unsigned short {
    kClipboardRead = 1,
    kClipboardWrite = 2,
    kClipboardTest = 3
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

class Desk {
  public:
    virtual ~Desk() = default;
    // The button pressed (kDeskCancel when the box was closed otherwise).
    virtual int MessageBox(const wxString& message, const wxString& caption, int style) = 0;
    // 1 on success (read: text holds the clipboard text; test: text is
    // offered), 0 otherwise.
    virtual int Clipboard(unsigned short method, const wxString& textIn, wxString& textOut) = 0;
    // 1 when the user confirmed (path holds the choice), 0 otherwise.
    virtual int FileDialog(const FileDialogRequest& request, wxString& path) = 0;
    // 1 when printed; otherwise 0 with the failure text. The file is deleted.
    virtual int PrintImage(const wxString& path, wxString& failure) = 0;
};

// Answers every call with its cancel value.
class CancellingDesk : public Desk {
  public:
    int MessageBox(const wxString&, const wxString&, int) override { return kDeskCancel; }
    int Clipboard(unsigned short, const wxString&, wxString&) override { return 0; }
    int FileDialog(const FileDialogRequest&, wxString&) override { return 0; }
    int PrintImage(const wxString& path, wxString& failure) override;
};

// The installed desk (shared: a call in progress keeps it alive).
std::shared_ptr<Desk> GetDesk();
// Installs a desk; null installs the cancelling one again.
void SetDesk(std::shared_ptr<Desk> desk);

}  // namespace ui

// Shows a message box through the installed desk and returns the button code.
int wtcPostMessageBox(const wxString& message, const wxString& caption, int style);
