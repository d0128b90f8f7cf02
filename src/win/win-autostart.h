// Starting the agent with the user's session: the string value "Quorix" of
// the current user's "Software\Microsoft\Windows\CurrentVersion\Run" key,
// holding the program's full path (quoted, since it may contain spaces).
#pragma once

#include <wx/string.h>

namespace win {

inline constexpr wchar_t kRunKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
inline constexpr wchar_t kRunValueName[] = L"Quorix";

// Writes (enable) or deletes the value. True when the key ends in the asked
// state: deleting a value that is not there succeeds.
bool SetAutoStartValue(bool enable, const wxString& programPath);

// Whether the value is present (the tray's check mark).
bool AutoStartValuePresent();

}  // namespace win
