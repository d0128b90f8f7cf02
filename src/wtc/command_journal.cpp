#include "wtc/command_journal.h"

#include <ctime>

#include "wtc/journal-private.h"
#include "wtc/session.h"
#include "wtc/worker.h"

namespace wtc {

namespace {

std::int64_t Now() {
    return static_cast<std::int64_t>(std::time(nullptr));
}

// The worker's journal state, made on its first journaled command (the
// origin is read then, once, under the worker's connection lock).
JournalSessionState* StateOf(Worker& worker) {
    if (auto* state = static_cast<JournalSessionState*>(worker.GetFamilyState(kJournalStateSlot))) {
        return state;
    }
    auto state = std::make_unique<JournalSessionState>();
    if (!worker.WithSession([&](http::Connection&, Session& session) {
            state->origin = session.origin.utf8_string();
        })) {
        return nullptr;
    }
    return static_cast<JournalSessionState*>(
        &worker.SetFamilyState(kJournalStateSlot, std::move(state)));
}

}  // namespace

void JournalSession(Journal& journal, const Session& session) {
    const Session::Identity identity = session.GetIdentity();
    JournalRecord record;
    record.time = Now();
    record.origin = session.origin.utf8_string();
    record.capability = kSessionRecord;
    record.command = "OPEN";
    record.summary = identity.pairingId.empty()
                         ? std::string("server non identificato")
                         : "server '" + identity.serverName.utf8_string() + "' (" +
                               identity.pairingId.utf8_string() + ")";
    journal.Record(std::move(record));
}

void JournalCommand(Worker& worker, Journal& journal, const util::BufferReader& frame) {
    util::BufferReader fields = frame;
    std::uint16_t requestId = 0;
    std::uint16_t family = 0;
    std::uint16_t command = 0;
    if (!fields.GetInteger(&requestId) || !fields.GetInteger(&family) ||
        !fields.GetInteger(&command)) {
        return;
    }
    JournalSessionState* state = StateOf(worker);
    if (state == nullptr) {
        return;
    }
    std::optional<CommandNote> note =
        SummariseCommand(family, command, fields, worker.GetCodePage(), *state);
    if (!note) {
        return;
    }
    journal.Record(JournalRecord{Now(), state->origin, CapabilityName(note->capability),
                                 std::move(note->command), std::move(note->summary)});
}

}  // namespace wtc
