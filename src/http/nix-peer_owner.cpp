#include <unistd.h>

#include <optional>

#include "http/peer_credentials.h"
#include "http/peer_owner.h"

namespace http {

bool PeerIsSameUser(int client, const sockaddr_in& peer, wxString& owner) {
    sockaddr_in local{};
    socklen_t length = sizeof local;
    std::optional<uid_t> uid;
    if (peer.sin_family == AF_INET &&
        getsockname(client, reinterpret_cast<sockaddr*>(&local), &length) == 0) {
        uid = PeerSocketOwner(peer, local);
    }
    if (uid && (*uid == geteuid() || *uid == 0)) {
        return true;
    }
    owner = uid ? wxString::Format("appartiene all'utente %u", static_cast<unsigned>(*uid))
                : wxString("proprietario sconosciuto");
    return false;
}

}  // namespace http
