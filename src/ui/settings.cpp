#include "ui/settings.h"

#include <wx/fileconf.h>
#include <wx/log.h>
#include <wx/tokenzr.h>
#include <wx/uri.h>

#include <algorithm>
#include <optional>

#include "ui/settings_file.h"
#include "util/protocol_words.h"

namespace ui {

namespace {

// Beside the pairing list (whose format stays as it is): the origins each
// pairing was granted to, as "id=origin,origin;" with every part
// percent-encoded.
const char kPairingOriginsKey[] = "PairingOrigins";
// Beside those: what each origin may do, as
// "id=origin=name:granted:used+name:granted:used,origin=;" (id and origins
// percent-encoded, times in seconds since the epoch). An origin that is not
// listed was stored before capabilities and may do everything; one listed
// with nothing after its "=" may do nothing but ask.
const char kPairingGrantsKey[] = "PairingGrants";
// Days a granted capability lasts before the user is asked again; 0 or
// absent: for ever.
const char kPairingLifetimeKey[] = "PairingLifetimeDays";
const char kMaxConnectionsKey[] = "MaxConnections";
constexpr long kMostConnections = 65536;

wxString Escape(const wxString& text) {
    wxString out;
    for (wxUniChar c : text) {
        if (c == '%' || c == ';' || c == '=' || c == ',') {
            out << wxString::Format("%%%02X", static_cast<unsigned>(c.GetValue()));
        } else {
            out << c;
        }
    }
    return out;
}

wxString Unescape(const wxString& text) {
    return wxURI::Unescape(text);
}

std::string ReadKey(wxFileConfig& store, const char* key, const char* fallback) {
    wxString value;
    if (!store.Read(key, &value) || value.empty()) {
        return fallback;
    }
    return std::string(value.utf8_str());
}

wxString GrantsText(const std::vector<wtc::CapabilityGrant>& grants) {
    wxString text;
    for (const wtc::CapabilityGrant& grant : grants) {
        text << (text.empty() ? "" : "+") << wtc::CapabilityName(grant.capability) << ":"
             << wxString::Format("%lld:%lld", static_cast<long long>(grant.grantedAt),
                                 static_cast<long long>(grant.lastUsedAt));
    }
    return text;
}

// Names this build does not know are skipped (a newer version wrote them).
std::vector<wtc::CapabilityGrant> ReadGrants(const wxString& text) {
    std::vector<wtc::CapabilityGrant> grants;
    wxStringTokenizer pieces(text, "+");
    while (pieces.HasMoreTokens()) {
        wxStringTokenizer fields(pieces.GetNextToken(), ":", wxTOKEN_RET_EMPTY_ALL);
        const std::optional<wtc::Capability> capability =
            wtc::CapabilityFromName(std::string(fields.GetNextToken().utf8_str()));
        long long granted = 0;
        long long used = 0;
        fields.GetNextToken().ToLongLong(&granted);
        fields.GetNextToken().ToLongLong(&used);
        if (capability) {
            grants.push_back({*capability, granted, used});
        }
    }
    return grants;
}

void ReadPairingGrants(const wxString& text, std::vector<Pairing>& pairings) {
    wxStringTokenizer entries(text, ";");
    while (entries.HasMoreTokens()) {
        const wxString entry = entries.GetNextToken();
        const wxString id = Unescape(entry.BeforeFirst('='));
        wxStringTokenizer origins(entry.AfterFirst('='), ",");
        while (origins.HasMoreTokens()) {
            const wxString item = origins.GetNextToken();
            const wxString origin = Unescape(item.BeforeFirst('='));
            for (const Pairing& p : pairings) {
                if (p.id == id &&
                    std::find(p.origins.begin(), p.origins.end(), origin) != p.origins.end()) {
                    wtc::SetGrantsIn(pairings, id, origin, ReadGrants(item.AfterFirst('=')));
                    break;
                }
            }
        }
    }
}

wxString PairingGrantsText(const std::vector<Pairing>& pairings) {
    wxString text;
    for (const Pairing& p : pairings) {
        const size_t count = std::min(p.grants.size(), p.origins.size());
        if (count == 0) {
            continue;
        }
        text << Escape(p.id) << "=";
        for (size_t i = 0; i < count; ++i) {
            text << (i > 0 ? "," : "") << Escape(p.origins[i]) << "=" << GrantsText(p.grants[i]);
        }
        text << ";";
    }
    return text;
}

}  // namespace

Settings::Settings() = default;
Settings::~Settings() = default;

void Settings::Read(const wxString& localFile, const wxString& globalFile) {
    std::lock_guard<std::mutex> guard(mutex_);
    if (!store_) {
        store_ = OpenSettingsStore(localFile, globalFile);
    }
    wxFileConfig& store = *store_;
    logLevel_ = static_cast<unsigned long>(store.ReadLong("LogLevel", 1));
    wxLog::SetLogLevel(logLevel_);
    logOnFile_ = store.ReadBool("LogOnFile", false);
    logFileName_ = store.Read("LogFileName", wxString());
    if (store.HasEntry("ClientCertificate")) {
        clientCertificate_ = store.Read("ClientCertificate", wxString());
        store.DeleteEntry("ClientCertificate", true);
    } else {
        clientCertificate_ = store.Read("wVvHW8c8", wxString());
    }

    // "a;b;a;" gives a and b; ";a" gives an empty entry and a: empty pieces
    // are kept except the one after a final separator.
    pairings_.clear();
    const wxString list = store.Read(kPairingsKey, wxString());
    wxStringTokenizer pieces(list, ";", wxTOKEN_RET_EMPTY_ALL);
    std::vector<wxString> ids;
    while (pieces.HasMoreTokens()) {
        ids.push_back(pieces.GetNextToken());
    }
    if (!ids.empty() && list.EndsWith(";")) {
        ids.pop_back();
    }
    for (const wxString& id : ids) {
        if (std::none_of(pairings_.begin(), pairings_.end(),
                         [&](const Pairing& p) { return p.id == id; })) {
            pairings_.push_back({id, {}});
        }
    }
    wxStringTokenizer origins(store.Read(kPairingOriginsKey, wxString()), ";");
    while (origins.HasMoreTokens()) {
        const wxString entry = origins.GetNextToken();
        const wxString id = Unescape(entry.BeforeFirst('='));
        for (Pairing& p : pairings_) {
            if (p.id != id) {
                continue;
            }
            wxStringTokenizer granted(entry.AfterFirst('='), ",");
            while (granted.HasMoreTokens()) {
                p.origins.push_back(Unescape(granted.GetNextToken()));
            }
        }
    }
    ReadPairingGrants(store.Read(kPairingGrantsKey, wxString()), pairings_);
    pairingLifetimeDays_ = static_cast<int>(std::max(0L, store.ReadLong(kPairingLifetimeKey, 0)));
    const long connections = store.ReadLong(kMaxConnectionsKey, 0);
    maxConnections_ = connections >= 1 && connections <= kMostConnections
                          ? static_cast<size_t>(connections)
                          : kDefaultMaxConnections;
    Changed();
    allowMultiPairing_ = store.ReadBool("gkA3vL8d", false);
    plainPort_ = static_cast<unsigned short>(store.ReadLong("H8xHpsPf", 8081));
    tlsPort_ = static_cast<unsigned short>(store.ReadLong("DkWAqysE", 8444));
    unsafeOffered_ = store.HasEntry("EnableUnsafe");
    identifiedKey_ = ReadKey(store, "IdentifiedServerKey", wtc::kDefaultIdentifiedKey);
    anonymousKey_ = ReadKey(store, "AnonymousServerKey", wtc::kDefaultAnonymousKey);
}

bool Settings::Write() {
    std::lock_guard<std::mutex> guard(mutex_);
    if (!store_) {
        return false;
    }
    wxFileConfig& store = *store_;
    wxString list;
    wxString origins;
    for (const Pairing& p : pairings_) {
        list << p.id << ";";
        if (!p.origins.empty()) {
            origins << Escape(p.id) << "=";
            for (size_t i = 0; i < p.origins.size(); ++i) {
                origins << (i > 0 ? "," : "") << Escape(p.origins[i]);
            }
            origins << ";";
        }
    }
    bool ok = store.Write("LogLevel", static_cast<long>(wxLog::GetLogLevel()));
    ok = store.Write("LogOnFile", logOnFile_) && ok;
    ok = store.Write("LogFileName", logFileName_) && ok;
    ok = store.Write("wVvHW8c8", clientCertificate_) && ok;
    ok = store.Write(kPairingsKey, list) && ok;
    ok = store.Write("gkA3vL8d", allowMultiPairing_) && ok;
    ok = store.Write(kPairingOriginsKey, origins) && ok;
    // Written only while some origin has grants: files of pairings that all
    // predate capabilities stay as they were.
    const wxString grants = PairingGrantsText(pairings_);
    if (!grants.empty()) {
        ok = store.Write(kPairingGrantsKey, grants) && ok;
    } else if (store.HasEntry(kPairingGrantsKey)) {
        ok = store.DeleteEntry(kPairingGrantsKey, false) && ok;
    }
    return store.Flush() && ok;
}

void Settings::Close() {
    std::lock_guard<std::mutex> guard(mutex_);
    store_.reset();
    pairings_.clear();
    allowMultiPairing_ = false;
    pairingLifetimeDays_ = 0;
    maxConnections_ = kDefaultMaxConnections;
    Changed();
}

unsigned short Settings::PlainPort() const {
    std::lock_guard<std::mutex> guard(mutex_);
    return plainPort_;
}

unsigned short Settings::TlsPort() const {
    std::lock_guard<std::mutex> guard(mutex_);
    return tlsPort_;
}

bool Settings::UnsafeOffered() const {
    std::lock_guard<std::mutex> guard(mutex_);
    return unsafeOffered_;
}

std::string Settings::IdentifiedServerKey() const {
    std::lock_guard<std::mutex> guard(mutex_);
    return identifiedKey_.empty() ? std::string(wtc::kDefaultIdentifiedKey) : identifiedKey_;
}

std::string Settings::AnonymousServerKey() const {
    std::lock_guard<std::mutex> guard(mutex_);
    return anonymousKey_.empty() ? std::string(wtc::kDefaultAnonymousKey) : anonymousKey_;
}

unsigned long Settings::LogLevel() const {
    std::lock_guard<std::mutex> guard(mutex_);
    return logLevel_;
}

wxString Settings::ClientCertificate() const {
    std::lock_guard<std::mutex> guard(mutex_);
    return clientCertificate_;
}

std::vector<Pairing> Settings::Pairings() const {
    std::lock_guard<std::mutex> guard(mutex_);
    return pairings_;
}

void Settings::AddPairing(const wxString& id, const wxString& origin) {
    std::lock_guard<std::mutex> guard(mutex_);
    auto it = std::find_if(pairings_.begin(), pairings_.end(),
                           [&](const Pairing& p) { return p.id == id; });
    if (it == pairings_.end()) {
        pairings_.push_back({id, {}});
        it = pairings_.end() - 1;
    }
    if (!origin.empty() &&
        std::find(it->origins.begin(), it->origins.end(), origin) == it->origins.end()) {
        it->origins.push_back(origin);
    }
    Changed();
}

void Settings::Revoke(const wxString& id, const wxString& origin, wtc::Capability capability) {
    std::lock_guard<std::mutex> guard(mutex_);
    wtc::RevokeIn(pairings_, id, origin, capability);
    Changed();
}

void Settings::SetGrants(const wxString& id, const wxString& origin,
                         const std::vector<wtc::CapabilityGrant>& grants) {
    std::lock_guard<std::mutex> guard(mutex_);
    wtc::SetGrantsIn(pairings_, id, origin, grants);
    Changed();
}

void Settings::MarkUsed(const wxString& id, const wxString& origin, wtc::Capability capability,
                        std::int64_t at) {
    std::lock_guard<std::mutex> guard(mutex_);
    wtc::MarkUsedIn(pairings_, id, origin, capability, at);
}

void Settings::ClearPairings() {
    std::lock_guard<std::mutex> guard(mutex_);
    pairings_.clear();
    Changed();
}

size_t Settings::MaxConnections() const {
    std::lock_guard<std::mutex> guard(mutex_);
    return maxConnections_;
}

int Settings::PairingLifetimeDays() const {
    std::lock_guard<std::mutex> guard(mutex_);
    return pairingLifetimeDays_;
}

bool Settings::AllowMultiPairing() const {
    std::lock_guard<std::mutex> guard(mutex_);
    return allowMultiPairing_;
}

void Settings::SetAllowMultiPairing(bool allow) {
    std::lock_guard<std::mutex> guard(mutex_);
    allowMultiPairing_ = allow;
}

}  // namespace ui
