// The command gate: before a command runs, whether the session's pairing
// grants its page origin the capability the command needs. A command without
// it is refused without running, after the desktop user was asked once per
// session whether to add it (a Yes adds it and the command runs).
#pragma once

#include <wx/string.h>

#include <cstdint>
#include <optional>
#include <string>

#include "util/buffer.h"
#include "wtc/capability.h"

class Worker;

namespace wtc {

// Nothing when the command may run; otherwise the capability it lacks. The
// reader stands after the family number and is not moved. May wait for the
// user's answer.
std::optional<Capability> wtcGateCommand(Worker& worker, unsigned short family,
                                         const util::BufferReader& reader);

// Whether the gate settles the command without a question to the user: it
// needs no capability, the session holds it, or the user declined it already.
// The reader stands after the family number and is not moved.
bool wtcGateSettlesAtOnce(Worker& worker, unsigned short family, const util::BufferReader& reader);

class AgentServices;
class SessionGrants;

// Whether the session's origin holds the capability at now (seconds since the
// epoch), noting the use. While the store has not changed since the last
// command it reads nothing of the store: the cost of every gated command.
bool wtcSessionHolds(AgentServices& services, SessionGrants& session, Capability capability,
                     std::int64_t now);

// The answer text of a refused command, with its terminating zero byte:
// {"response": false, "refused": "<capability>"}.
std::string wtcRefusalText(Capability capability);

// The question that asks to add a capability to a site's pairing.
wxString wtcExtensionQuestion(const wxString& serverName, const wxString& origin,
                              Capability capability);
// The line of the pairing question that names what the page asks for
// ("Permessi richiesti => stampa, appunti."); a page that names nothing asks
// for everything.
wxString wtcRequestedCapabilitiesLine(const std::optional<CapabilityMask>& requested);
// A capability as the desktop user reads it ("stampa", "file e cartelle"...).
wxString wtcCapabilityDescription(Capability capability);

}  // namespace wtc
