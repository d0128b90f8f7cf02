// The media family's process-wide sound memory, as tests observe it.
#pragma once

#include <cstddef>

// The bytes the sound memory holds room for: it grows to the largest file
// played from it since the last time a new block replaced it.
std::size_t _mediaSoundMemoryCapacity();
