// The owner of a loopback connection from the system's extended TCP table
// (or from a port-owner file named by QUORIX_PORT_OWNERS), and a process's
// terminal-services session.
// winsock2.h before windows.h, both before the headers that build on them.
#include <winsock2.h>
// (kept apart so that include sorting leaves the order)
#include <windows.h>
// (kept apart so that include sorting leaves the order)
#include <iphlpapi.h>
#include <ws2tcpip.h>
#include <wx/log.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <vector>

#include "logging/relay.h"
#include "service/session.h"

namespace {

// The owner that the port-owner file gives hostPort. The file, one
// "<port> <pid>" pair a line (decimal, the port in host order), is read only
// when the environment names it: wine lists every TCP endpoint with process
// 0, so its tests tell the program which process stands behind a port.
// Nothing when the variable is unset, the file unreadable or the port not
// listed.
std::optional<unsigned> OwnerFromFile(unsigned hostPort) {
    const wchar_t* path = _wgetenv(L"QUORIX_PORT_OWNERS");
    if (path == nullptr || *path == L'\0') {
        return std::nullopt;
    }
    const std::unique_ptr<FILE, int (*)(FILE*)> file(_wfopen(path, L"r"), std::fclose);
    if (!file) {
        QX_LOG_ERROR("GetPidFromPort - file dei proprietari delle porte non leggibile");
        return std::nullopt;
    }
    unsigned listedPort = 0, pid = 0;
    while (std::fscanf(file.get(), "%u %u", &listedPort, &pid) == 2) {
        if (listedPort == hostPort) {
            return pid;
        }
    }
    return std::nullopt;
}

}  // namespace

unsigned getPidFromPort(unsigned short port) {
    QX_LOG_DEBUG("GetPidFromPort - localPort: %u", static_cast<unsigned>(ntohs(port)));
    if (const std::optional<unsigned> listed = OwnerFromFile(ntohs(port))) {
        QX_LOG_DEBUG("GetPidFromPort - PID %u dal file dei proprietari delle porte", *listed);
        return *listed;
    }
    // The table grows between the size query and the read: ask again.
    std::vector<unsigned char> table;
    DWORD size = 0;
    DWORD result = ERROR_INSUFFICIENT_BUFFER;
    for (int attempt = 0; attempt < 4 && result == ERROR_INSUFFICIENT_BUFFER; ++attempt) {
        table.resize(size);
        result = GetExtendedTcpTable(table.empty() ? nullptr : table.data(), &size, FALSE, AF_INET,
                                     TCP_TABLE_OWNER_PID_ALL, 0);
    }
    if (result != NO_ERROR) {
        QX_LOG_ERROR("GetPidFromPort - GetExtendedTcpTable fallita: %lu", result);
        return kNoId;
    }
    const auto* rows = reinterpret_cast<const MIB_TCPTABLE_OWNER_PID*>(table.data());
    for (DWORD i = 0; i < rows->dwNumEntries; ++i) {
        const MIB_TCPROW_OWNER_PID& row = rows->table[i];
        // Both in network byte order; the port in the low 16 bits.
        const auto* local = reinterpret_cast<const unsigned char*>(&row.dwLocalAddr);
        if (local[0] == 127 && static_cast<unsigned short>(row.dwLocalPort) == port &&
            row.dwOwningPid != 0) {
            QX_LOG_DEBUG("GetPidFromPort - rilevato PID %lu", row.dwOwningPid);
            return row.dwOwningPid;
        }
    }
    // Not found, or found without an owner (pid 0: the system does not say).
    return kNoId;
}

unsigned getPidOfConnection(const sockaddr_in& caller, const sockaddr_in&) {
    // The extended TCP table is read whole either way.
    return getPidFromPort(caller.sin_port);
}

unsigned getSidFromPid(unsigned pid) {
    QX_LOG_DEBUG("getSidFromPid, pid: %u", pid);
    DWORD session = 0;
    if (!ProcessIdToSessionId(pid, &session)) {
        QX_LOG_ERROR("\tgetSidFromPid, errore %lu", GetLastError());
        return kNoId;
    }
    return session;
}

unsigned wtcOwnPid() {
    return GetCurrentProcessId();
}
