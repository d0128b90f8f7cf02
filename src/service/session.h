// Which process and which login session stand behind a local connection:
// nix-session.cpp (the kernel's socket tables and /proc) and win-session.cpp
// (the extended TCP table and the process's terminal-services session).
#pragma once

// Returned by getPidFromPort and getSidFromPid when nothing is found.
inline constexpr unsigned kNoId = 0xFFFFFFFFu;

// Returns the process that owns the local end 127.x.x.x:port of a TCP socket,
// `port` in network byte order as a socket address holds it, or kNoId.
unsigned getPidFromPort(unsigned short port);
// Returns the session identifier of a process (/proc/<pid>/sessionid on
// Linux) or kNoId.
unsigned getSidFromPid(unsigned pid);
// Returns this process's identifier.
unsigned wtcOwnPid();
