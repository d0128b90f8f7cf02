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

namespace wtc {

void SetGrantsIn(std::vector<Pairing>& pairings, const wxString& id, const wxString& origin,
                 const std::vector<CapabilityGrant>& grants) {
    auto pairing = std::find_if(pairings.begin(), pairings.end(),
                                [&](const Pairing& p) { return p.id == id; });
    if (pairing == pairings.end()) {
        pairings.push_back(Pairing{id, {}});
        pairing = pairings.end() - 1;
    }
    if (origin.empty()) {
        return;
    }
    auto at = std::find(pairing->origins.begin(), pairing->origins.end(), origin);
    if (at == pairing->origins.end()) {
        pairing->origins.push_back(origin);
        at = pairing->origins.end() - 1;
    }
    const size_t index = static_cast<size_t>(at - pairing->origins.begin());
    if (pairing->grants.size() <= index) {
        // Origins before it that were stored without capabilities keep
        // everything: they are given every capability explicitly.
        const size_t before = pairing->grants.size();
        pairing->grants.resize(pairing->origins.size());
        for (size_t i = before; i < pairing->grants.size(); ++i) {
            if (i == index) {
                continue;
            }
            for (Capability each : kAllCapabilities) {
                pairing->grants[i].push_back(CapabilityGrant{each, 0, 0});
            }
        }
    }
    pairing->grants[index] = grants;
}

bool MarkUsedIn(std::vector<Pairing>& pairings, const wxString& id, const wxString& origin,
                Capability capability, std::int64_t at) {
    for (Pairing& pairing : pairings) {
        if (pairing.id != id) {
            continue;
        }
        const auto found = std::find(pairing.origins.begin(), pairing.origins.end(), origin);
        const size_t index = static_cast<size_t>(found - pairing.origins.begin());
        if (found == pairing.origins.end() || pairing.grants.size() <= index) {
            return false;
        }
        for (CapabilityGrant& grant : pairing.grants[index]) {
            if (grant.capability == capability) {
                grant.lastUsedAt = at;
                return true;
            }
        }
        return false;
    }
    return false;
}

const std::vector<CapabilityGrant>* GrantsOf(const Pairing& pairing, const wxString& origin) {
    const auto found = std::find(pairing.origins.begin(), pairing.origins.end(), origin);
    const size_t index = static_cast<size_t>(found - pairing.origins.begin());
    if (found == pairing.origins.end() || pairing.grants.size() <= index) {
        return nullptr;
    }
    return &pairing.grants[index];
}

}  // namespace wtc
