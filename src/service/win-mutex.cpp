#include <windows.h>
#include <wx/string.h>

#include <functional>

#include "logging/relay.h"
#include "service/instance.h"
#include "service/mutex.h"
#include "service/service-private.h"

namespace {

// "Global\<name>" for the machine's own folder; a folder chosen by tests
// gets a lock of its own, as the lock file in that folder does on Linux.
std::wstring MutexName(const std::string& name) {
    const std::string folder = wtcGetInstanceFolder();
    wxString full = "Global\\" + wxString::FromUTF8(name);
    if (folder != _wtcDefaultInstanceFolder()) {
        full << wxString::Format("_%zx", std::hash<std::string>()(folder));
    }
    return full.ToStdWstring();
}

HANDLE AsHandle(intptr_t handle) {
    return reinterpret_cast<HANDLE>(handle);
}

}  // namespace

Mutex::Mutex(const std::string& name, std::chrono::milliseconds wait) : name_(name) {
    QX_LOG_DEBUG("Mutex::Mutex - ingresso, name: '%s'", name_);
    const HANDLE mutex = CreateMutexW(nullptr, FALSE, MutexName(name_).c_str());
    if (mutex == nullptr) {
        QX_LOG_DEBUG("Mutex::Mutex - Errore %lu in CreateMutex", GetLastError());
        return;
    }
    handle_ = reinterpret_cast<intptr_t>(mutex);
    const DWORD waited = WaitForSingleObject(mutex, static_cast<DWORD>(wait.count()));
    // Abandoned: its holder died holding it; the file it guarded is whole
    // (each write replaces it in one call), so the lock is simply ours.
    if (waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED) {
        locked_ = true;
        QX_LOG_DEBUG("Mutex::Mutex - uscita, handle: %p", static_cast<void*>(mutex));
    } else if (waited == WAIT_TIMEOUT) {
        QX_LOG_DEBUG("Mutex::Mutex - blocco occupato oltre %ld ms",
                     static_cast<long>(wait.count()));
    } else {
        QX_LOG_DEBUG("Mutex::Mutex - Errore %lu in WaitForSingleObject", GetLastError());
    }
}

Mutex::~Mutex() {
    QX_LOG_DEBUG("Mutex::~Mutex - ingresso, handle: %p", reinterpret_cast<void*>(handle_));
    if (locked_ && !ReleaseMutex(AsHandle(handle_))) {
        QX_LOG_DEBUG("Mutex::~Mutex - Errore %lu in ReleaseMutex", GetLastError());
    }
    if (handle_ != -1) {
        CloseHandle(AsHandle(handle_));
    }
    QX_LOG_DEBUG("Mutex::~Mutex - uscita");
}
