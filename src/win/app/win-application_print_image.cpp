// The main-thread side of the call that prints a picture of the screen.
#include <wx/filefn.h>
#include <wx/log.h>

#include "win/app/win-application.h"

namespace win {

void WinApplication::OnEvtPrintImage(wxThreadEvent& event) {
    std::shared_ptr<const ui::DeskRequest> request;
    if (!desk_->Calls().TakeRequest(event.GetExtraLong(), request)) {
        return;  // the caller has removed the file
    }
    // Screen prints go through the GDI print engine, which the Windows
    // program does not have yet: the page is told so.
    {
        wxLogNull quiet;
        wxRemoveFile(std::get<wtc::PrintImageRequest>(*request).path);
    }
    desk_->Calls().Finish(event.GetExtraLong(), 0,
                          "Stampa dell'immagine non disponibile in questa versione");
}

}  // namespace win
