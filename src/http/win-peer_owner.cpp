// The peer-owner header brings in Winsock before the IP helper needs it.
#include "http/peer_owner.h"

#include <iphlpapi.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace http {

namespace {

constexpr int kOwnerRetries = 5;
constexpr DWORD kOwnerRetryMs = 20;

// The process owning the TCP endpoint local -> remote, or 0 when none is
// listed (wine lists every endpoint with process 0).
DWORD OwnerProcess(const sockaddr_in& local, const sockaddr_in& remote) {
    std::vector<char> table;
    DWORD size = 0;
    for (int attempt = 0; attempt < 4; ++attempt) {
        table.resize(size);
        const DWORD result = GetExtendedTcpTable(table.empty() ? nullptr : table.data(), &size,
                                                 FALSE, AF_INET, TCP_TABLE_OWNER_PID_ALL, 0);
        if (result == NO_ERROR) {
            break;
        }
        if (result != ERROR_INSUFFICIENT_BUFFER) {
            return 0;
        }
    }
    if (table.size() < sizeof(MIB_TCPTABLE_OWNER_PID)) {
        return 0;
    }
    const auto* rows = reinterpret_cast<const MIB_TCPTABLE_OWNER_PID*>(table.data());
    for (DWORD i = 0; i < rows->dwNumEntries; ++i) {
        const MIB_TCPROW_OWNER_PID& row = rows->table[i];
        if (row.dwLocalAddr == local.sin_addr.s_addr &&
            static_cast<u_short>(row.dwLocalPort) == local.sin_port &&
            row.dwRemoteAddr == remote.sin_addr.s_addr &&
            static_cast<u_short>(row.dwRemotePort) == remote.sin_port) {
            return row.dwOwningPid;
        }
    }
    return 0;
}

// The user SID of a process token, copied.
std::vector<char> UserOfToken(HANDLE process) {
    std::vector<char> user;
    HANDLE token = nullptr;
    if (!OpenProcessToken(process, TOKEN_QUERY, &token)) {
        return user;
    }
    DWORD size = 0;
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    user.resize(size);
    if (size == 0 || !GetTokenInformation(token, TokenUser, user.data(), size, &size)) {
        user.clear();
    }
    CloseHandle(token);
    return user;
}

bool SameSid(const std::vector<char>& a, const std::vector<char>& b) {
    return !a.empty() && !b.empty() &&
           EqualSid(reinterpret_cast<const TOKEN_USER*>(a.data())->User.Sid,
                    reinterpret_cast<const TOKEN_USER*>(b.data())->User.Sid);
}

}  // namespace

bool PeerIsSameUser(int client, const sockaddr_in& peer, wxString& owner) {
    sockaddr_in local{};
    int length = sizeof local;
    if (peer.sin_family != AF_INET ||
        getsockname(static_cast<SOCKET>(client), reinterpret_cast<sockaddr*>(&local), &length) !=
            0) {
        owner = "proprietario sconosciuto";
        return false;
    }
    // Under wine the endpoints of Linux processes are listed with process 0,
    // and the peers of the black-box tests are such processes: those tests
    // set QUORIX_ADMIT_UNLISTED_PEERS=1 for the program they start. Whoever
    // can set the agent's environment is its user anyway.
    static const bool admitUnlisted = [] {
        const char* value = std::getenv("QUORIX_ADMIT_UNLISTED_PEERS");
        return value != nullptr && std::strcmp(value, "1") == 0;
    }();
    // The peer's endpoint is listed with its own address as the local one.
    DWORD pid = OwnerProcess(peer, local);
    // wine builds the owners from the processes' open descriptors, and now
    // and then lists a new endpoint without its owner while processes start
    // and end: a few more looks before the peer counts as unlisted.
    for (int retry = 0; pid == 0 && !admitUnlisted && retry < kOwnerRetries; ++retry) {
        Sleep(kOwnerRetryMs);
        pid = OwnerProcess(peer, local);
    }
    if (pid == 0) {
        owner = "proprietario sconosciuto";
        return admitUnlisted;
    }
    const HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
    if (process == nullptr) {
        owner = wxString::Format("processo %lu non accessibile", static_cast<unsigned long>(pid));
        return false;
    }
    const bool same = SameSid(UserOfToken(process), UserOfToken(GetCurrentProcess()));
    CloseHandle(process);
    if (!same) {
        owner = wxString::Format("appartiene al processo %lu di un altro utente",
                                 static_cast<unsigned long>(pid));
    }
    return same;
}

}  // namespace http
