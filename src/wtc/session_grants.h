// What the command gate keeps for one admitted session: the pairing and
// origin whose grants its commands need, the capabilities they held when the
// store last changed, and what the user refused to add during the session.
// Shared by the session and its workers; a worker keeps it while a question
// is open, whatever happens to the connection.
#pragma once

#include <wx/string.h>

#include <cstdint>
#include <mutex>

#include "wtc/capability.h"

namespace wtc {

class SessionGrants {
  public:
    // Set once at admission, before any command: the pairing and the page's
    // origin. A session without both (a server that does not identify itself,
    // a client that is no browser page) may do everything, as before.
    SessionGrants(const wxString& pairingId, const wxString& origin, const wxString& serverName)
        : pairingId_(pairingId), origin_(origin), serverName_(serverName) {}
    const wxString& PairingId() const { return pairingId_; }
    const wxString& ServerName() const { return serverName_; }
    const wxString& Origin() const { return origin_; }
    bool Gated() const { return !pairingId_.empty() && !origin_.empty(); }

    // The capabilities held, when they were read at this store generation and
    // are still valid at now; false when they must be read again.
    bool Cached(std::uint64_t generation, std::int64_t now, CapabilityMask& held) const;
    // Remembers what was read: held until validUntil (the first expiry).
    void Remember(std::uint64_t generation, CapabilityMask held, std::int64_t validUntil);

    // The user said No to adding the capability: not asked again this session.
    bool Declined(Capability capability) const;
    void Decline(Capability capability);

    // True when the use at now should be recorded in the store: at most once
    // per interval for each capability.
    bool UseDue(Capability capability, std::int64_t now, std::int64_t interval);

  private:
    const wxString pairingId_;
    const wxString origin_;
    const wxString serverName_;
    mutable std::mutex mutex_;  // guards everything below
    bool cached_ = false;
    std::uint64_t generation_ = 0;
    CapabilityMask held_ = 0;
    std::int64_t validUntil_ = 0;
    CapabilityMask declined_ = 0;
    std::int64_t recordedUse_[5] = {};
};

}  // namespace wtc
