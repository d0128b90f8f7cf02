#include "ui/desk.h"

#include <wx/filefn.h>

#include <mutex>

namespace ui {

namespace {
std::mutex sDeskMutex;
std::shared_ptr<Desk> sDesk;
}  // namespace

int CancellingDesk::PrintImage(const wxString& path, wxString& failure) {
    wxRemoveFile(path);
    failure = "Operazione annullata dall'utente";
    return 0;
}

std::shared_ptr<Desk> GetDesk() {
    std::lock_guard<std::mutex> guard(sDeskMutex);
    if (!sDesk) {
        sDesk = std::make_shared<CancellingDesk>();
    }
    return sDesk;
}

void SetDesk(std::shared_ptr<Desk> desk) {
    std::lock_guard<std::mutex> guard(sDeskMutex);
    sDesk = desk ? std::move(desk) : std::make_shared<CancellingDesk>();
}

}  // namespace ui

int wtcPostMessageBox(const wxString& message, const wxString& caption, int style) {
    return ui::GetDesk()->MessageBox(message, caption, style);
}
