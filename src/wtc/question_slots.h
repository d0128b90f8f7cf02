// At most one pairing question per server identity on the desktop at a time:
// a page that retries while its first question is still open waits for that
// question to be over instead of stacking a second one.
#pragma once

#include <wx/string.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <set>

namespace wtc {

class QuestionSlots {
  public:
    // Takes the slot of the identity, waiting while another holds it; gives up
    // (false) as soon as stillWanted answers false. stillWanted is asked at
    // least every pollMs.
    bool Acquire(const wxString& identity, const std::function<bool()>& stillWanted, int pollMs);
    void Release(const wxString& identity);

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::set<wxString> taken_;
};

// Holds a slot for its lifetime (when it got one).
class QuestionSlot {
  public:
    QuestionSlot(QuestionSlots& slots, const wxString& identity,
                 const std::function<bool()>& stillWanted, int pollMs)
        : slots_(slots), identity_(identity), held_(slots.Acquire(identity, stillWanted, pollMs)) {}
    ~QuestionSlot() {
        if (held_) {
            slots_.Release(identity_);
        }
    }
    QuestionSlot(const QuestionSlot&) = delete;
    QuestionSlot& operator=(const QuestionSlot&) = delete;
    bool Held() const { return held_; }

  private:
    QuestionSlots& slots_;
    wxString identity_;
    bool held_;
};

}  // namespace wtc
