// One agent per desktop session: the named mutex "Quorix_<session>", in the
// global namespace ("Global\") when the terminal services tell the session
// number. The program takes it after reading its settings and its command
// line, and ends with "Quorix risulta essere già in esecuzione." when
// another agent of the session holds it.
#pragma once

#include <wx/string.h>

namespace win {

class SessionLock {
  public:
    SessionLock() = default;
    ~SessionLock();
    SessionLock(const SessionLock&) = delete;
    SessionLock& operator=(const SessionLock&) = delete;

    // Creates the mutex. False when it already existed (another agent of
    // the session runs) or could not be created; the lock is then not held.
    bool Take();
    // The mutex's name for this process's session.
    static wxString Name();

  private:
    void* handle_ = nullptr;
};

}  // namespace win
