// Family 8, media (Windows program only): a page plays a sound file, a
// system sound or an alias on the user's machine.
#pragma once

#include "util/buffer.h"

class Worker;

// Answers PLAY SOUND (command 1) with {"response": true, "status": 1} when
// the sound started, {"response": false, "status": 0} otherwise; null for
// another command or a frame too short for one.
const char* wtcMediaHandler(Worker* worker, util::BufferReader& reader, unsigned int* length);
