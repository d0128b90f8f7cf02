// The WebSocket subprotocol the server answers with, chosen from the list a
// client offers in Sec-WebSocket-Protocol.
#pragma once

#include <wx/string.h>

namespace http {

enum class SubprotocolChoice {
    None,     // no valid token offered: the answer names no subprotocol
    Chosen,   // chosen holds the first offered token
    Illegal,  // the list holds control characters: the request is refused
};

// Takes the first comma-separated entry (spaces and tabs around it trimmed)
// that is an RFC 7230 token; the raw list is never echoed.
SubprotocolChoice ChooseSubprotocol(const wxString& offered, wxString& chosen);

}  // namespace http
