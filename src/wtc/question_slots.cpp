#include "wtc/question_slots.h"

#include <chrono>

namespace wtc {

bool QuestionSlots::Acquire(const wxString& identity, const std::function<bool()>& stillWanted,
                            int pollMs) {
    std::unique_lock<std::mutex> lock(mutex_);
    while (taken_.count(identity) != 0) {
        changed_.wait_for(lock, std::chrono::milliseconds(pollMs));
        if (taken_.count(identity) != 0 && stillWanted && !stillWanted()) {
            return false;
        }
    }
    taken_.insert(identity);
    return true;
}

void QuestionSlots::Release(const wxString& identity) {
    {
        std::lock_guard<std::mutex> guard(mutex_);
        taken_.erase(identity);
    }
    changed_.notify_all();
}

}  // namespace wtc
