#include <algorithm>

#include "wtc/pairing_store.h"

namespace wtc {

bool RevokeIn(std::vector<Pairing>& pairings, const wxString& id, const wxString& origin,
              Capability capability) {
    const auto pairing = std::find_if(pairings.begin(), pairings.end(),
                                      [&](const Pairing& p) { return p.id == id; });
    if (pairing == pairings.end()) {
        return false;
    }
    const auto at = std::find(pairing->origins.begin(), pairing->origins.end(), origin);
    if (at == pairing->origins.end()) {
        return false;
    }
    const size_t index = static_cast<size_t>(at - pairing->origins.begin());
    if (pairing->grants.size() <= index) {
        // Stored before capabilities: everything was granted, all but this stays.
        pairing->grants.resize(pairing->origins.size());
        for (Capability each : kAllCapabilities) {
            pairing->grants[index].push_back(CapabilityGrant{each, 0, 0});
        }
    }
    std::vector<CapabilityGrant>& grants = pairing->grants[index];
    const auto removed =
        std::remove_if(grants.begin(), grants.end(),
                       [&](const CapabilityGrant& g) { return g.capability == capability; });
    const bool taken = removed != grants.end();
    grants.erase(removed, grants.end());
    return taken;
}

}  // namespace wtc
