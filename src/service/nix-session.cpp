#include "service/session.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "logging/relay.h"
#include "nix/nix-tcp_socket.h"
#include "service/service-private.h"

namespace {

// The last caller's process, tried first next time (most often one browser
// makes every request).
std::atomic<unsigned> lastOwner{kNoId};

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The n-th blank-separated field of a line (from 0), or empty.
std::string_view Field(std::string_view line, size_t n) {
    size_t at = 0;
    for (;;) {
        while (at < line.size() && IsBlank(line[at])) {
            ++at;
        }
        size_t end = at;
        while (end < line.size() && !IsBlank(line[end])) {
            ++end;
        }
        if (end == at) {
            return {};
        }
        if (n-- == 0) {
            return line.substr(at, end - at);
        }
        at = end;
    }
}

template <typename Number>
bool ParseNumber(std::string_view text, Number& value, int base) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    return !text.empty() && error == std::errc() && end == text.data() + text.size();
}

// The 4 bytes of one 32-bit word of a table's address: the tables print each
// word as the number it makes in this host's memory (127.0.0.1 reads
// "0100007F" here).
bool WordBytes(std::string_view hex, unsigned char (&bytes)[4]) {
    uint32_t word = 0;
    if (hex.size() != 8 || !ParseNumber(hex, word, 16)) {
        return false;
    }
    std::memcpy(bytes, &word, sizeof bytes);
    return true;
}

// Whether a table's local address is 127.x.x.x:hostPort. In tcp6 an IPv4
// end of a dual-stack socket is ::ffff:127.x.x.x.
bool IsLoopbackPort(std::string_view local, bool ipv6, unsigned short hostPort) {
    const size_t digits = ipv6 ? 32 : 8;
    unsigned port = 0;
    if (local.size() <= digits || local[digits] != ':' ||
        !ParseNumber(local.substr(digits + 1), port, 16) || port != hostPort) {
        return false;
    }
    unsigned char bytes[4];
    if (ipv6) {
        static const unsigned char kMapped[4] = {0, 0, 0xFF, 0xFF};
        if (local.substr(0, 16) != "0000000000000000" || !WordBytes(local.substr(16, 8), bytes) ||
            std::memcmp(bytes, kMapped, 4) != 0) {
            return false;
        }
    }
    return WordBytes(local.substr(digits - 8, 8), bytes) && bytes[0] == 127;
}

std::string ReadProcFile(const char* path) {
    std::string text;
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return text;
    }
    char block[16384];
    for (;;) {
        const ssize_t n = ::read(fd, block, sizeof block);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        text.append(block, static_cast<size_t>(n));
    }
    ::close(fd);
    return text;
}

// Which of the sockets the descriptor folder of one process holds: the
// smallest index into inodes, or inodes.size() for none. Takes fdFolder over.
size_t HeldSocket(int fdFolder, const std::vector<unsigned long>& inodes) {
    size_t held = inodes.size();
    DIR* folder = ::fdopendir(fdFolder);
    if (folder == nullptr) {
        ::close(fdFolder);
        return held;
    }
    while (const dirent* entry = ::readdir(folder)) {
        if (entry->d_name[0] == '.') {
            continue;
        }
        char target[64];
        const ssize_t n = ::readlinkat(::dirfd(folder), entry->d_name, target, sizeof target);
        if (n < 0 && errno == EACCES) {
            break;  // a process we may not look into: none of its links will do
        }
        // "socket:[12345]"
        unsigned long inode = 0;
        if (n < 10 || std::memcmp(target, "socket:[", 8) != 0 || target[n - 1] != ']' ||
            !ParseNumber(std::string_view(target + 8, static_cast<size_t>(n) - 9), inode, 10)) {
            continue;
        }
        const size_t at =
            static_cast<size_t>(std::find(inodes.begin(), inodes.end(), inode) - inodes.begin());
        held = std::min(held, at);
        if (held == 0) {
            break;
        }
    }
    ::closedir(folder);
    return held;
}

}  // namespace

std::vector<unsigned long> _loopbackSocketInodes(std::string_view table, bool ipv6,
                                                 unsigned short hostPort) {
    std::vector<unsigned long> inodes;
    size_t at = table.find('\n');  // the first line names the columns
    while (at != std::string_view::npos && at + 1 < table.size()) {
        const size_t end = std::min(table.find('\n', at + 1), table.size());
        const std::string_view line = table.substr(at + 1, end - at - 1);
        at = end;
        // sl local rem st tx:rx tr:when retrnsmt uid timeout inode ...
        unsigned long inode = 0;
        if (IsLoopbackPort(Field(line, 1), ipv6, hostPort) &&
            ParseNumber(Field(line, 9), inode, 10) && inode != 0) {
            inodes.push_back(inode);  // 0: no socket any more (TIME_WAIT)
        }
    }
    return inodes;
}

