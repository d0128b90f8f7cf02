// The summarisers of the command journal: which commands are journaled, and
// what of their fields the journal may show.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "util/buffer.h"
#include "wtc/capability.h"
#include "wtc/worker.h"

namespace wtc {

// What the journal keeps of one session between its commands: the page
// origin, and the print job being built (its printer and the lines written
// to each open job), so that a job is one record when it is submitted.
struct JournalSessionState : FamilyState {
    std::string origin;
    std::string printer;
    std::map<std::uint16_t, std::uint32_t> linesByJob;
    bool KeepsThread() const override { return false; }
};

// The worker's family-state slot the journal uses: no family has this number.
inline constexpr unsigned short kJournalStateSlot = 0xFFFF;

struct CommandNote {
    Capability capability = Capability::Printing;
    std::string command;
    std::string summary;
};

// The note for the command of family (fields standing just after the command
// number), or nothing when it is not journaled. codePage: the session's text
// encoding.
std::optional<CommandNote> SummariseCommand(unsigned short family, unsigned short command,
                                            util::BufferReader& fields, int codePage,
                                            JournalSessionState& state);

}  // namespace wtc
