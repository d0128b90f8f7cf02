// How this build's server shows itself to pages: nix-server_style.cpp (the
// Server header names the system; 400 and 404 get the built-in HTML pages)
// and win-server_style.cpp (the Server header "Quorix (2.0) (Windows)";
// every code but 200 and 101 gets the plain text "(code) reason").
#pragma once

#include <wx/string.h>

namespace http {

struct ServerStyle {
    wxString serverHeader;  // the value of every response's "Server" header
    bool plainCodeBodies;   // code responses carry "(code) reason" as plain text
};

// Found once, on first use; any thread.
const ServerStyle& _httpServerStyle();

}  // namespace http