unsigned _findSocketProcess(const char* procRoot, const std::vector<unsigned long>& inodes,
                            std::atomic<unsigned>& hint) {
    if (inodes.empty()) {
        return kNoId;
    }
    // The process that owned the last caller's socket is most often the
    // next caller too (one browser): looked at first, it spares the scan.
    const unsigned guess = hint.load(std::memory_order_relaxed);
    if (guess != kNoId) {
        const std::string folder = std::string(procRoot) + "/" + std::to_string(guess) + "/fd";
        const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd >= 0 && HeldSocket(fd, inodes) == 0) {
            return guess;
        }
    }
    DIR* processes = ::opendir(procRoot);
    if (processes == nullptr) {
        return kNoId;
    }
    // The socket listed first wins, as in the table; a later one only when
    // no process holds an earlier one.
    unsigned best = kNoId;
    size_t bestIndex = inodes.size();
    while (const dirent* entry = ::readdir(processes)) {
        unsigned pid = 0;
        if (!ParseNumber(std::string_view(entry->d_name), pid, 10)) {
            continue;
        }
        const std::string folder = std::string(entry->d_name) + "/fd";
        // Another user's descriptors cannot be read: the open fails at once.
        const int fd =
            ::openat(::dirfd(processes), folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        const size_t held = fd >= 0 ? HeldSocket(fd, inodes) : inodes.size();
        if (held < bestIndex) {
            best = pid;
            bestIndex = held;
            if (held == 0) {
                break;
            }
        }
    }
    ::closedir(processes);
    if (best != kNoId) {
        hint.store(best, std::memory_order_relaxed);
    }
    return best;
}

unsigned getPidFromPort(unsigned short port) {
    const unsigned short hostPort = ntohs(port);
    QX_LOG_DEBUG("getPidFromPort, porta: %d", static_cast<int>(hostPort));
    // Ask the kernel for the port's sockets alone; its text tables are the
    // fallback (formatted whole: milliseconds with thousands of sockets).
    std::vector<unsigned long> inodes;
    if (!_loopbackSocketInodesFromKernel(hostPort, inodes)) {
        inodes = _loopbackSocketInodes(ReadProcFile("/proc/net/tcp"), false, hostPort);
        const std::vector<unsigned long> mapped =
            _loopbackSocketInodes(ReadProcFile("/proc/net/tcp6"), true, hostPort);
        inodes.insert(inodes.end(), mapped.begin(), mapped.end());
    }
    const unsigned pid = _findSocketProcess("/proc", inodes, lastOwner);
    if (pid != kNoId) {
        QX_LOG_DEBUG("\tgetPidFromPort, trovato processo: %u", pid);
    }
    return pid;
}

unsigned getPidOfConnection(const sockaddr_in& caller, const sockaddr_in& server) {
    nix::TcpSocketHolder holder;
    switch (nix::FindTcpSocket(caller, server, holder)) {
        case nix::TcpLookup::kFound:
            break;
        case nix::TcpLookup::kAbsent:
            return kNoId;
        case nix::TcpLookup::kUnavailable:
            return getPidFromPort(caller.sin_port);
    }
    if (holder.inode == 0) {
        return kNoId;  // closed by its process (TIME_WAIT)
    }
    return _findSocketProcess("/proc", {holder.inode}, lastOwner);
}

unsigned getSidFromPid(unsigned pid) {
    QX_LOG_DEBUG("getSidFromPid, pid: %u", pid);
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%u/sessionid", pid);
    FILE* file = std::fopen(path, "re");
    if (file == nullptr) {
        QX_LOG_ERROR("\tgetSidFromPid, errore fopen, errno: %d", errno);
        return kNoId;
    }
    char line[100] = {};
    const bool read = std::fgets(line, sizeof line, file) != nullptr;
    std::fclose(file);
    const unsigned sid = read ? static_cast<unsigned>(std::strtoul(line, nullptr, 10)) : 0;
    QX_LOG_DEBUG("\tgetSidFromPid, trovata sessionid: %u", sid);
    return sid;
}

unsigned wtcOwnPid() {
    return static_cast<unsigned>(::getpid());
}
