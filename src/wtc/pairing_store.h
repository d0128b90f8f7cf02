// Where the agent remembers which servers the desktop user has allowed, and
// for which page origins. The desktop program keeps them in its settings;
// tests keep them in memory.
#pragma once

#include <wx/string.h>

#include <string>
#include <vector>

#include "wtc/capability.h"

namespace wtc {

struct Pairing {
    wxString id;                    // the server's pairing identifier
    std::vector<wxString> origins;  // page origins it was granted to; none: not bound yet
    // What each origin may do, in the order of origins. An origin without an
    // entry here (pairings stored before capabilities) may do everything.
    std::vector<std::vector<CapabilityGrant>> grants = {};
};

class PairingStore {
  public:
    virtual ~PairingStore() = default;
    // The pairings in the order they were added.
    virtual std::vector<Pairing> Pairings() const = 0;
    // Adds the pairing, or grants one more origin to the stored one.
    virtual void AddPairing(const wxString& id, const wxString& origin) = 0;
    // Takes one capability back from one origin of a pairing; the next
    // command that needs it is refused, also on sessions already open.
    virtual void Revoke(const wxString& id, const wxString& origin, Capability capability) = 0;
    // More than one server may be paired.
    virtual bool AllowMultiPairing() const = 0;
    // Makes what was added lasting; false when it could not be saved.
    virtual bool Save() = 0;
};

// Takes the capability from the origin of the pairing with this identifier
// in the list; an origin stored without capabilities keeps all the others.
// False when there was nothing to take.
bool RevokeIn(std::vector<Pairing>& pairings, const wxString& id, const wxString& origin,
              Capability capability);

// The two shared keys with which pages open sessions.
struct SessionKeys {
    std::string identified;  // for servers that identify themselves
    std::string anonymous;   // for those that do not
};

}  // namespace wtc
