#include "nix/nix-tcp_socket.h"

#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace nix {

namespace {

struct ExactRequest {
    nlmsghdr header;
    inet_diag_req_v2 request;
};

// Reads the one answer to the request sent on fd.
TcpLookup ReadAnswer(int fd, TcpSocketHolder& holder) {
    alignas(nlmsghdr) char buffer[1024];
    ssize_t n;
    do {
        n = ::recv(fd, buffer, sizeof buffer, 0);
    } while (n < 0 && errno == EINTR);
    if (n <= 0) {
        return TcpLookup::kUnavailable;
    }
    auto left = static_cast<unsigned int>(n);
    const auto* header = reinterpret_cast<const nlmsghdr*>(buffer);
    if (!NLMSG_OK(header, left)) {
        return TcpLookup::kUnavailable;
    }
    if (header->nlmsg_type == NLMSG_ERROR) {
        if (header->nlmsg_len < NLMSG_LENGTH(sizeof(nlmsgerr))) {
            return TcpLookup::kUnavailable;
        }
        const auto* error = static_cast<const nlmsgerr*>(NLMSG_DATA(header));
        return error->error == -ENOENT ? TcpLookup::kAbsent : TcpLookup::kUnavailable;
    }
    if (header->nlmsg_type != SOCK_DIAG_BY_FAMILY ||
        header->nlmsg_len < NLMSG_LENGTH(sizeof(inet_diag_msg))) {
        return TcpLookup::kUnavailable;
    }
    const auto* message = static_cast<const inet_diag_msg*>(NLMSG_DATA(header));
    holder.uid = message->idiag_uid;
    holder.inode = message->idiag_inode;
    return TcpLookup::kFound;
}

}  // namespace

TcpLookup FindTcpSocket(const sockaddr_in& local, const sockaddr_in& remote,
                        TcpSocketHolder& holder) {
    const int fd = ::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG);
    if (fd < 0) {
        return TcpLookup::kUnavailable;
    }
    // Without NLM_F_DUMP the kernel looks the one socket up in its hash of
    // connections. An IPv4 look-up also finds dual-stack IPv6 sockets, which
    // that hash holds under their IPv4 addresses.
    ExactRequest exact{};
    exact.header.nlmsg_len = sizeof exact;
    exact.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
    exact.header.nlmsg_flags = NLM_F_REQUEST;
    exact.request.sdiag_family = AF_INET;
    exact.request.sdiag_protocol = IPPROTO_TCP;
    exact.request.idiag_states = ~0u;
    exact.request.id.idiag_sport = local.sin_port;
    exact.request.id.idiag_dport = remote.sin_port;
    exact.request.id.idiag_src[0] = local.sin_addr.s_addr;
    exact.request.id.idiag_dst[0] = remote.sin_addr.s_addr;
    exact.request.id.idiag_cookie[0] = INET_DIAG_NOCOOKIE;
    exact.request.id.idiag_cookie[1] = INET_DIAG_NOCOOKIE;
    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    TcpLookup result = TcpLookup::kUnavailable;
    if (::sendto(fd, &exact, sizeof exact, 0, reinterpret_cast<sockaddr*>(&kernel),
                 sizeof kernel) == static_cast<ssize_t>(sizeof exact)) {
        result = ReadAnswer(fd, holder);
    }
    ::close(fd);
    return result;
}

}  // namespace nix
