#include <windows.h>

#include "win/win-session_lock.h"

namespace win {

SessionLock::~SessionLock() {
    if (handle_ != nullptr) {
        CloseHandle(static_cast<HANDLE>(handle_));
    }
}

wxString SessionLock::Name() {
    DWORD session = 0;
    if (ProcessIdToSessionId(GetCurrentProcessId(), &session)) {
        return wxString::Format("Global\\Quorix_%lu", session);
    }
    return "Quorix_0";
}

bool SessionLock::Take() {
    if (handle_ != nullptr) {
        return true;
    }
    // The mutex is never waited on: its existence is the lock, and it goes
    // with the last handle (the agent's end, however it ends).
    const HANDLE mutex = CreateMutexW(nullptr, FALSE, Name().wc_str());
    if (mutex == nullptr) {
        return false;
    }
    if (GetLastError() == ERROR_ALREADY_EXISTS) {
        CloseHandle(mutex);
        return false;
    }
    handle_ = mutex;
    return true;
}

}  // namespace win
