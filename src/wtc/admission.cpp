#include "wtc/admission.h"

#include <algorithm>
#include <iterator>
#include <vector>

#include "logging/relay.h"

namespace wtc {

namespace {

// A pairing admits the origins it was granted to. One without origins was
// stored before pairings were bound to origins (or for a client that sends
// none): its identifier alone is no proof for a page (any page that has the
// public opening key can present it), so a page's origin is asked about once.
// A client without an Origin header is no browser page and is admitted by
// such a pairing as before.
bool Grants(const Pairing& pairing, const wxString& origin) {
    if (origin.empty()) {
        return pairing.origins.empty();
    }
    return std::find(pairing.origins.begin(), pairing.origins.end(), origin) !=
           pairing.origins.end();
}

constexpr std::int64_t kDay = 24 * 60 * 60;

bool Expired(const CapabilityGrant& grant, const AdmissionRequest& request) {
    return request.lifetimeDays > 0 && request.now >= grant.grantedAt + request.lifetimeDays * kDay;
}

// A granted origin whose grants have outlived the lifetime (or whose age is
// unknown: stored without grant times) is asked about again.
bool OriginExpired(const Pairing& pairing, const AdmissionRequest& request) {
    if (request.lifetimeDays <= 0 || request.origin.empty()) {
        return false;
    }
    const std::vector<CapabilityGrant>* grants = GrantsOf(pairing, request.origin);
    return grants == nullptr ||
           std::any_of(grants->begin(), grants->end(),
                       [&](const CapabilityGrant& g) { return Expired(g, request); });
}

// What the origin may do after a Yes: what it still holds unexpired, and
// what the page asked for, granted now.
std::vector<CapabilityGrant> GrantsAfterYes(PairingStore& store, const AdmissionRequest& request) {
    const CapabilityMask asked = request.capabilities.value_or(kEveryCapability);
    std::vector<CapabilityGrant> grants;
    std::int64_t lastUsed[std::size(kAllCapabilities)] = {};
    for (const Pairing& pairing : store.Pairings()) {
        if (pairing.id != request.pairingId ||
            std::find(pairing.origins.begin(), pairing.origins.end(), request.origin) ==
                pairing.origins.end()) {
            continue;
        }
        if (const std::vector<CapabilityGrant>* held = GrantsOf(pairing, request.origin)) {
            for (const CapabilityGrant& grant : *held) {
                if ((asked & CapabilityBit(grant.capability)) != 0) {
                    lastUsed[static_cast<unsigned>(grant.capability)] = grant.lastUsedAt;
                } else if (!Expired(grant, request)) {
                    grants.push_back(grant);
                }
            }
        }
    }
    for (Capability each : kAllCapabilities) {
        if ((asked & CapabilityBit(each)) != 0) {
            grants.push_back(
                CapabilityGrant{each, request.now, lastUsed[static_cast<unsigned>(each)]});
        }
    }
    return grants;
}

bool AskAndStore(PairingStore& store, const AdmissionRequest& request, const AskUser& askUser) {
    if (!askUser || !askUser()) {
        return false;
    }
    if (request.origin.empty()) {
        store.AddPairing(request.pairingId, request.origin);
    } else {
        store.SetGrants(request.pairingId, request.origin, GrantsAfterYes(store, request));
    }
    if (!store.Save()) {
        QX_LOG_ERROR("Impossibile salvare le impostazioni");
    }
    return true;
}

}  // namespace

bool wtcDecideAdmission(PairingStore& store, const AdmissionRequest& request,
                        const AskUser& askUser) {
    if (request.pairingId.empty()) {
        return request.allowUnsecure;
    }
    const std::vector<Pairing> pairings = store.Pairings();
    if (!store.AllowMultiPairing() && !pairings.empty() &&
        pairings.front().id != request.pairingId) {
        return false;  // only the first paired server is served
    }
    for (const Pairing& pairing : pairings) {
        if (pairing.id == request.pairingId) {
            return (Grants(pairing, request.origin) && !OriginExpired(pairing, request)) ||
                   AskAndStore(store, request, askUser);
        }
        if (!store.AllowMultiPairing()) {
            break;
        }
    }
    return AskAndStore(store, request, askUser);
}

}  // namespace wtc
