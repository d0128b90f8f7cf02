// The machine-wide instance lock: an exclusive flock on a lock file in the
// instance folder. The kernel drops the lock when its holder dies, and the
// file is never removed, so an agent waiting on it always waits on the same
// lock as the holder.
#pragma once

#include <string>

class Mutex {
  public:
    // Blocks until the lock named `name` (file "<name>.lock" in the instance
    // folder) is held. When the file cannot be opened or locked the failure is
    // logged and the object holds nothing: callers then go on unlocked.
    explicit Mutex(const std::string& name);
    ~Mutex();

    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;

    // Whether this object holds the lock.
    bool IsLocked() const { return m_locked; }

  private:
    std::string m_name;
    int m_fd = -1;
    bool m_locked = false;
};
