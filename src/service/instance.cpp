#include "service/instance.h"

#include <fcntl.h>
#include <unistd.h>
#include <wx/log.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "service/mutex.h"
#include "service/ports.h"
#include "service/service-private.h"
#include "service/session.h"

namespace {

// Opens the instance file; O_NOFOLLOW because the folder is shared by every
// user of the machine. Returns the descriptor or -1 (logged).
int _wtcOpenInstanceFile(int flags) {
    const std::string path = _wtcInstancePath(kInstanceFileName);
    const int fd = ::open(path.c_str(), flags | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd < 0) {
        wxLogError("Errore %d durante l'apertura del file delle istanze", errno);
    }
    return fd;
}

// Reads the instance file into the map; the caller holds the instance lock.
// Returns false when the file could not be read.
bool _wtcReadInstances(std::map<unsigned short, INSTANCE>& instances) {
    const int fd = _wtcOpenInstanceFile(O_RDONLY);
    if (fd < 0) {
        return false;
    }
    std::vector<char> bytes;
    char chunk[4096];
    bool ok = true;
    for (;;) {
        const ssize_t got = ::read(fd, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            wxLogError("Errore %d durante la lettura del file delle istanze", errno);
            ok = false;
            break;
        }
        if (got == 0) {
            break;
        }
        bytes.insert(bytes.end(), chunk, chunk + got);
    }
    ::close(fd);
    if (!ok) {
        return false;
    }
    // An incomplete tail (a record cut short) is ignored.
    for (size_t at = 0; at + sizeof(INSTANCE) <= bytes.size(); at += sizeof(INSTANCE)) {
        INSTANCE record;
        std::memcpy(&record, bytes.data() + at, sizeof record);
        instances[record.sslport] = record;
    }
    return true;
}

// Writes the whole buffer; returns false on failure with errno set.
bool _wtcWriteAll(int fd, const void* data, size_t size) {
    const char* at = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t put = ::write(fd, at, size);
        if (put < 0 && errno == EINTR) {
            continue;
        }
        if (put <= 0) {
            return false;
        }
        at += put;
        size -= static_cast<size_t>(put);
    }
    return true;
}

// Rewrites the instance file from the map, dropping agents that do not
// answer; the caller holds the instance lock.
void _wtcWriteInstances(std::map<unsigned short, INSTANCE>& instances) {
    const int fd = _wtcOpenInstanceFile(O_WRONLY | O_TRUNC);
    if (fd < 0) {
        return;
    }
    for (auto it = instances.begin(); it != instances.end();) {
        if (it->first != g_sslport && !wtcTestInstance(&it->second)) {
            it = instances.erase(it);
            continue;
        }
        if (!_wtcWriteAll(fd, &it->second, sizeof(INSTANCE))) {
            wxLogError("Errore %d durante la scrittura del file delle istanze", errno);
        }
        ++it;
    }
    if (::close(fd) != 0) {
        wxLogError("Errore %d durante la scrittura del file delle istanze", errno);
    }
}

// Returns this agent's record.
INSTANCE _wtcOwnInstance() {
    INSTANCE record{};
    record.pid = static_cast<uint32_t>(::getpid());
    record.sid = getSidFromPid(record.pid);
    record.port = g_port;
    record.sslport = g_sslport;
    std::memcpy(record.version, kInstanceVersion, sizeof record.version);
    return record;
}

}  // namespace

void wtcLoadInstances(std::map<unsigned short, INSTANCE>& instances) {
    Mutex lock(kInstanceLockName);
    _wtcReadInstances(instances);
}

void wtcSaveInstances(std::map<unsigned short, INSTANCE>& instances) {
    Mutex lock(kInstanceLockName);
    _wtcWriteInstances(instances);
}

// Registration and removal read, change and write the file under one hold
// of the lock: two agents starting together must not overwrite each other.
// When the file cannot be read nothing is written, so other agents' records
// are never lost to a failed read.
void wtcRegisterInstance() {
    Mutex lock(kInstanceLockName);
    std::map<unsigned short, INSTANCE> instances;
    if (!_wtcReadInstances(instances)) {
        return;
    }
    instances[g_sslport] = _wtcOwnInstance();
    _wtcWriteInstances(instances);
}

void wtcUnRegisterInstance() {
    Mutex lock(kInstanceLockName);
    std::map<unsigned short, INSTANCE> instances;
    if (!_wtcReadInstances(instances)) {
        return;
    }
    if (instances.erase(g_sslport) != 0) {
        _wtcWriteInstances(instances);
    }
}
