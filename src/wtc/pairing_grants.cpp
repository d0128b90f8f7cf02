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
        // Origins stored before capabilities were granted everything: each one
        // given an entry here keeps it (all but this capability, for this one).
        const size_t before = pairing->grants.size();
        pairing->grants.resize(pairing->origins.size());
        for (size_t i = before; i < pairing->grants.size(); ++i) {
            for (Capability each : kAllCapabilities) {
                pairing->grants[i].push_back(CapabilityGrant{each, 0, 0});
            }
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
