// The main-thread side of the cross-thread UI calls: message boxes, the
// clipboard, file and folder dialogs, and printing an image.
#include <wx/clipbrd.h>
#include <wx/dcmemory.h>
#include <wx/dirdlg.h>
#include <wx/filedlg.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/print.h>

#include <algorithm>

#include "ui/application.h"
#include "ui/async_call.h"
#include "ui/shell/message_dialog.h"
#include "ui/shell/print_dialog_answer.h"

namespace ui {

namespace {

class ImagePrintout : public wxPrintout {
  public:
    explicit ImagePrintout(const wxString& path) : wxPrintout("Workarea"), path_(path) {}

    // One page, whatever the dialog's page choice: the toolkit's default range
    // runs to page 32000, and "all pages" printed that many (blank after the
    // first).
    void GetPageInfo(int* minPage, int* maxPage, int* fromPage, int* toPage) override {
        *minPage = 1;
        *maxPage = 1;
        *fromPage = 1;
        *toPage = 1;
    }

    bool OnPrintPage(int) override {
        wxImage image;
        if (!image.LoadFile(path_, wxBITMAP_TYPE_PNG) || !image.IsOk()) {
            return false;
        }
        const wxRect page = GetLogicalPageRect();
        const double factor = std::min(static_cast<double>(page.width) / image.GetWidth(),
                                       static_cast<double>(page.height) / image.GetHeight());
        wxBitmap bitmap(image);
        wxMemoryDC source(bitmap);
        GetDC()->StretchBlit(0, 0, static_cast<wxCoord>(image.GetWidth() * factor),
                             static_cast<wxCoord>(image.GetHeight() * factor), &source, 0, 0,
                             image.GetWidth(), image.GetHeight());
        return true;
    }

  private:
    wxString path_;
};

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

}  // namespace

void Application::OnEvtMessageBox(wxThreadEvent& event) {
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

void Application::OnEvtClipboard(wxThreadEvent& event) {
    std::shared_ptr<const DeskRequest> request;
    if (!desk_->Calls().TakeRequest(event.GetExtraLong(), request)) {
        return;
    }
    const auto& clipboard = std::get<wtc::ClipboardRequest>(*request);
    int result = 0;
    wxString text;
    switch (clipboard.method) {
        case wtc::kClipboardRead:
            if (wxTheClipboard->Open()) {
                if (wxTheClipboard->IsSupported(wxDF_UNICODETEXT) ||
                    wxTheClipboard->IsSupported(wxDF_TEXT)) {
                    wxTextDataObject data;
                    if (wxTheClipboard->GetData(data)) {
                        text = data.GetText();
                    }
                    result = 1;
                }
                wxTheClipboard->Close();
            }
            break;
        case wtc::kClipboardWrite:
            if (wxTheClipboard->Open()) {
                result = wxTheClipboard->SetData(new wxTextDataObject(clipboard.text)) ? 1 : 0;
                wxTheClipboard->Flush();
                wxTheClipboard->Close();
            }
            break;
        case wtc::kClipboardTest:
            result = wxTheClipboard->IsSupported(wxDF_UNICODETEXT) ||
                             wxTheClipboard->IsSupported(wxDF_TEXT)
                         ? 1
                         : 0;
            break;
        default:
            break;
    }
    desk_->Calls().Finish(event.GetExtraLong(), result, text);
}

void Application::OnEvtFileDialog(wxThreadEvent& event) {
    const long id = event.GetExtraLong();
    std::shared_ptr<const DeskRequest> request;
    if (!desk_->Calls().TakeRequest(id, request)) {
        return;
    }
    const auto& files = std::get<wtc::FileDialogRequest>(*request);
    int result = 0;
    wxString path;
    if (files.type == 2 || files.type == 3) {
        const long flags = FileDialogStyle(files.type, files.flags);
        wxFileDialog dialog(mainFrame_, files.title, files.defDir, files.fileName, files.filters,
                            flags);
        if (files.defFilter > 0) {
            dialog.SetFilterIndex(static_cast<int>(files.defFilter) - 1);
        }
        if (ShowModal(dialog, id) == wxID_OK) {
            path = dialog.GetPath();
            result = 1;
        }
    } else if (files.type == 4) {
        wxDirDialog dialog(mainFrame_,
                           files.title.empty() ? wxString(wxDirSelectorPromptStr) : files.title,
                           files.defDir, wxDD_DEFAULT_STYLE | wxDD_DIR_MUST_EXIST);
        if (ShowModal(dialog, id) == wxID_OK) {
            path = dialog.GetPath();
            result = 1;
        }
    }
    desk_->Calls().Finish(id, result, path);
}

void Application::OnEvtPrintImage(wxThreadEvent& event) {
    std::shared_ptr<const DeskRequest> request;
    if (!desk_->Calls().TakeRequest(event.GetExtraLong(), request)) {
        return;  // the caller has removed the file
    }
    const wxString path = std::get<wtc::PrintImageRequest>(*request).path;
    int result = 0;
    wxString failure;
    {
        // Nothing unless a test drives the program (and answers the dialog).
        PrintDialogAnswer answer(printDialogAnswer_);
        wxPrinter printer;
        ImagePrintout printout(path);
        printing_ = true;
        const bool printed = printer.Print(mainFrame_, &printout, true);
        printing_ = false;
        if (printed) {
            result = 1;
        } else if (wxPrinter::GetLastError() == wxPRINTER_ERROR) {
            failure = wxString::Format("Errore '%d' durante la stampa",
                                       static_cast<int>(wxPrinter::GetLastError()));
        } else {
            failure = "Operazione annullata dall'utente";
        }
    }
    {
        // The caller removes the file itself when it stops waiting (the
        // program is ending): not finding it here is no error to show.
        wxLogNull quiet;
        wxRemoveFile(path);
    }
    desk_->Calls().Finish(event.GetExtraLong(), result, failure);
}

}  // namespace ui
