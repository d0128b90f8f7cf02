// The bytes a connection has received and not yet consumed. Storage is taken
// when bytes arrive and given back once all are consumed, so that a
// connection waiting for its peer holds no buffer at all.
#pragma once

#include <cstddef>
#include <memory>

namespace http {

class InputBuffer {
  public:
    const char* Data() const { return storage_.get() + start_; }
    char* Data() { return storage_.get() + start_; }
    size_t Size() const { return end_ - start_; }
    bool Empty() const { return end_ == start_; }

    // Room for at least want more bytes after the held ones (moved to the
    // front or into larger storage as needed); Commit then counts the bytes
    // written there.
    char* Reserve(size_t want);
    size_t Room() const { return capacity_ - end_; }
    void Commit(size_t count) { end_ += count; }

    // Drops count bytes from the front (what Data pointed to stays valid
    // until the next Reserve or Release).
    void Consume(size_t count) { start_ += count < Size() ? count : Size(); }
    // Gives the storage back when nothing is held.
    void ReleaseIfEmpty();

  private:
    std::unique_ptr<char[]> storage_;  // uninitialised: only what was written is read
    size_t capacity_ = 0;
    size_t start_ = 0;
    size_t end_ = 0;
};

}  // namespace http
