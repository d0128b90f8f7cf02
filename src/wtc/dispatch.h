// Command frame dispatch: the frame header, the family handlers, the answer.
#pragma once

#include "util/buffer.h"

class Worker;

// A family handler reads its command and fields from the reader (standing
// just after the family number) and returns a block from the C heap (freed by
// the dispatcher) with its length in *length, or null for no answer.
using wtcFamilyHandler = const char* (*)(Worker*, util::BufferReader&, unsigned int* length);

// Reads request identifier and family, calls the family's handler and appends
// request identifier, 4-byte length and answer block to the writer. False
// (nothing appended) for a short frame, an unknown family or no answer.
bool wtcParseMessage(Worker* worker, util::BufferReader& reader, util::BufferWriter& writer);

// Routes a family to its handler (null removes it). Each command family
// registers itself at start-up; tests register their own.
void wtcSetFamilyHandler(unsigned short family, wtcFamilyHandler handler);
