// The desktop client program: where it is installed, its version, and whether
// it is there in the version a session's server expects.
#pragma once

#include <wx/string.h>

namespace http {
class Connection;
}

// True when the client program is present ("$HOME/Quorix/tarvo" exists). The
// folder ("$HOME/Quorix") is filled whenever HOME is set, the version (the
// agent's own version text) when the program is present.
bool tarvoReadInfo(wxString& folder, wxString& version);

// Stores the agent's version text; always true.
bool tarvoGetVersion(wxString& version);

// True when the client program is present in at least the version that the
// connection's server announced. The Linux build installs nothing (the
// server's package is a Windows installer), so a missing or older program
// gives false.
bool tarvoCheckInstall(const http::Connection* connection);
