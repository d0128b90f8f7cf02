// Which handler serves each command family. Each agent has its own table,
// filled by the program at start-up (or by a test) before listening.
#pragma once

#include <map>
#include <mutex>

#include "util/buffer.h"

class Worker;

// A family handler reads its command and fields from the reader (standing
// just after the family number) and returns a block from the C heap (freed by
// the dispatcher) with its length in *length, or null for no answer.
using wtcFamilyHandler = const char* (*)(Worker*, util::BufferReader&, unsigned int* length);

namespace wtc {

class FamilyTable {
  public:
    // Routes a family to its handler (null removes it).
    void Set(unsigned short family, wtcFamilyHandler handler);
    // The family's handler, or null.
    wtcFamilyHandler Find(unsigned short family) const;

  private:
    mutable std::mutex mutex_;
    std::map<unsigned short, wtcFamilyHandler> handlers_;
};

}  // namespace wtc
