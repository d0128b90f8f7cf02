// Where the settings live and the names the platforms give them:
// nix-settings_file.cpp (the toolkit's per-user file ".Quorix" in HOME and
// the read-only system-wide "/etc/Quorix.conf") and win-settings_file.cpp
// ("Quorix.ini" in the folder of the program file, no system-wide file).
#pragma once

#include <wx/fileconf.h>
#include <wx/string.h>

#include <memory>

namespace ui {

// The key under which the pairing list is kept.
extern const char kPairingsKey[];

// Opens the settings store: the given files, or the platform's own where a
// name is empty (tests give both). Returns the store; never null.
std::unique_ptr<wxFileConfig> OpenSettingsStore(const wxString& localFile,
                                                const wxString& globalFile);

}  // namespace ui
