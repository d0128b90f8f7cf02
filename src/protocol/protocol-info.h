// The information family (111): the session's text encoding, what the server
// expects of the desktop client program, and the end of the session's worker.
#pragma once

#include "util/buffer.h"

class Worker;

const char* wtcInfoHandler(Worker* worker, util::BufferReader& reader, unsigned int* length);
