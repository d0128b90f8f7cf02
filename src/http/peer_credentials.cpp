#include "http/peer_credentials.h"

#include <array>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "nix/nix-tcp_socket.h"

namespace http {

namespace {

// An endpoint as the tables print it: 16 address bytes (IPv4 mapped into
// IPv6) and the port in host order.
struct Endpoint {
    std::array<uint8_t, 16> address{};
    uint16_t port = 0;
    bool operator==(const Endpoint&) const = default;
};

Endpoint FromSocketAddress(const sockaddr_in& socketAddress) {
    Endpoint e;
    e.address[10] = 0xFF;
    e.address[11] = 0xFF;
    std::memcpy(e.address.data() + 12, &socketAddress.sin_addr.s_addr, 4);
    e.port = ntohs(socketAddress.sin_port);
    return e;
}

bool ParseHex(std::string_view text, uint32_t& value) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
    return error == std::errc() && end == text.data() + text.size();
}

// "0100007F:1F90" (tcp) or 32 hex digits and a port (tcp6). Each group of 8
// digits is a 32-bit word of the address as it lies in memory.
bool ParseEndpoint(std::string_view text, bool ipv6, Endpoint& e) {
    const size_t colon = text.find(':');
    const size_t digits = ipv6 ? 32 : 8;
    uint32_t port = 0;
    if (colon != digits || !ParseHex(text.substr(colon + 1), port) || port > 0xFFFF) {
        return false;
    }
    e = Endpoint();
    for (size_t word = 0; word < digits / 8; ++word) {
        uint32_t value = 0;
        if (!ParseHex(text.substr(word * 8, 8), value)) {
            return false;
        }
        std::memcpy(e.address.data() + (ipv6 ? word * 4 : 12), &value, 4);
    }
    if (!ipv6) {
        e.address[10] = 0xFF;
        e.address[11] = 0xFF;
    }
    e.port = static_cast<uint16_t>(port);
    return true;
}

std::vector<std::string_view> Fields(std::string_view line) {
    std::vector<std::string_view> fields;
    size_t at = 0;
    while (at < line.size()) {
        const size_t start = line.find_first_not_of(" \t", at);
        if (start == std::string_view::npos) {
            break;
        }
        const size_t end = std::min(line.find_first_of(" \t", start), line.size());
        fields.push_back(line.substr(start, end - start));
        at = end;
    }
    return fields;
}

std::string ReadTable(const char* path) {
    std::ifstream file(path);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

}  // namespace

std::optional<uid_t> FindSocketOwner(std::string_view table, bool ipv6, const sockaddr_in& peer,
                                     const sockaddr_in& local) {
    const Endpoint wantedLocal = FromSocketAddress(peer);
    const Endpoint wantedRemote = FromSocketAddress(local);
    size_t at = table.find('\n');  // the first line names the columns
    while (at != std::string_view::npos && at < table.size()) {
        const size_t end = std::min(table.find('\n', at + 1), table.size());
        const std::vector<std::string_view> f = Fields(table.substr(at + 1, end - at - 1));
        at = end;
        // sl local rem st tx:rx tr:when retrnsmt uid timeout inode ...
        Endpoint entryLocal, entryRemote;
        if (f.size() < 10 || !ParseEndpoint(f[1], ipv6, entryLocal) ||
            !ParseEndpoint(f[2], ipv6, entryRemote) || !(entryLocal == wantedLocal) ||
            !(entryRemote == wantedRemote)) {
            continue;
        }
        uint32_t uid = 0;
        const auto [uidEnd, uidError] =
            std::from_chars(f[7].data(), f[7].data() + f[7].size(), uid);
        if (uidError != std::errc() || f[9] == "0") {
            return std::nullopt;  // no owner any more
        }
        return static_cast<uid_t>(uid);
    }
    return std::nullopt;
}

std::optional<uid_t> PeerSocketOwner(const sockaddr_in& peer, const sockaddr_in& local) {
    // One socket asked of the kernel by both ends; the text tables (formatted
    // whole for every reader) only when the kernel cannot be asked.
    nix::TcpSocketHolder holder;
    switch (nix::FindTcpSocket(peer, local, holder)) {
        case nix::TcpLookup::kFound:
            return holder.inode != 0 ? std::optional<uid_t>(holder.uid) : std::nullopt;
        case nix::TcpLookup::kAbsent:
            return std::nullopt;
        case nix::TcpLookup::kUnavailable:
            break;
    }
    if (auto owner = FindSocketOwner(ReadTable("/proc/net/tcp"), false, peer, local)) {
        return owner;
    }
    return FindSocketOwner(ReadTable("/proc/net/tcp6"), true, peer, local);
}

}  // namespace http
