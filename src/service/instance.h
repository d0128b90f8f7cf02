// The machine-wide list of running agents: one fixed 24-byte record per
// agent in the instance file, keyed by the agent's TLS port.
//
// Every access to the file happens under the instance lock, which any local
// process can hold: each operation waits for it at most `lockWait` and then
// gives up, reporting it. Agents are pinged only while the lock is free.
// Everything here may run on any thread; nothing touches the user interface.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <string>

#include "util/protocol_words.h"

// One running agent, stored as is (machine byte order) in the instance file.
struct INSTANCE {
    uint32_t pid;      // process identifier
    uint32_t sid;      // session identifier of that process (getSidFromPid)
    uint16_t port;     // plain HTTP port actually bound
    uint16_t sslport;  // TLS port actually bound; the key of the record
    char version[8];   // version text, no terminator
    uint8_t zero;      // always 0
    uint8_t reserved[3];
};
static_assert(sizeof(INSTANCE) == 24, "the instance file holds 24-byte records");

// Version text this build writes into its record: the agent's version.
inline constexpr const auto& kInstanceVersion = wtc::kVersion;
static_assert(sizeof kInstanceVersion - 1 == sizeof INSTANCE::version,
              "the version fills the record's field exactly");
// Name of the lock that serialises every agent's access to the instance file.
inline constexpr char kInstanceLockName[] = "Quorix_Instances";
// File name of the instance file inside the instance folder.
inline constexpr char kInstanceFileName[] = "nstncs";
// How long an operation waits for the instance lock before giving up. The
// lock is normally held for one read or write of a small file.
inline constexpr std::chrono::milliseconds kInstanceLockWait{2000};

// What loading the instance file came to.
enum class InstanceLoad {
    Loaded,           // the map holds the file's records
    LockUnavailable,  // the instance lock stayed taken for the whole wait
    Unreadable,       // the file could not be opened or read (logged)
};

// Points the instance file and its lock at another folder (tests use a
// temporary one); an empty text restores the default ("/var/tmp/Quorix" on
// Linux, "Quorix" in the machine's shared application data on Windows).
// Folder names are UTF-8.
void wtcSetInstanceFolder(const std::string& folder);
// Returns the folder of the instance file and its lock.
std::string wtcGetInstanceFolder();

// Adds or replaces this agent's record (getpid(), its session, g_port,
// g_sslport) and drops the records of agents that no longer answer. The
// records are read under the lock, the other agents pinged with the lock
// free, and the file read again and written under the lock, so records that
// others add or remove meanwhile are kept as they are. Returns whether the
// file now holds the record; a lock not had within lockWait or an unusable
// file is logged as an error and changes nothing.
bool wtcRegisterInstance(std::chrono::milliseconds lockWait = kInstanceLockWait);
// The same for the agent whose servers bound these ports (the core's form:
// the one above reads the values the program holds).
bool wtcRegisterInstance(unsigned short port, unsigned short sslport,
                         std::chrono::milliseconds lockWait = kInstanceLockWait);
// Removes this agent's record (the one under g_sslport), dropping the
// records of agents that no longer answer the same way as registration. When
// the file holds no such record nothing is written. Returns whether the file
// is now without the record; failures as for registration.
bool wtcUnRegisterInstance(std::chrono::milliseconds lockWait = kInstanceLockWait);
bool wtcUnRegisterInstance(unsigned short sslport,
                           std::chrono::milliseconds lockWait = kInstanceLockWait);
// Fills the map with the records of the instance file; a later record with
// the same TLS port replaces an earlier one, an incomplete tail is ignored.
// On failure the map is left as it was.
InstanceLoad wtcLoadInstances(std::map<unsigned short, INSTANCE>& instances,
                              std::chrono::milliseconds lockWait = kInstanceLockWait);
// Removes from the map the records of agents that do not answer the ping
// (this agent's record, under g_sslport, is kept unasked), then replaces the
// file's contents with the map in ascending port order. Unlike registration
// this does not merge with what others wrote meanwhile. Returns false (file
// unchanged, logged) when the lock was not had within lockWait or the file
// could not be written.
bool wtcSaveInstances(std::map<unsigned short, INSTANCE>& instances,
                      std::chrono::milliseconds lockWait = kInstanceLockWait);
// The same, keeping the record under ownSslport unasked.
bool wtcSaveInstances(std::map<unsigned short, INSTANCE>& instances, unsigned short ownSslport,
                      std::chrono::milliseconds lockWait = kInstanceLockWait);

// Whether an agent answers the liveness request on the record's TLS port.
bool wtcTestInstance(const INSTANCE* instance);
// Sends the stop (stop true) or restart request to the port of each entry of
// the map, in ascending key order. False when an agent was reached but did
// not accept the request (ports where nothing listens hold no agent).
bool wtcRestartAll(std::map<int, int>& ports, bool stop);
