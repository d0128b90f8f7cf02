// Where the agent may fetch a program it is going to start (its own update):
// only over https, and only from the server that the session came from.
#pragma once

#include <wx/string.h>

// True when address is an https address whose host is the host of origin (the
// page's origin that the session was admitted for; ports may differ). An
// empty origin, an address with user information or a malformed host is
// never allowed.
bool ferloUpdateAddressAllowed(const wxString& address, const wxString& origin);
