// Which process and which login session stand behind a local connection:
// nix-session.cpp (the kernel's socket tables and /proc) and win-session.cpp
// (the extended TCP table and the process's terminal-services session).
#pragma once

#include "portability/socket_ops.h"

// Returned by getPidFromPort and getSidFromPid when nothing is found.
inline constexpr unsigned kNoId = 0xFFFFFFFFu;

// Returns the process that owns the local end 127.x.x.x:port of a TCP socket,
// `port` in network byte order as a socket address holds it, or kNoId.
unsigned getPidFromPort(unsigned short port);
// Returns the process that owns the caller's end of one accepted connection,
// or kNoId: caller is the accepted socket's peer, server its local end. The
// socket is looked up by both ends, so the cost does not grow with the
// machine's other sockets.
unsigned getPidOfConnection(const sockaddr_in& caller, const sockaddr_in& server);
// Returns the session identifier of a process (/proc/<pid>/sessionid on
// Linux) or kNoId.
unsigned getSidFromPid(unsigned pid);
// Returns this process's identifier.
unsigned wtcOwnPid();
