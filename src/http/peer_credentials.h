// Who owns the other end of a loopback TCP connection: found in the kernel's
// socket tables without starting any program: the socket diagnostics, or the
// text tables /proc/net/tcp and tcp6 where those cannot be asked.
#pragma once

#include <netinet/in.h>
#include <sys/types.h>

#include <optional>
#include <string_view>

namespace http {

// The uid owning the live socket whose local address is peer and whose remote
// address is local (our end of the connection); nullopt when none is found.
// Entries without an inode (TIME_WAIT, sockets their process closed) have no
// owner: they report uid 0, which must not pass for root.
std::optional<uid_t> PeerSocketOwner(const sockaddr_in& peer, const sockaddr_in& local);

// The same search in the text of one table: /proc/net/tcp (ipv6 false) or
// /proc/net/tcp6 (ipv6 true, where IPv4 peers appear as ::ffff:a.b.c.d).
std::optional<uid_t> FindSocketOwner(std::string_view table, bool ipv6, const sockaddr_in& peer,
                                     const sockaddr_in& local);

}  // namespace http
