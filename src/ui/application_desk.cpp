// The main-thread side of the cross-thread UI calls: message boxes, the
// clipboard, file and folder dialogs, and printing an image.
#include <wx/clipbrd.h>
#include <wx/dcmemory.h>
#include <wx/dirdlg.h>
#include <wx/filedlg.h>
#include <wx/image.h>
#include <wx/msgdlg.h>
// After msgdlg.h, which declares what the generic dialog builds on.
#include <wx/generic/msgdlgg.h>
#include <wx/print.h>

#include "ui/application.h"
#include "ui/async_call.h"

namespace ui {

namespace {

class ImagePrintout : public wxPrintout {
  public:
    explicit ImagePrintout(const wxString& path) : wxPrintout("Workarea"), path_(path) {}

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

}  // namespace

void Application::OnEvtMessageBox(wxThreadEvent& event) {
    AsyncCallInfo::Properties request;
    if (!AsyncCalls::TakeRequest(event.GetExtraLong(), request)) {
        return;
    }
    const long style = static_cast<long>(GetProperty<unsigned int>(request, "style", wxOK));
    // The toolkit's own dialog (not the native one), so that exit can close it.
    wxGenericMessageDialog dialog(nullptr, GetProperty<wxString>(request, "message", wxString()),
                                  GetProperty<wxString>(request, "caption", "Quorix"),
                                  style | wxCENTRE | wxSTAY_ON_TOP);
    int result = kDeskCancel;
    switch (ShowModal(dialog)) {
        case wxID_YES:
            result = kDeskYes;
            break;
        case wxID_NO:
            result = kDeskNo;
            break;
        case wxID_OK:
            result = kDeskOk;
            break;
        default:
            break;
    }
    AsyncCalls::Finish(event.GetExtraLong(), result, wxString());
}

void Application::OnEvtClipboard(wxThreadEvent& event) {
    AsyncCallInfo::Properties request;
    if (!AsyncCalls::TakeRequest(event.GetExtraLong(), request)) {
        return;
    }
    int result = 0;
    wxString text;
    switch (GetProperty<unsigned short>(request, "method", 0)) {
        case kClipboardRead:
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
        case kClipboardWrite:
            if (wxTheClipboard->Open()) {
                result = wxTheClipboard->SetData(new wxTextDataObject(
                             GetProperty<wxString>(request, "text", wxString())))
                             ? 1
                             : 0;
                wxTheClipboard->Flush();
                wxTheClipboard->Close();
            }
            break;
        case kClipboardTest:
            result = wxTheClipboard->IsSupported(wxDF_UNICODETEXT) ||
                             wxTheClipboard->IsSupported(wxDF_TEXT)
                         ? 1
                         : 0;
            break;
        default:
            break;
    }
    AsyncCalls::Finish(event.GetExtraLong(), result, text);
}

void Application::OnEvtFileDialog(wxThreadEvent& event) {
    AsyncCallInfo::Properties request;
    if (!AsyncCalls::TakeRequest(event.GetExtraLong(), request)) {
        return;
    }
    const unsigned short type = GetProperty<unsigned short>(request, "type", 0);
    const wxString title = GetProperty<wxString>(request, "title", wxString());
    const wxString folder = GetProperty<wxString>(request, "defDir", wxString());
    int result = 0;
    wxString path;
    if (type == 2 || type == 3) {
        const long flags = static_cast<long>(GetProperty<unsigned int>(request, "flags", 0)) |
                           (type == 2 ? wxFD_OPEN : wxFD_SAVE);
        wxFileDialog dialog(mainFrame_, title, folder,
                            GetProperty<wxString>(request, "fileName", wxString()),
                            GetProperty<wxString>(request, "filters", wxString()), flags);
        const unsigned int filter = GetProperty<unsigned int>(request, "defFilter", 0);
        if (filter > 0) {
            dialog.SetFilterIndex(static_cast<int>(filter) - 1);
        }
        if (ShowModal(dialog) == wxID_OK) {
            path = dialog.GetPath();
            result = 1;
        }
    } else if (type == 4) {
        wxDirDialog dialog(mainFrame_, title.empty() ? wxString(wxDirSelectorPromptStr) : title,
                           folder, wxDD_DEFAULT_STYLE | wxDD_DIR_MUST_EXIST);
        if (ShowModal(dialog) == wxID_OK) {
            path = dialog.GetPath();
            result = 1;
        }
    }
    AsyncCalls::Finish(event.GetExtraLong(), result, path);
}

void Application::OnEvtPrintImage(wxThreadEvent& event) {
    AsyncCallInfo::Properties request;
    const wxString path = event.GetString();
    if (!AsyncCalls::TakeRequest(event.GetExtraLong(), request)) {
        wxRemoveFile(path);
        return;
    }
    int result = 0;
    wxString failure;
    {
        wxPrinter printer;
        ImagePrintout printout(path);
        if (printer.Print(mainFrame_, &printout, true)) {
            result = 1;
        } else if (wxPrinter::GetLastError() == wxPRINTER_ERROR) {
            failure = wxString::Format("Errore '%d' durante la stampa",
                                       static_cast<int>(wxPrinter::GetLastError()));
        } else {
            failure = "Operazione annullata dall'utente";
        }
    }
    wxRemoveFile(path);
    AsyncCalls::Finish(event.GetExtraLong(), result, failure);
}

}  // namespace ui
