#include "service/mutex.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <wx/log.h>

#include <cerrno>

#include "service/instance.h"
#include "service/service-private.h"

Mutex::Mutex(const std::string& name) : m_name(name) {
    wxLogDebug("Mutex::Mutex - ingresso, name: '%s'", m_name);

    // Read access is enough for flock, so agents of other users can share a
    // lock file they did not create. O_NOFOLLOW: the folder is shared by
    // every user, a planted link must not redirect us.
    const std::string path = _wtcInstancePath(m_name + ".lock");
    m_fd = ::open(path.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (m_fd < 0) {
        wxLogDebug("Mutex::Mutex - Errore %d in open", errno);
        return;
    }

    int rc;
    do {
        rc = ::flock(m_fd, LOCK_EX);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        wxLogDebug("Mutex::Mutex - Errore %d in flock", errno);
        return;
    }
    m_locked = true;
    wxLogDebug("Mutex::Mutex - uscita, fd: %d", m_fd);
}

Mutex::~Mutex() {
    wxLogDebug("Mutex::~Mutex - ingresso, fd: %d", m_fd);
    // The lock file stays: removing it would let a newcomer lock a fresh file
    // while an agent still waits on the old one.
    if (m_locked && ::flock(m_fd, LOCK_UN) != 0) {
        wxLogDebug("Mutex::~Mutex - Errore %d in flock", errno);
    }
    if (m_fd >= 0 && ::close(m_fd) != 0) {
        wxLogDebug("Mutex::~Mutex - Errore %d in close", errno);
    }
    wxLogDebug("Mutex::~Mutex - uscita");
}
