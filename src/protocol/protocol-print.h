// The print family (1): the session's printer and its jobs, the printer
// descriptions and PDF printing.
#pragma once

class Worker;
namespace util {
class BufferReader;
}

// Reads the sub-command and its fields and answers with a C-heap JSON text
// (its terminator counted in *length), or null for a number without
// sub-command (the frame then gets no answer).
const char* wtcPrintHandler(Worker* worker, util::BufferReader& reader, unsigned int* length);
