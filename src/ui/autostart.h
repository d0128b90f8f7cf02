// Starting the agent with the desktop session: an XDG autostart entry
// ("quorix.desktop" in the autostart folder of the user's configuration
// folder) whose Exec line runs the program by its full path.
#pragma once

#include <wx/string.h>

namespace ui {

// $XDG_CONFIG_HOME/autostart when the variable holds an absolute path,
// otherwise $HOME/.config/autostart; empty without either.
wxString AutoStartFolder();

// The entry's text for the program at programPath.
wxString AutoStartEntry(const wxString& programPath);

// Writes (enable) or removes the entry in folder. True when the folder ends
// in the asked state: removing an entry that is not there succeeds.
bool SetAutoStartEntry(bool enable, const wxString& folder, const wxString& programPath);

}  // namespace ui
