// What the agent writes into its journal: an admitted session, and each
// command that needs a capability, with the short summary its family's
// summariser reads from the frame. The command runs untouched: the
// summariser reads a copy of the frame reader.
#pragma once

#include "util/buffer.h"
#include "wtc/journal.h"

class Worker;

namespace wtc {
class Session;

// Journals the session that was just admitted: its origin and server.
void JournalSession(Journal& journal, const Session& session);
// Journals the command of the frame whose reader stands at the request
// identifier, when it is one that is journaled (information commands and the
// steps of a job or transfer are not). The worker's own thread only.
void JournalCommand(Worker& worker, Journal& journal, const util::BufferReader& frame);

}  // namespace wtc
