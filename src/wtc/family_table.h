// Which handler serves each command family. Each agent has its own table,
// filled by the program at start-up (or by a test) before listening.
#pragma once

#include <map>
#include <mutex>
#include <set>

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

    // A quick command ends in a short, bounded time whatever it is asked (it
    // neither waits for the user, the network nor another program): answers
    // before it may wait for it and leave together with its own, and it may
    // run on the connection's thread (Worker::RunQuickFrameHere).
    void MarkQuick(unsigned short family, unsigned short command);
    bool IsQuick(unsigned short family, unsigned short command) const;

  private:
    mutable std::mutex mutex_;
    std::map<unsigned short, wtcFamilyHandler> handlers_;
    std::set<unsigned int> quick_;  // family << 16 | command
};

}  // namespace wtc
