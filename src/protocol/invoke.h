// Family 120, "invoke": small desktop requests written as a JSON object whose
// "action" member selects the work (host name, special folders, printing a
// screenshot, listing files, saving a URL, printing a remote PDF, a mail).
#pragma once

#include "util/buffer.h"

class Worker;

// Answers the invoke command: a new zero-terminated block and its length
// (terminator included), or null with length 0 when the frame is too short or
// the command is not 1.
const char* wtcInvokeHandler(Worker* worker, util::BufferReader& reader, unsigned int* length);
