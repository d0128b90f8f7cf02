// The main-thread side of the cross-thread call that prints an image (a
// picture of the screen) through the desktop's print dialog.
#include <wx/dcmemory.h>
#include <wx/filefn.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/print.h>

#include <algorithm>

#include "ui/application.h"
#include "ui/async_call.h"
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

}  // namespace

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
