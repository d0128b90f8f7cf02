// The desktop client program: where it is installed, its version, and whether
// it is there in the version a session's server expects.
#pragma once

#include <wx/string.h>

namespace http {
class Connection;
}

// True when the client program is present. Linux: "$HOME/Quorix/tarvo"
// exists; the folder ("$HOME/Quorix") is filled whenever HOME is set, the
// version (the agent's own version text) when the program is present.
// Windows: the current user's client program key holds a version "Ver" other
// than 0; the folder is its "Dir" whenever set, the version that "Ver".
bool tarvoReadInfo(wxString& folder, wxString& version);

// Stores the agent's version text; always true.
bool tarvoGetVersion(wxString& version);

// True when the client program is present in at least the version that the
// connection's server announced (Linux build only so far). It installs nothing (the
// server's package is a Windows installer), so a missing or older program
// gives false.
bool tarvoCheckInstall(const http::Connection* connection);
