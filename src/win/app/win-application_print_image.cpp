// The main-thread side of the call that prints a picture of the screen: the
// system's print dialog, then the image scaled to the page.
#include <wx/filefn.h>
#include <wx/log.h>
#include <wx/print.h>

#include "ui/app/image_printout.h"
#include "win/app/win-application.h"

namespace win {

void WinApplication::OnEvtPrintImage(wxThreadEvent& event) {
    std::shared_ptr<const ui::DeskRequest> request;
    if (!desk_->Calls().TakeRequest(event.GetExtraLong(), request)) {
        return;  // the caller has removed the file
    }
    const wxString path = std::get<wtc::PrintImageRequest>(*request).path;
    int result = 0;
    wxString failure;
    {
        wxPrinter printer;
        ui::ImagePrintout printout(path);
        if (printer.Print(mainFrame_, &printout, true)) {
            result = 1;
        } else if (wxPrinter::GetLastError() == wxPRINTER_ERROR) {
            failure = wxString::Format("Errore '%d' durante la stampa",
                                       static_cast<int>(wxPrinter::GetLastError()));
        } else {
            failure = wxString::FromUTF8("Operazione annullata dall'utente.");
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

}  // namespace win
