// Pairings kept in memory only: an agent built without a store, and tests.
#pragma once

#include <mutex>

#include "wtc/pairing_store.h"

namespace wtc {

class MemoryPairingStore : public PairingStore {
  public:
    std::vector<Pairing> Pairings() const override;
    void AddPairing(const wxString& id, const wxString& origin) override;
    void Revoke(const wxString& id, const wxString& origin, Capability capability) override;
    void SetGrants(const wxString& id, const wxString& origin,
                   const std::vector<CapabilityGrant>& grants) override;
    void MarkUsed(const wxString& id, const wxString& origin, Capability capability,
                  std::int64_t at) override;
    bool AllowMultiPairing() const override;
    bool Save() override;

    void SetAllowMultiPairing(bool allow);
    // Stores a pairing as it stands (tests: pairings of older versions).
    void Put(const Pairing& pairing);
    int SaveCount() const;

  private:
    void AddLocked(const wxString& id, const wxString& origin);
    mutable std::mutex mutex_;
    std::vector<Pairing> pairings_;
    bool allowMulti_ = false;
    int saves_ = 0;
};

}  // namespace wtc
