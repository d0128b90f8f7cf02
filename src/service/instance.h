// The machine-wide list of running agents: one fixed 24-byte record per
// agent in the instance file, keyed by the agent's TLS port.
#pragma once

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
// Folder of the instance file unless wtcSetInstanceFolder chose another.
inline constexpr char kDefaultInstanceFolder[] = "/var/tmp/Quorix";

// Points the instance file and its lock at another folder (tests use a
// temporary one); an empty text restores the default.
void wtcSetInstanceFolder(const std::string& folder);
// Returns the folder of the instance file and its lock.
std::string wtcGetInstanceFolder();

// Adds or replaces this agent's record (getpid(), its session, g_port,
// g_sslport), dropping records of agents that no longer answer.
void wtcRegisterInstance();
// Removes this agent's record (the one under g_sslport) when present.
void wtcUnRegisterInstance();
// Fills the map with the records of the instance file; a later record with
// the same TLS port replaces an earlier one, an incomplete tail is ignored.
void wtcLoadInstances(std::map<unsigned short, INSTANCE>& instances);
// Rewrites the instance file from the map in ascending port order, keeping
// this agent's record and the records of agents that answer the ping; the
// dropped records are removed from the map as well.
void wtcSaveInstances(std::map<unsigned short, INSTANCE>& instances);

// Whether an agent answers the liveness request on the record's TLS port.
bool wtcTestInstance(const INSTANCE* instance);
// Sends the stop (stop true) or restart request to the port of each entry of
// the map, in ascending key order. False when an agent was reached but did
// not accept the request (ports where nothing listens hold no agent).
bool wtcRestartAll(std::map<int, int>& ports, bool stop);
