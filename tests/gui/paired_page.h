// A page the real program already knows: its pairing is in the program's
// settings before it starts, so opening a session asks no question. And the
// field encodings that the pages' command frames are made of.
#pragma once

#include <string>

#include "gui/agent_process.h"
#include "support/test_client.h"

namespace gui_tests {

std::string U16(unsigned int value);
std::string U32(unsigned int value);
std::string Str(const std::string& bytes);       // 16-bit length, NUL-ended
std::string LargeStr(const std::string& bytes);  // 32-bit length, NUL-ended

// Stores the pairing of server "srv-<name>" (keys "<name>IdentifiedKey…")
// for https://erp.example.com; call before the agent starts.
void StorePairing(AgentProcess& agent, const std::string& name);
// Opens a TLS session (protocol version 0) as that page on the started agent.
bool OpenPairedSession(const AgentProcess& agent, const std::string& name,
                       testing_support::TestClient& client);
// One command frame and its answer block (what follows the frame's head).
std::string Ask(testing_support::TestClient& client, int requestId, int family,
                const std::string& rest);

}  // namespace gui_tests
