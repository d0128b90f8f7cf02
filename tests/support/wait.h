// Waiting for something another thread does, with a deadline that only
// matters when the code under test is broken.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace testing_support {

inline constexpr std::chrono::seconds kWaitLimit{15};

// Re-checks pred until it holds (true) or the limit passes (false).
inline bool Eventually(const std::function<bool()>& pred,
                       std::chrono::milliseconds limit = kWaitLimit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!pred()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::yield();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// A counter that other threads bump and tests wait on.
class EventCounter {
  public:
    void Add() {
        {
            std::lock_guard<std::mutex> guard(mutex_);
            ++count_;
        }
        changed_.notify_all();
    }
    int Count() const {
        std::lock_guard<std::mutex> guard(mutex_);
        return count_;
    }
    bool WaitFor(int atLeast) {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, kWaitLimit, [&] { return count_ >= atLeast; });
    }

  private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    int count_ = 0;
};

}  // namespace testing_support
