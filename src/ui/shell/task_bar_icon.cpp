#include "ui/shell/task_bar_icon.h"

#include <wx/filename.h>
#include <wx/msgdlg.h>

#include <fstream>

#include "ui/shell/images.h"

namespace ui {

namespace {

constexpr long kQuestion = wxYES_NO | wxNO_DEFAULT | wxICON_INFORMATION;

// Writes the icon's PNG where the desktop's tray host reads it; false when
// the file could not be written.
bool WriteIconFile(const wxString& folder) {
    if (!wxFileName::Mkdir(folder, 0700, wxPATH_MKDIR_FULL)) {
        return false;
    }
    std::ofstream out((folder + "/quorix.png").utf8_string(), std::ios::binary | std::ios::trunc);
    out << TrayIconPng();
    return static_cast<bool>(out);
}

}  // namespace

TaskBarIcon::TaskBarIcon(Settings& settings, wtc::Agent& agent, TrayActions actions)
    : settings_(settings), agent_(agent), actions_(std::move(actions)) {
    // The desktops of this system open a tray icon's menu with either button.
    Bind(wxEVT_TASKBAR_LEFT_DOWN, &TaskBarIcon::OnClick, this);
}

TaskBarIcon::~TaskBarIcon() {
    notifier_.reset();
    RemoveIcon();
}

void TaskBarIcon::ShowIcon(const wxBitmap& icon, const wxString& iconFolder) {
    auto bus = std::make_unique<SessionBus>();
    if (bus->WatcherPresent() && WriteIconFile(iconFolder)) {
        notifier_ = std::make_unique<StatusNotifierIcon>(std::move(bus), iconFolder, "quorix");
        notifier_->SetMenu(CreatePopupMenu());
        return;
    }
    SetIcon(wxBitmapBundle(icon), "Quorix");
}

void TaskBarIcon::OnClick(wxTaskBarIconEvent&) {
    std::unique_ptr<wxMenu> menu(CreatePopupMenu());
    PopupMenu(menu.get());
}

wxMenu* TaskBarIcon::CreatePopupMenu() {
    auto* menu = new wxMenu;
    menu->Append(wxID_ANY, wxString::Format("Porta: %d", agent_.GetSslPort()))->Enable(false);
    menu->AppendSeparator();

    auto* security = new wxMenu;
    security->AppendCheckItem(kCmdMultiPairing, "Consenti Sarnelo multipli")
        ->Check(settings_.AllowMultiPairing());
    security->Append(kCmdResetPairing, "Elimina pairing effettuati");
    security->Append(kCmdAuthorizedSites, L"Siti autorizzati\u2026");
    if (settings_.UnsafeOffered()) {
        security->AppendSeparator();
        security->AppendCheckItem(kCmdAllowUnsecure, "Consenti Sarnelo obsoleti")
            ->Check(agent_.AllowUnsecure());
    }
    menu->AppendSubMenu(security, "Sicurezza");

    auto* tools = new wxMenu;
    tools->Append(kCmdToolsPrinters, "Aggiorna elenco stampanti");
    tools->AppendSeparator();
    tools->Append(kCmdToolsCertreg, "Registra Certificato SSL");
    tools->Append(kCmdToolsEnable, "Abilita esecuzione automatica");
    tools->Append(kCmdToolsDisable, "Disabilita esecuzione automatica");
    menu->AppendSubMenu(tools, "Strumenti");

    menu->Append(kCmdAbout, "Informazioni su...");
    menu->AppendSeparator();
    menu->Append(kCmdExit, "Esci");

    // The items reach this icon whoever shows the menu (the toolkit's popup
    // or the exported status notifier menu).
    const std::pair<int, void (TaskBarIcon::*)(wxCommandEvent&)> handlers[] = {
        {kCmdMultiPairing, &TaskBarIcon::OnMenuMultiPairing},
        {kCmdResetPairing, &TaskBarIcon::OnMenuResetPairing},
        {kCmdAuthorizedSites, &TaskBarIcon::OnMenuAuthorizedSites},
        {kCmdAllowUnsecure, &TaskBarIcon::OnMenuAllowUnsecure},
        {kCmdToolsPrinters, &TaskBarIcon::OnMenuToolsPrinters},
        {kCmdToolsCertreg, &TaskBarIcon::OnMenuToolsCertreg},
        {kCmdToolsEnable, &TaskBarIcon::OnMenuToolsEnable},
        {kCmdToolsDisable, &TaskBarIcon::OnMenuToolsDisable},
        {kCmdAbout, &TaskBarIcon::OnMenuAbout},
        {kCmdExit, &TaskBarIcon::OnMenuExit},
    };
    for (const auto& [id, handler] : handlers) {
        menu->Bind(wxEVT_MENU, handler, this, id);
    }
    return menu;
}

void TaskBarIcon::OnMenuMultiPairing(wxCommandEvent&) {
    const int answer = actions_.ask("Consentire connessioni con Sarnelo aggiuntivi?", kQuestion);
    settings_.SetAllowMultiPairing(answer == wxID_YES);
    MenuChanged();
}

void TaskBarIcon::OnMenuResetPairing(wxCommandEvent&) {
    if (settings_.Pairings().empty()) {
        return;
    }
    if (actions_.ask("Eliminare tutti pairing effettuati?", wxOK | wxCANCEL | wxICON_INFORMATION) ==
        wxID_OK) {
        settings_.ClearPairings();
        actions_.writeConfig();
    }
}

void TaskBarIcon::OnMenuAuthorizedSites(wxCommandEvent&) {
    // One window: a second click brings the open one forward, up to date.
    if (sites_) {
        sites_->Rebuild();
    } else {
        sites_ = new AuthorizedSitesFrame(nullptr, settings_, agent_.Setup().journal.get());
    }
    sites_->Show();
    sites_->Raise();
}

void TaskBarIcon::OnMenuAllowUnsecure(wxCommandEvent&) {
    const int answer = actions_.ask(
        L"Consentire connessioni con Sarnelo più vecchi per questa sessione?", kQuestion);
    // Not stored: it lasts until the agent ends.
    agent_.SetAllowUnsecure(answer == wxID_YES);
    MenuChanged();
}

void TaskBarIcon::OnMenuToolsPrinters(wxCommandEvent&) {
    actions_.reloadPrinters();
}

void TaskBarIcon::OnMenuToolsCertreg(wxCommandEvent&) {
    actions_.registerCertificate();
}

void TaskBarIcon::OnMenuToolsEnable(wxCommandEvent&) {
    if (!actions_.setAutoStart(true)) {
        actions_.ask("Impossibile inserire Quorix in avvio automatico", wxOK | wxICON_WARNING);
    }
}

void TaskBarIcon::OnMenuToolsDisable(wxCommandEvent&) {
    if (!actions_.setAutoStart(false)) {
        actions_.ask("Impossibile rimuovere Quorix dall'avvio automatico", wxOK | wxICON_WARNING);
    }
}

void TaskBarIcon::OnMenuAbout(wxCommandEvent&) {
    actions_.showAbout();
}

void TaskBarIcon::OnMenuExit(wxCommandEvent&) {
    actions_.exit();
}

void TaskBarIcon::MenuChanged() {
    if (notifier_ == nullptr) {
        return;
    }
    // Not from inside the activation of the old menu's item: the old menu
    // goes away with the replacement.
    CallAfter([this] {
        if (notifier_ != nullptr) {
            notifier_->SetMenu(CreatePopupMenu());
        }
    });
}

}  // namespace ui
