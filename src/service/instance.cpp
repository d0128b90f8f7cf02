// Loading, saving, registration and removal of instance records. The
// instance lock is held only around reading or writing the file: pinging an
// agent may take a timeout per record, and a hung agent must not keep every
// other agent of the machine out of the file meanwhile.
#include "service/instance.h"

#include <algorithm>
#include <cstring>
#include <functional>

#include "logging/relay.h"
#include "service/mutex.h"
#include "service/ports.h"
#include "service/service-private.h"
#include "service/session.h"

namespace {

using InstanceMap = std::map<unsigned short, INSTANCE>;
using Milliseconds = std::chrono::milliseconds;

bool SameRecord(const INSTANCE& a, const INSTANCE& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

bool SameRecords(const InstanceMap& a, const InstanceMap& b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(),
                      [](const auto& x, const auto& y) { return SameRecord(x.second, y.second); });
}

wxString NoLockText(Milliseconds lockWait) {
    return wxString::Format("blocco delle istanze non ottenuto (attesa massima %ld ms)",
                            static_cast<long>(lockWait.count()));
}

// Logs that `what` failed for want of the lock.
void LogNoLock(const char* what, Milliseconds lockWait) {
    QX_LOG_ERROR("%s: %s", what, NoLockText(lockWait));
}

// Reads the file into a fresh map, holding the lock only for the read.
InstanceLoad ReadLocked(InstanceMap& instances, Milliseconds lockWait) {
    Mutex lock(kInstanceLockName, lockWait);
    if (!lock.IsLocked()) {
        return InstanceLoad::LockUnavailable;
    }
    return _wtcReadInstanceFile(instances) ? InstanceLoad::Loaded : InstanceLoad::Unreadable;
}

// Returns the records of the map, other than the one under ownPort, whose
// agent does not answer the ping. Called without the lock.
InstanceMap DeadRecords(const InstanceMap& instances, unsigned short ownPort) {
    InstanceMap dead;
    for (const auto& [port, record] : instances) {
        if (port != ownPort && !wtcTestInstance(&record)) {
            dead[port] = record;
        }
    }
    return dead;
}

// Takes the lock, reads the file again, drops the records found dead and
// applies the change, then writes the result when it differs from the file.
// A record dead when pinged is dropped only if it is still the same: another
// agent may have taken its port meanwhile. Returns false when the lock, the
// read or the write failed (logged as `what` fails); the file is then left.
bool Rewrite(const InstanceMap& dead, const std::function<void(InstanceMap&)>& change,
             Milliseconds lockWait, const char* what) {
    Mutex lock(kInstanceLockName, lockWait);
    if (!lock.IsLocked()) {
        LogNoLock(what, lockWait);
        return false;
    }
    InstanceMap current;
    if (!_wtcReadInstanceFile(current)) {
        QX_LOG_ERROR("%s: file delle istanze non leggibile", what);
        return false;
    }
    InstanceMap updated = current;
    for (const auto& [port, record] : dead) {
        const auto found = updated.find(port);
        if (found != updated.end() && SameRecord(found->second, record)) {
            updated.erase(found);
        }
    }
    change(updated);
    if (SameRecords(updated, current)) {
        return true;
    }
    if (!_wtcWriteInstanceFile(updated)) {
        QX_LOG_ERROR("%s: file delle istanze non scritto", what);
        return false;
    }
    return true;
}

// Reads the file for registration or removal; false (logged) on failure.
bool ReadForUpdate(InstanceMap& instances, Milliseconds lockWait, const char* what) {
    switch (ReadLocked(instances, lockWait)) {
        case InstanceLoad::Loaded:
            return true;
        case InstanceLoad::LockUnavailable:
            LogNoLock(what, lockWait);
            return false;
        case InstanceLoad::Unreadable:
            break;
    }
    QX_LOG_ERROR("%s: file delle istanze non leggibile", what);
    return false;
}

// Returns this agent's record.
INSTANCE OwnInstance(unsigned short port, unsigned short sslport) {
    INSTANCE record{};
    record.pid = static_cast<uint32_t>(wtcOwnPid());
    record.sid = getSidFromPid(record.pid);
    record.port = port;
    record.sslport = sslport;
    std::memcpy(record.version, kInstanceVersion, sizeof record.version);
    return record;
}

}  // namespace

InstanceLoad wtcLoadInstances(InstanceMap& instances, Milliseconds lockWait) {
    InstanceMap loaded;
    const InstanceLoad result = ReadLocked(loaded, lockWait);
    if (result == InstanceLoad::LockUnavailable) {
        QX_LOG_WARNING("Elenco delle istanze non letto: %s", NoLockText(lockWait));
    }
    if (result == InstanceLoad::Loaded) {
        for (const auto& [port, record] : loaded) {
            instances[port] = record;
        }
    }
    return result;
}

bool wtcSaveInstances(InstanceMap& instances, Milliseconds lockWait) {
    return wtcSaveInstances(instances, g_sslport, lockWait);
}

bool wtcSaveInstances(InstanceMap& instances, unsigned short ownPort, Milliseconds lockWait) {
    for (const auto& [port, record] : DeadRecords(instances, ownPort)) {
        instances.erase(port);
    }
    Mutex lock(kInstanceLockName, lockWait);
    if (!lock.IsLocked()) {
        LogNoLock("Salvataggio delle istanze non eseguito", lockWait);
        return false;
    }
    return _wtcWriteInstanceFile(instances);
}

bool wtcRegisterInstance(Milliseconds lockWait) {
    return wtcRegisterInstance(g_port, g_sslport, lockWait);
}

bool wtcRegisterInstance(unsigned short port, unsigned short sslport, Milliseconds lockWait) {
    const INSTANCE own = OwnInstance(port, sslport);
    const char* what = "Registrazione dell'istanza non eseguita";
    InstanceMap seen;
    if (!ReadForUpdate(seen, lockWait, what)) {
        return false;
    }
    const InstanceMap dead = DeadRecords(seen, own.sslport);
    return Rewrite(
        dead, [&own](InstanceMap& instances) { instances[own.sslport] = own; }, lockWait, what);
}

bool wtcUnRegisterInstance(Milliseconds lockWait) {
    return wtcUnRegisterInstance(g_sslport, lockWait);
}

bool wtcUnRegisterInstance(unsigned short ownPort, Milliseconds lockWait) {
    const char* what = "Rimozione dell'istanza non eseguita";
    InstanceMap seen;
    if (!ReadForUpdate(seen, lockWait, what)) {
        return false;
    }
    if (seen.count(ownPort) == 0) {
        return true;
    }
    const InstanceMap dead = DeadRecords(seen, ownPort);
    return Rewrite(
        dead, [ownPort](InstanceMap& instances) { instances.erase(ownPort); }, lockWait, what);
}
