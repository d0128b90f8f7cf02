// Where the agent remembers which servers the desktop user has allowed, and
// for which page origins. The desktop program keeps them in its settings;
// tests keep them in memory.
#pragma once

#include <wx/string.h>

#include <atomic>
#include <cstdint>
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
    // Sets exactly what the origin of the pairing may do, adding the pairing
    // and the origin when they are missing (origin not empty).
    virtual void SetGrants(const wxString& id, const wxString& origin,
                           const std::vector<CapabilityGrant>& grants) = 0;
    // Notes when the origin last used a capability it holds: in memory only,
    // lasting with the next Save.
    virtual void MarkUsed(const wxString& id, const wxString& origin, Capability capability,
                          std::int64_t at) = 0;
    // Changes whenever what an origin may do changes (not for MarkUsed):
    // open sessions read the grants again only then.
    std::uint64_t Generation() const { return generation_.load(std::memory_order_acquire); }
    // More than one server may be paired.
    virtual bool AllowMultiPairing() const = 0;
    // Makes what was added lasting; false when it could not be saved.
    virtual bool Save() = 0;

  protected:
    // Called by every change of pairings, origins or grants, after the change.
    void Changed() { generation_.fetch_add(1, std::memory_order_acq_rel); }

  private:
    std::atomic<std::uint64_t> generation_{0};
};

// Takes the capability from the origin of the pairing with this identifier
// in the list; an origin stored without capabilities keeps all the others.
// False when there was nothing to take.
bool RevokeIn(std::vector<Pairing>& pairings, const wxString& id, const wxString& origin,
              Capability capability);

// Sets the grants of the origin of the pairing in the list (see SetGrants).
void SetGrantsIn(std::vector<Pairing>& pairings, const wxString& id, const wxString& origin,
                 const std::vector<CapabilityGrant>& grants);
// Records the use; false when the origin holds no such grant (or was stored
// without capabilities).
bool MarkUsedIn(std::vector<Pairing>& pairings, const wxString& id, const wxString& origin,
                Capability capability, std::int64_t at);
// The grants of the origin of the pairing: null when the origin was stored
// without capabilities (it may do everything); call only for a bound origin.
const std::vector<CapabilityGrant>* GrantsOf(const Pairing& pairing, const wxString& origin);

// The two shared keys with which pages open sessions.
struct SessionKeys {
    std::string identified;  // for servers that identify themselves
    std::string anonymous;   // for those that do not
};

}  // namespace wtc
