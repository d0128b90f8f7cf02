// Whether the other end of an accepted loopback connection belongs to the
// agent's own user: nix-peer_owner.cpp looks the socket up in the kernel's
// tables (peer_credentials.h), win-peer_owner.cpp in the system's TCP table
// and the owning process's token.
#pragma once

#include <wx/string.h>

#include "portability/socket_ops.h"

namespace http {

// True when the peer of client (whose address is peer) runs as our user (or,
// on POSIX, as root). When false, owner says for the log who owns it instead
// (or that nobody could be found).
bool PeerIsSameUser(int client, const sockaddr_in& peer, wxString& owner);

}  // namespace http
