// The tray icon and its menu. The menu is built anew each time it opens, so
// its check marks always show the current switches; the same menu, items and
// actions serve the toolkit's tray icon and the status notifier.
#pragma once

#include <wx/taskbar.h>
#include <wx/weakref.h>

#include <memory>

#include "ui/settings.h"
#include "ui/shell/authorized_sites.h"
#include "ui/shell/status_notifier.h"
#include "ui/shell/tray_actions.h"
#include "wtc/agent.h"

namespace ui {

class TaskBarIcon : public wxTaskBarIcon {
  public:
    // settings and agent must outlive the icon.
    TaskBarIcon(Settings& settings, wtc::Agent& agent, TrayActions actions);
    ~TaskBarIcon() override;

    // Shows the icon with the tooltip "Quorix": through the status notifier
    // when a watcher is on the session bus (its image then read by the
    // desktop from iconFolder/quorix.png, written here), else as the
    // toolkit's tray icon.
    void ShowIcon(const wxBitmap& icon, const wxString& iconFolder);
    bool UsesStatusNotifier() const { return notifier_ != nullptr; }

    wxMenu* CreatePopupMenu() override;

    void OnMenuMultiPairing(wxCommandEvent& event);
    void OnMenuResetPairing(wxCommandEvent& event);
    void OnMenuAuthorizedSites(wxCommandEvent& event);
    // The open "Siti autorizzati" window, or null.
    AuthorizedSitesFrame* AuthorizedSites() const { return sites_.get(); }
    void OnMenuAllowUnsecure(wxCommandEvent& event);
    void OnMenuToolsPrinters(wxCommandEvent& event);
    void OnMenuToolsCertreg(wxCommandEvent& event);
    void OnMenuToolsEnable(wxCommandEvent& event);
    void OnMenuToolsDisable(wxCommandEvent& event);
    void OnMenuAbout(wxCommandEvent& event);
    void OnMenuExit(wxCommandEvent& event);

  private:
    void OnClick(wxTaskBarIconEvent& event);
    // A switch changed: the exported menu is built again (the toolkit's
    // popup is built at each opening anyway).
    void MenuChanged();

    Settings& settings_;
    wtc::Agent& agent_;
    TrayActions actions_;
    std::unique_ptr<StatusNotifierIcon> notifier_;
    wxWeakRef<AuthorizedSitesFrame> sites_;
};

}  // namespace ui
