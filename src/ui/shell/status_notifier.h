// The tray icon through the StatusNotifierItem protocol (the desktop's
// watcher on the session bus shows it; its menu is exported over D-Bus). The
// toolkit's own tray icon speaks only the older XEmbed protocol, which many
// current desktops no longer show.
#pragma once

#include <wx/menu.h>
#include <wx/string.h>

#include <memory>

typedef struct _AppIndicator AppIndicator;

namespace ui {

// Whether a StatusNotifierWatcher owns its name on the session bus; false
// without a session bus.
bool StatusNotifierWatcherPresent();

class StatusNotifierIcon {
  public:
    // iconFolder holds "<iconName>.png".
    StatusNotifierIcon(const wxString& iconFolder, const wxString& iconName);
    ~StatusNotifierIcon();
    StatusNotifierIcon(const StatusNotifierIcon&) = delete;
    StatusNotifierIcon& operator=(const StatusNotifierIcon&) = delete;

    // Exports menu (owned from now on) in place of the previous one.
    void SetMenu(wxMenu* menu);

  private:
    AppIndicator* indicator_ = nullptr;
    std::unique_ptr<wxMenu> menu_;
};

}  // namespace ui
