// The main-thread side of the workers' calls that both programs answer the
// same way: message boxes, the clipboard, file and folder dialogs.
#include <wx/clipbrd.h>
#include <wx/dirdlg.h>
#include <wx/filedlg.h>

#include "ui/app/desk_application.h"
#include "ui/app/message_dialog.h"

namespace ui {

namespace {

// The page's option bits have the values of the Windows common dialog; the
// toolkit's have others (its 0x2 means "save").
long FileDialogStyle(unsigned short type, unsigned int pageFlags) {
    constexpr unsigned int kOverwritePrompt = 0x2;
    constexpr unsigned int kFileMustExist = 0x1000;
    long style = type == 2 ? wxFD_OPEN : wxFD_SAVE;
    if (type == 3 && (pageFlags & kOverwritePrompt) != 0) {
        style |= wxFD_OVERWRITE_PROMPT;
    }
    if (type == 2 && (pageFlags & kFileMustExist) != 0) {
        style |= wxFD_FILE_MUST_EXIST;
    }
    return style;
}

bool ClipboardHasText() {
    return wxTheClipboard->IsSupported(wxDF_UNICODETEXT) || wxTheClipboard->IsSupported(wxDF_TEXT);
}

}  // namespace

void DeskApplication::OnEvtMessageBox(wxThreadEvent& event) {
    const long id = event.GetExtraLong();
    std::shared_ptr<const DeskRequest> request;
    if (!desk_->Calls().TakeRequest(id, request)) {
        return;
    }
    const auto& box = std::get<wtc::MessageBoxRequest>(*request);
    // The toolkit's own dialog (not the native one), so that exit can close it.
    std::unique_ptr<wxGenericMessageDialog> dialog =
        NewMessageDialog(nullptr, box.message, box.caption, box.style);
    int result = wtc::kDeskCancel;
    switch (ShowModal(*dialog, id)) {
        case wxID_YES:
            result = wtc::kDeskYes;
            break;
        case wxID_NO:
            result = wtc::kDeskNo;
            break;
        case wxID_OK:
            result = wtc::kDeskOk;
            break;
        default:
            break;
    }
    desk_->Calls().Finish(id, result, wxString());
}

void DeskApplication::OnEvtClipboard(wxThreadEvent& event) {
    std::shared_ptr<const DeskRequest> request;
    if (!desk_->Calls().TakeRequest(event.GetExtraLong(), request)) {
        return;
    }
    const auto& clipboard = std::get<wtc::ClipboardRequest>(*request);
    int result = 0;
    wxString text;
    if (wxTheClipboard->Open()) {
        switch (clipboard.method) {
            case wtc::kClipboardRead:
                if (ClipboardHasText()) {
                    wxTextDataObject data;
                    if (wxTheClipboard->GetData(data)) {
                        text = data.GetText();
                    }
                    result = 1;
                }
                break;
            case wtc::kClipboardWrite:
                result = wxTheClipboard->SetData(new wxTextDataObject(clipboard.text)) ? 1 : 0;
                // The text stays on the clipboard after the program ends.
                wxTheClipboard->Flush();
                break;
            case wtc::kClipboardTest:
                result = ClipboardHasText() ? 1 : 0;
                break;
            default:
                break;
        }
        wxTheClipboard->Close();
    }
    desk_->Calls().Finish(event.GetExtraLong(), result, text);
}

void DeskApplication::OnEvtFileDialog(wxThreadEvent& event) {
    const long id = event.GetExtraLong();
    std::shared_ptr<const DeskRequest> request;
    if (!desk_->Calls().TakeRequest(id, request)) {
        return;
    }
    const auto& files = std::get<wtc::FileDialogRequest>(*request);
    int result = 0;
    wxString path;
    if (files.type == 2 || files.type == 3) {
        wxFileDialog dialog(DialogParent(), files.title, files.defDir, files.fileName,
                            files.filters, FileDialogStyle(files.type, files.flags));
        if (files.defFilter > 0) {
            dialog.SetFilterIndex(static_cast<int>(files.defFilter) - 1);
        }
        if (ShowModal(dialog, id) == wxID_OK) {
            path = dialog.GetPath();
            result = 1;
        }
    } else if (files.type == 4) {
        wxDirDialog dialog(DialogParent(),
                           files.title.empty() ? wxString(wxDirSelectorPromptStr) : files.title,
                           files.defDir, wxDD_DEFAULT_STYLE | wxDD_DIR_MUST_EXIST);
        if (ShowModal(dialog, id) == wxID_OK) {
            path = dialog.GetPath();
            result = 1;
        }
    }
    desk_->Calls().Finish(id, result, path);
}

}  // namespace ui
