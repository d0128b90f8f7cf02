// What the tray menu and the main frame do beyond the switches they hold
// themselves; the application fills it with its own operations.
#pragma once

#include <wx/string.h>

#include <functional>

namespace ui {

// The command identifiers the menu items send.
enum TrayCommand : int {
    kCmdExit = 104,
    kCmdAbout = 109,
    kCmdMultiPairing = 118,
    kCmdResetPairing = 119,
    kCmdAllowUnsecure = 120,
    kCmdToolsPrinters = 121,
    kCmdToolsCertreg = 122,
    kCmdToolsEnable = 123,
    kCmdToolsDisable = 124,
    kCmdAuthorizedSites = 125,
};

struct TrayActions {
    // Shows a message box with the caption "Quorix" modally; returns the
    // identifier of the button pressed (wxID_YES, wxID_NO, wxID_OK,
    // wxID_CANCEL).
    std::function<int(const wxString& text, long style)> ask;
    // Writes the settings back (after the pairings were deleted).
    std::function<void()> writeConfig;
    // Loads the printer list anew.
    std::function<void()> reloadPrinters;
    // Installs the certificate authority into the browsers (it reports
    // failures itself).
    std::function<void()> registerCertificate;
    // Adds (removes) the program to (from) the session's auto-start; true on
    // success.
    std::function<bool(bool enable)> setAutoStart;
    std::function<void()> showAbout;
    // Ends the program through the orderly shutdown.
    std::function<void()> exit;
};

}  // namespace ui
