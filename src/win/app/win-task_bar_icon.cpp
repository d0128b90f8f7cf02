#include "win/app/win-task_bar_icon.h"

#include <wx/icon.h>
#include <wx/image.h>
#include <wx/menu.h>
#include <wx/mstream.h>
#include <wx/stdpaths.h>

#include "ui/app/message_dialog.h"
#include "win/app/win_images_data.h"
#include "win/win-autostart.h"

namespace win {

namespace {

enum : int { kCmdAutoStart = wxID_HIGHEST + 1, kCmdAllowUnsecure, kCmdExit };

wxIcon TrayIcon() {
    wxMemoryInputStream stream(kTrayIconPng, sizeof kTrayIconPng);
    const wxImage image(stream, wxBITMAP_TYPE_PNG);
    wxIcon icon;
    if (image.IsOk()) {
        icon.CopyFromBitmap(wxBitmap(image.Scale(16, 16, wxIMAGE_QUALITY_HIGH)));
    }
    return icon;
}

}  // namespace

WinTaskBarIcon::WinTaskBarIcon(wtc::Agent& agent, std::function<void()> exit)
    : agent_(agent), exit_(std::move(exit)) {
    Bind(wxEVT_MENU, &WinTaskBarIcon::OnAutoStart, this, kCmdAutoStart);
    Bind(wxEVT_MENU, &WinTaskBarIcon::OnAllowUnsecure, this, kCmdAllowUnsecure);
    Bind(
        wxEVT_MENU, [this](wxCommandEvent&) { exit_(); }, kCmdExit);
    shown_ = SetIcon(TrayIcon(), "Quorix");
}

wxMenu* WinTaskBarIcon::CreatePopupMenu() {
    auto* menu = new wxMenu;
    menu->AppendCheckItem(kCmdAutoStart, "Avvio automatico")->Check(AutoStartValuePresent());
    menu->AppendCheckItem(kCmdAllowUnsecure, "Consenti server non identificati")
        ->Check(agent_.AllowUnsecure());
    menu->AppendSeparator();
    menu->Append(kCmdExit, "Esci");
    return menu;
}

void WinTaskBarIcon::OnAutoStart(wxCommandEvent&) {
    const bool enable = !AutoStartValuePresent();
    if (!SetAutoStartValue(enable, wxStandardPaths::Get().GetExecutablePath())) {
        ui::ShowMessageBox(enable ? "Impossibile inserire Quorix in avvio automatico"
                                  : "Impossibile rimuovere Quorix dall'avvio automatico",
                           wxOK | wxICON_WARNING);
    }
}

void WinTaskBarIcon::OnAllowUnsecure(wxCommandEvent&) {
    agent_.SetAllowUnsecure(!agent_.AllowUnsecure());
}

}  // namespace win
