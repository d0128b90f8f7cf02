// The main-thread side of the cross-thread call that prints an image (a
// picture of the screen) through the desktop's print dialog.
#include <wx/filefn.h>
#include <wx/log.h>
#include <wx/print.h>

#include "ui/app/image_printout.h"
#include "ui/application.h"
#include "ui/async_call.h"
#include "ui/shell/print_dialog_answer.h"

namespace ui {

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
