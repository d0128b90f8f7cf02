// The Sec-WebSocket-Accept value for a client's Sec-WebSocket-Key (RFC 6455).
#pragma once

#include <wx/string.h>

namespace http {

// Base64 of the SHA-1 of the key followed by the protocol's fixed GUID.
wxString WebSocketAcceptKey(const wxString& key);

}  // namespace http
