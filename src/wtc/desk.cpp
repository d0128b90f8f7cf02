#include "wtc/desk.h"

#include <wx/filefn.h>

namespace wtc {

int CancellingDesk::PrintImage(const PrintImageRequest& request, wxString& failure) {
    wxRemoveFile(request.path);
    failure = "Operazione annullata dall'utente";
    return 0;
}

}  // namespace wtc

int wtcPostMessageBox(wtc::Desk& desk, const wxString& message, const wxString& caption,
                      int style) {
    wtc::MessageBoxRequest request;
    request.message = message;
    request.caption = caption;
    request.style = style;
    return desk.MessageBox(request);
}
