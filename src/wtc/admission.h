// The pairing decision of session opening, apart from the wire: whether a
// server that answered its challenge is admitted, asking the user when needed.
#pragma once

#include <wx/string.h>

#include <cstdint>
#include <functional>
#include <optional>

#include "wtc/pairing_store.h"

namespace wtc {

struct AdmissionRequest {
    wxString pairingId;  // empty: the server did not identify itself
    wxString origin;     // the page's Origin header (may be empty)
    bool allowUnsecure = false;
    // The capabilities the page asked for; none: everything (a page that
    // names none). A Yes grants them to the origin.
    std::optional<CapabilityMask> capabilities = std::nullopt;
    std::int64_t now = 0;  // seconds since the epoch
    // Days a grant lasts; 0: for ever. An origin with a grant older than
    // this, or stored without grant times, is asked about again.
    int lifetimeDays = 0;
};

// Asks the desktop user; true only for an explicit Yes.
using AskUser = std::function<bool()>;

// True when the session is admitted. Stored pairings admit the origins they
// were granted to; an unknown server, a new origin of a known one, and a
// stored pairing that was never bound to an origin are asked about, and a Yes
// stores the pairing with this origin (and saves the store). With multiple
// pairings off, only the first paired server is served (others are refused
// without asking). Servers that do not identify themselves are admitted only
// with allowUnsecure, never asked about. A stored origin that lacks a
// capability the page asks for is admitted: the commands that need it ask.
bool wtcDecideAdmission(PairingStore& store, const AdmissionRequest& request,
                        const AskUser& askUser);

}  // namespace wtc
