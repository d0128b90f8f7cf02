// Command frame dispatch: the frame header, the family handlers, the answer.
#pragma once

#include "util/buffer.h"
#include "wtc/family_table.h"

// Reads request identifier and family, calls the family's handler from the
// table and appends request identifier, 4-byte length and answer block to the
// writer. False (nothing appended) for a short frame; an unknown family or no
// answer get the platform's answer for them (unanswered_frame.h), and false
// where that is none. A command the session's pairing does not allow gets
// the refusal answer instead of running (command_gate.h).
bool wtcParseMessage(const wtc::FamilyTable& families, Worker* worker, util::BufferReader& reader,
                     util::BufferWriter& writer);
