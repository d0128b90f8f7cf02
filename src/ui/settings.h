// The agent's persistent settings (per-user file with a system-wide fallback)
// and the process-wide values loaded from them. Connection threads (pairing)
// and the main thread (tray, exit) use them at once, so every access is locked.
#pragma once

#include <wx/string.h>

#include <memory>
#include <mutex>
#include <vector>

#include "wtc/pairing_store.h"

class wxFileConfig;

namespace ui {

using wtc::Pairing;

// The desktop program holds one; it is the agent's pairing store.
class Settings : public wtc::PairingStore {
  public:
    Settings();
    ~Settings() override;
    Settings(const Settings&) = delete;
    Settings& operator=(const Settings&) = delete;

    // Opens the store (the platform's files, see settings_file.h) and loads
    // every value. Explicit file names are for tests.
    void Read(const wxString& localFile = wxString(), const wxString& globalFile = wxString());
    // Writes the values back and flushes the store. False on failure.
    bool Write();
    // Forgets the store and every value (tests, shutdown).
    void Close();

    // Values read once at start.
    unsigned short PlainPort() const;
    unsigned short TlsPort() const;
    bool UnsafeOffered() const;  // "EnableUnsafe" present
    std::string IdentifiedServerKey() const;
    std::string AnonymousServerKey() const;
    wtc::SessionKeys Keys() const { return {IdentifiedServerKey(), AnonymousServerKey()}; }

    unsigned long LogLevel() const;
    wxString ClientCertificate() const;

    // Pairings (g_pairings), in the order they were added.
    std::vector<Pairing> Pairings() const override;
    // Adds the pairing, or grants one more origin to the stored one.
    void AddPairing(const wxString& id, const wxString& origin) override;
    bool Save() override { return Write(); }
    void Revoke(const wxString& id, const wxString& origin, wtc::Capability capability) override;
    void SetGrants(const wxString& id, const wxString& origin,
                   const std::vector<wtc::CapabilityGrant>& grants) override;
    void MarkUsed(const wxString& id, const wxString& origin, wtc::Capability capability,
                  std::int64_t at) override;
    void ClearPairings();
    // Days a granted capability lasts before the user is asked again; 0: for
    // ever (read once at start).
    int PairingLifetimeDays() const;
    // Connections each server holds at once ("MaxConnections", 256 when
    // absent or not a number from 1 to 65536; read once at start).
    size_t MaxConnections() const;

    bool AllowMultiPairing() const override;
    void SetAllowMultiPairing(bool allow);

  private:
    static constexpr size_t kDefaultMaxConnections = 256;
    mutable std::mutex mutex_;
    std::unique_ptr<wxFileConfig> store_;
    unsigned long logLevel_ = 1;
    bool logOnFile_ = false;
    wxString logFileName_;
    wxString clientCertificate_;
    std::vector<Pairing> pairings_;
    bool allowMultiPairing_ = false;
    int pairingLifetimeDays_ = 0;
    size_t maxConnections_ = kDefaultMaxConnections;
    unsigned short plainPort_ = 8081;
    unsigned short tlsPort_ = 8444;
    bool unsafeOffered_ = false;
    std::string identifiedKey_;
    std::string anonymousKey_;
};

}  // namespace ui
