// Declarations the service files share with each other and their tests; not
// for other callers.
#pragma once

#include <string>
#include <string_view>

// Returns the path of a file in the instance folder, creating the folder
// (0777 less the umask) when it is missing.
std::string _wtcInstancePath(const std::string& fileName);

// Returns the process identifier that `netstat -atpn` output gives for the
// local address 127.x.x.x:hostPort (host byte order), or kNoId.
unsigned _getPidFromNetstat(std::string_view output, unsigned short hostPort);
