// The machine-wide instance lock: an exclusive flock on a lock file in the
// instance folder. The kernel drops the lock when its holder dies, and the
// file is never removed, so an agent waiting on it always waits on the same
// lock as the holder. Every user of the machine can open the file, so any
// process may hold the lock for as long as it likes: taking it is always
// bounded in time, and whoever cannot have it must give up.
#pragma once

#include <chrono>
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
    int fd_ = -1;
    bool locked_ = false;
};
