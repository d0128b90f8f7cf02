#include "wtc/command_gate.h"

#include <wx/defs.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <limits>
#include <vector>

#include "json/json.h"
#include "logging/relay.h"
#include "wtc/agent.h"
#include "wtc/command_capability.h"
#include "wtc/session_grants.h"
#include "wtc/worker.h"

namespace wtc {

namespace {

// How often a waiting question checks that its page is still there.
constexpr int kPollMs = 200;
// A capability's last use is noted in the store at most this often per
// session, and the settings are written for it at most this often.
constexpr std::int64_t kUseNoteSeconds = 60;
constexpr std::int64_t kUseSaveSeconds = 600;
constexpr std::int64_t kForever = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kDay = 24 * 60 * 60;

// The invoke request's action, read from a copy of the reader.
std::string InvokeAction(const util::BufferReader& at, int codePage) {
    util::BufferReader reader = at;
    unsigned short command = 0;
    wxString text;
    if (!reader.GetInteger(&command) || !reader.GetLargeString(&text, codePage)) {
        return std::string();
    }
    util::JsonValue request;
    util::JsonReader::Parse(text, request, true);
    if (!request.IsObject() || !request.HasMember("action")) {
        return std::string();
    }
    return std::string(request["action"].AsString().utf8_str());
}

unsigned short CommandOf(const util::BufferReader& at) {
    util::BufferReader reader = at;
    unsigned short command = 0;
    reader.GetInteger(&command);
    return command;
}

struct Holding {
    bool bound = false;  // the pairing still has the origin
    CapabilityMask held = 0;
    std::int64_t validUntil = kForever;
    std::vector<CapabilityGrant> grants;  // the origin's grants (bound, not everything)
    bool everything = false;              // stored without capabilities
};

// What the origin holds now, from the store. A grant older than the lifetime
// is not held (its renewal is asked as for a missing one).
Holding ReadHolding(PairingStore& store, const SessionGrants& session, int lifetimeDays,
                    std::int64_t now) {
    Holding holding;
    for (const Pairing& pairing : store.Pairings()) {
        if (pairing.id != session.PairingId() ||
            std::find(pairing.origins.begin(), pairing.origins.end(), session.Origin()) ==
                pairing.origins.end()) {
            continue;
        }
        holding.bound = true;
        const std::vector<CapabilityGrant>* grants = GrantsOf(pairing, session.Origin());
        if (grants == nullptr) {
            holding.everything = true;
            holding.held = kEveryCapability;
            return holding;
        }
        holding.grants = *grants;
        for (const CapabilityGrant& grant : *grants) {
            const std::int64_t ends =
                lifetimeDays > 0 ? grant.grantedAt + lifetimeDays * kDay : kForever;
            if (now < ends) {
                holding.held |= CapabilityBit(grant.capability);
                holding.validUntil = std::min(holding.validUntil, ends);
            }
        }
        return holding;
    }
    return holding;
}

CapabilityMask HeldNow(AgentServices& services, SessionGrants& session, std::int64_t now) {
    PairingStore& store = services.Pairings();
    const std::uint64_t generation = store.Generation();
    CapabilityMask held = 0;
    if (session.Cached(generation, now, held)) {
        return held;
    }
    const Holding holding = ReadHolding(store, session, services.PairingLifetimeDays(), now);
    session.Remember(generation, holding.held, holding.validUntil);
    return holding.held;
}

void NoteUse(AgentServices& services, SessionGrants& session, Capability capability,
             std::int64_t now) {
    if (!session.UseDue(capability, now, kUseNoteSeconds)) {
        return;
    }
    services.Pairings().MarkUsed(session.PairingId(), session.Origin(), capability, now);
    if (services.UsageSaveDue(now, kUseSaveSeconds) && !services.Pairings().Save()) {
        QX_LOG_ERROR("Impossibile salvare le impostazioni");
    }
}

// Asks whether to add the capability; true when it was added (or another
// question of the same server added it meanwhile).
bool AskToAdd(Worker& worker, SessionGrants& session, Capability capability) {
    AgentServices& services = worker.GetServices();
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(services.QuestionTimeoutMs());
    const std::function<bool()> stillWanted = [&worker, deadline] {
        return std::chrono::steady_clock::now() < deadline && worker.PageStillThere();
    };
    const QuestionSlot slot(services.Questions(), session.PairingId(), stillWanted, kPollMs);
    if (!slot.Held()) {
        return false;
    }
    // The question held before may have settled it.
    const std::int64_t now = static_cast<std::int64_t>(std::time(nullptr));
    if ((HeldNow(services, session, now) & CapabilityBit(capability)) != 0) {
        return true;
    }
    if (session.Declined(capability)) {
        return false;
    }
    MessageBoxRequest request;
    request.message = wtcExtensionQuestion(session.ServerName(), session.Origin(), capability);
    request.style = wxYES_NO | wxICON_QUESTION;
    request.stillWanted = stillWanted;
    if (worker.GetDesk().MessageBox(request) != kDeskYes) {
        session.Decline(capability);
        return false;
    }
    PairingStore& store = services.Pairings();
    const std::int64_t answeredAt = static_cast<std::int64_t>(std::time(nullptr));
    Holding holding = ReadHolding(store, session, services.PairingLifetimeDays(), answeredAt);
    if (!holding.bound) {
        return false;  // the pairing was taken away while the question was open
    }
    if (holding.everything) {
        return true;
    }
    std::vector<CapabilityGrant>& grants = holding.grants;
    grants.erase(
        std::remove_if(grants.begin(), grants.end(),
                       [&](const CapabilityGrant& g) { return g.capability == capability; }),
        grants.end());
    grants.push_back(CapabilityGrant{capability, answeredAt, answeredAt});
    store.SetGrants(session.PairingId(), session.Origin(), grants);
    if (!store.Save()) {
        QX_LOG_ERROR("Impossibile salvare le impostazioni");
    }
    return true;
}

// The capability the command needs in a gated session; nothing when the
// session is not gated or the command needs none.
std::optional<Capability> GatedCapability(Worker& worker, unsigned short family,
                                          const util::BufferReader& reader) {
    const std::shared_ptr<SessionGrants>& session = worker.GetSessionGrants();
    if (!session || !session->Gated()) {
        return std::nullopt;
    }
    return family == kInvokeFamily ? CommandCapability(family, CommandOf(reader),
                                                       InvokeAction(reader, worker.GetCodePage()))
                                   : CommandCapability(family, CommandOf(reader));
}

}  // namespace

std::optional<Capability> wtcGateCommand(Worker& worker, unsigned short family,
                                         const util::BufferReader& reader) {
    const std::shared_ptr<SessionGrants>& session = worker.GetSessionGrants();
    const std::optional<Capability> needed = GatedCapability(worker, family, reader);
    if (!needed) {
        return std::nullopt;
    }
    AgentServices& services = worker.GetServices();
    const std::int64_t now = static_cast<std::int64_t>(std::time(nullptr));
    if (wtcSessionHolds(services, *session, *needed, now)) {
        return std::nullopt;
    }
    if (session->Declined(*needed) || !AskToAdd(worker, *session, *needed)) {
        QX_LOG_MESSAGE("Comando %hu rifiutato: l'origine %s non ha il permesso '%s'", family,
                       session->Origin(), CapabilityName(*needed));
        return needed;
    }
    NoteUse(services, *session, *needed, now);
    return std::nullopt;
}

bool wtcGateSettlesAtOnce(Worker& worker, unsigned short family, const util::BufferReader& reader) {
    const std::optional<Capability> needed = GatedCapability(worker, family, reader);
    const std::shared_ptr<SessionGrants>& session = worker.GetSessionGrants();
    if (!needed || session->Declined(*needed)) {
        return true;
    }
    const std::int64_t now = static_cast<std::int64_t>(std::time(nullptr));
    return (HeldNow(worker.GetServices(), *session, now) & CapabilityBit(*needed)) != 0;
}

bool wtcSessionHolds(AgentServices& services, SessionGrants& session, Capability capability,
                     std::int64_t now) {
    if ((HeldNow(services, session, now) & CapabilityBit(capability)) == 0) {
        return false;
    }
    NoteUse(services, session, capability, now);
    return true;
}

std::string wtcRefusalText(Capability capability) {
    std::string text =
        std::string("{\"response\": false, \"refused\": \"") + CapabilityName(capability) + "\"}";
    text.push_back('\0');
    return text;
}

wxString wtcCapabilityDescription(Capability capability) {
    switch (capability) {
        case Capability::Printing:
            return "stampa";
        case Capability::Files:
            return "lettura e scrittura di file";
        case Capability::Programs:
            return "avvio di programmi";
        case Capability::Clipboard:
            return "appunti";
        case Capability::Network:
            return "connessioni di rete";
    }
    return wxString();
}

wxString wtcRequestedCapabilitiesLine(const std::optional<CapabilityMask>& requested) {
    wxString names;
    for (Capability each : kAllCapabilities) {
        if ((requested.value_or(kEveryCapability) & CapabilityBit(each)) != 0) {
            names << (names.empty() ? "" : ", ") << wtcCapabilityDescription(each);
        }
    }
    if (!requested) {
        return "\tpermessi richiesti => tutti (" + names + ").\r\n";
    }
    if (names.empty()) {
        return "\tpermessi richiesti => nessuno (solo informazioni sulla postazione).\r\n";
    }
    return "\tpermessi richiesti => " + names + ".\r\n";
}

wxString wtcExtensionQuestion(const wxString& serverName, const wxString& origin,
                              Capability capability) {
    return wxString::Format(
        "Il server '%s' (origine => %s) chiede a Quorix su questa postazione un permesso "
        "che non gli era stato concesso:\r\n\t%s.\r\n\r\nConsentire?",
        serverName, origin, wtcCapabilityDescription(capability));
}

}  // namespace wtc
