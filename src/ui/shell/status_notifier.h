// The tray icon through the StatusNotifierItem protocol (the desktop's
// watcher on the session bus shows it; its menu is exported over D-Bus). The
// toolkit's own tray icon speaks only the older XEmbed protocol, which many
// current desktops no longer show.
#pragma once

#include <wx/menu.h>
#include <wx/string.h>

#include <memory>

typedef struct _AppIndicator AppIndicator;
typedef struct _GDBusConnection GDBusConnection;

namespace ui {

// A reference to the session bus's shared connection, held from the question
// for a watcher to the end of the icon. Were the last reference dropped in
// between, the shared connection would be finalized while the indicator asks
// for the bus again; a run was seen in which the indicator was left holding
// a dead connection and the icon never registered.
class SessionBus {
  public:
    SessionBus();
    ~SessionBus();
    SessionBus(const SessionBus&) = delete;
    SessionBus& operator=(const SessionBus&) = delete;

    // Whether a StatusNotifierWatcher owns its name on the bus; false
    // without a session bus.
    bool WatcherPresent() const;

  private:
    GDBusConnection* connection_ = nullptr;
};

class StatusNotifierIcon {
  public:
    // iconFolder holds "<iconName>.png"; bus is kept until the icon ends.
    StatusNotifierIcon(std::unique_ptr<SessionBus> bus, const wxString& iconFolder,
                       const wxString& iconName);
    ~StatusNotifierIcon();
    StatusNotifierIcon(const StatusNotifierIcon&) = delete;
    StatusNotifierIcon& operator=(const StatusNotifierIcon&) = delete;

    // Exports menu (owned from now on) in place of the previous one.
    void SetMenu(wxMenu* menu);

  private:
    // Declared first, so released after the indicator and its menu.
    std::unique_ptr<SessionBus> bus_;
    AppIndicator* indicator_ = nullptr;
    std::unique_ptr<wxMenu> menu_;
};

}  // namespace ui
