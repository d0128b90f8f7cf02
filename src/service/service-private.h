// Declarations shared by the service's own sources (and its tests and fuzz
// targets); not part of the service's interface.
#pragma once

#include <atomic>
#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "service/instance.h"

// Returns the path of a file in the instance folder, creating the folder
// when it is missing.
std::string _wtcInstancePath(const std::string& fileName);

// The platform's part of the instance file (nix-instance_file.cpp,
// win-instance_file.cpp): the default folder; making the folder when it is
// missing, open to every user of the machine (failures logged at debug
// level: opening the file then reports them).
std::string _wtcDefaultInstanceFolder();
void _wtcMakeInstanceFolder(const std::string& folder);

// The inodes of the sockets whose local end is 127.x.x.x:hostPort (host byte
// order), in the order of one kernel socket table: the text of /proc/net/tcp
// (ipv6 false) or /proc/net/tcp6 (ipv6 true, where only IPv4 addresses
// mapped as ::ffff:127.x.x.x count). Entries without an inode (TIME_WAIT)
// are left out.
std::vector<unsigned long> _loopbackSocketInodes(std::string_view table, bool ipv6,
                                                 unsigned short hostPort);
// The same inodes as _loopbackSocketInodes over both tables, asked of the
// kernel's socket diagnostics; false when the kernel could not be asked.
bool _loopbackSocketInodesFromKernel(unsigned short hostPort, std::vector<unsigned long>& inodes);
// The process, among the numeric folders of procRoot (/proc), whose
// descriptors (procRoot/<pid>/fd/*, links "socket:[inode]") hold one of the
// sockets: the one holding the earliest inode of the list; kNoId when none.
// hint: a process tried first (kNoId: none), which holding the first inode
// ends the search; set to the process found after a full scan.
unsigned _findSocketProcess(const char* procRoot, const std::vector<unsigned long>& inodes,
                            std::atomic<unsigned>& hint);

// Adds the records held by the bytes of an instance file to the map, each
// under its TLS port: a later record with the same port replaces an earlier
// one, an incomplete tail is ignored.
void _wtcParseInstances(const void* bytes, size_t size,
                        std::map<unsigned short, INSTANCE>& instances);
// Returns the bytes of an instance file holding the map's records in
// ascending port order.
std::string _wtcFormatInstances(const std::map<unsigned short, INSTANCE>& instances);

// Reads the instance file into the map; the caller holds the instance lock.
// Returns false (logged) when the file cannot be opened or read.
bool _wtcReadInstanceFile(std::map<unsigned short, INSTANCE>& instances);
// Replaces the instance file's contents with the map's records; the caller
// holds the instance lock. Returns false (logged) on failure.
bool _wtcWriteInstanceFile(const std::map<unsigned short, INSTANCE>& instances);
