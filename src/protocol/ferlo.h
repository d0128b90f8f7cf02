// The companion component: the alias block that describes the desktop
// session to it, and the companion family (100).
#pragma once

#include <string>

class Worker;
namespace util {
class BufferReader;
}

// The alias block as compact JSON text (UTF-8): {"response": {...}} with the
// session, client program and folder members. Remembers the workstation number
// per server in the user's INI file and recreates the session's work and
// temporary folders.
std::string ferloBuildAlias(const char* server, unsigned short workstation, Worker* worker);

// Family 100: CALL (1) reads up to three optional strings and answers
// {"response": true}. Null for other commands.
const char* wtcFERLOCallHandler(Worker* worker, util::BufferReader& reader, unsigned int* length);
