#include "wtc/admission.h"

#include <wx/log.h>

#include <algorithm>
#include <vector>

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

bool AskAndStore(PairingStore& store, const AdmissionRequest& request, const AskUser& askUser) {
    if (!askUser || !askUser()) {
        return false;
    }
    store.AddPairing(request.pairingId, request.origin);
    if (!store.Save()) {
        wxLogError("Impossibile salvare le impostazioni");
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
            return Grants(pairing, request.origin) || AskAndStore(store, request, askUser);
        }
        if (!store.AllowMultiPairing()) {
            break;
        }
    }
    return AskAndStore(store, request, askUser);
}

}  // namespace wtc
