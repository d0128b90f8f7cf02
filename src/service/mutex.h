// The machine-wide instance lock. nix-mutex.cpp: an exclusive flock on a
// lock file in the instance folder; the kernel drops the lock when its
// holder dies, and the file is never removed, so an agent waiting on it
// always waits on the same lock as the holder. win-mutex.cpp: the named
// mutex "Global\\<name>" (with the instance folder in the name when tests
// chose their own folder); a holder's death abandons it to the next waiter.
// Any process may hold the lock for as long as it likes: taking it is always
// bounded in time, and whoever cannot have it must give up.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

class Mutex {
  public:
    // Tries for at most `wait` to take the lock named `name` (file
    // "<name>.lock" in the instance folder), retrying with a growing pause.
    // Every failure (file unusable, lock still held at the end) is logged at
    // debug level and leaves the object holding nothing: see IsLocked.
    // Each object opens the file itself, so the lock also keeps apart the
    // threads of one process.
    Mutex(const std::string& name, std::chrono::milliseconds wait);
    ~Mutex();

    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;

    // Whether this object holds the lock.
    bool IsLocked() const { return locked_; }

  private:
    std::string name_;
    intptr_t handle_ = -1;  // descriptor or mutex handle
    bool locked_ = false;
};
