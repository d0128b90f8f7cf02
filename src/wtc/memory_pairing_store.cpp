#include "wtc/memory_pairing_store.h"

#include <algorithm>

namespace wtc {

std::vector<Pairing> MemoryPairingStore::Pairings() const {
    std::lock_guard<std::mutex> guard(mutex_);
    return pairings_;
}

void MemoryPairingStore::AddPairing(const wxString& id, const wxString& origin) {
    std::lock_guard<std::mutex> guard(mutex_);
    AddLocked(id, origin);
    Changed();
}

void MemoryPairingStore::AddLocked(const wxString& id, const wxString& origin) {
    for (Pairing& pairing : pairings_) {
        if (pairing.id == id) {
            if (!origin.empty() && std::find(pairing.origins.begin(), pairing.origins.end(),
                                             origin) == pairing.origins.end()) {
                pairing.origins.push_back(origin);
            }
            return;
        }
    }
    Pairing pairing{id, {}};
    if (!origin.empty()) {
        pairing.origins.push_back(origin);
    }
    pairings_.push_back(pairing);
}

void MemoryPairingStore::Revoke(const wxString& id, const wxString& origin, Capability capability) {
    std::lock_guard<std::mutex> guard(mutex_);
    RevokeIn(pairings_, id, origin, capability);
    Changed();
}

void MemoryPairingStore::SetGrants(const wxString& id, const wxString& origin,
                                   const std::vector<CapabilityGrant>& grants) {
    std::lock_guard<std::mutex> guard(mutex_);
    SetGrantsIn(pairings_, id, origin, grants);
    Changed();
}

void MemoryPairingStore::MarkUsed(const wxString& id, const wxString& origin, Capability capability,
                                  std::int64_t at) {
    std::lock_guard<std::mutex> guard(mutex_);
    MarkUsedIn(pairings_, id, origin, capability, at);
}

bool MemoryPairingStore::AllowMultiPairing() const {
    std::lock_guard<std::mutex> guard(mutex_);
    return allowMulti_;
}

bool MemoryPairingStore::Save() {
    std::lock_guard<std::mutex> guard(mutex_);
    ++saves_;
    return true;
}

void MemoryPairingStore::SetAllowMultiPairing(bool allow) {
    std::lock_guard<std::mutex> guard(mutex_);
    allowMulti_ = allow;
}

void MemoryPairingStore::Put(const Pairing& pairing) {
    std::lock_guard<std::mutex> guard(mutex_);
    pairings_.push_back(pairing);
    Changed();
}

int MemoryPairingStore::SaveCount() const {
    std::lock_guard<std::mutex> guard(mutex_);
    return saves_;
}

}  // namespace wtc
