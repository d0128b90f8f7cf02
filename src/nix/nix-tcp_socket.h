// One TCP socket of this machine looked up exactly by its two ends in the
// kernel's socket diagnostics: a single answer for a single socket, where a
// table (or a dump of all the sockets of a port) costs time in proportion to
// every socket on the machine.
#pragma once

#include <netinet/in.h>
#include <sys/types.h>

namespace nix {

// Who holds a socket: its owner's uid and its inode (0 when no process holds
// it any more: TIME_WAIT).
struct TcpSocketHolder {
    uid_t uid = 0;
    unsigned long inode = 0;
};

enum class TcpLookup {
    kFound,
    kAbsent,       // the kernel knows no such socket
    kUnavailable,  // the kernel could not be asked (or answered unexpectedly)
};

// The socket whose local end is `local` and whose remote end is `remote`
// (IPv4, addresses and ports in network byte order as socket addresses hold
// them); an IPv6 socket connected through IPv4-mapped addresses is found too.
TcpLookup FindTcpSocket(const sockaddr_in& local, const sockaddr_in& remote,
                        TcpSocketHolder& holder);

}  // namespace nix
