#include "ui/shell/status_notifier.h"

#include <gio/gio.h>
#include <gtk/gtk.h>
// The library's header declares functions that its own newer names replace.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <libayatana-appindicator/app-indicator.h>
#pragma GCC diagnostic pop

namespace ui {

namespace {

constexpr char kWatcherName[] = "org.kde.StatusNotifierWatcher";

}  // namespace

SessionBus::SessionBus() {
    GError* error = nullptr;
    connection_ = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    g_clear_error(&error);
}

SessionBus::~SessionBus() {
    if (connection_ != nullptr) {
        g_object_unref(connection_);
    }
}

bool SessionBus::WatcherPresent() const {
    if (connection_ == nullptr) {
        return false;
    }
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_sync(
        connection_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
        "NameHasOwner", g_variant_new("(s)", kWatcherName), G_VARIANT_TYPE("(b)"),
        G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, &error);
    gboolean present = FALSE;
    if (reply != nullptr) {
        g_variant_get(reply, "(b)", &present);
        g_variant_unref(reply);
    }
    g_clear_error(&error);
    return present != FALSE;
}

StatusNotifierIcon::StatusNotifierIcon(std::unique_ptr<SessionBus> bus, const wxString& iconFolder,
                                       const wxString& iconName)
    : bus_(std::move(bus)) {
    const wxScopedCharBuffer name = iconName.utf8_str();
    indicator_ =
        app_indicator_new("quorix", name.data(), APP_INDICATOR_CATEGORY_APPLICATION_STATUS);
    app_indicator_set_icon_theme_path(indicator_, iconFolder.utf8_str());
    app_indicator_set_title(indicator_, "Quorix");
    app_indicator_set_status(indicator_, APP_INDICATOR_STATUS_ACTIVE);
}

StatusNotifierIcon::~StatusNotifierIcon() {
    if (indicator_ != nullptr) {
        app_indicator_set_status(indicator_, APP_INDICATOR_STATUS_PASSIVE);
        g_object_unref(indicator_);
    }
}

void StatusNotifierIcon::SetMenu(wxMenu* menu) {
    // The indicator keeps its own reference to the menu widget it exports;
    // the previous menu goes only once the new one has taken its place.
    std::unique_ptr<wxMenu> previous = std::move(menu_);
    menu_.reset(menu);
    app_indicator_set_menu(indicator_, GTK_MENU(menu_->m_menu));
}

}  // namespace ui
