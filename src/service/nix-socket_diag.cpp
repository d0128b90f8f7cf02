// The loopback sockets of a local port, asked of the kernel's socket
// diagnostics: the kernel filters its tables itself and answers only the
// matching sockets, where the text tables of /proc are formatted whole (and
// walked again for every page read: milliseconds with thousands of sockets).
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "service/service-private.h"

namespace {

// A dump of the family's TCP sockets whose local port is hostPort: the
// request with a two-instruction filter (accept on an equal local port,
// otherwise jump past the end, which rejects).
struct DumpRequest {
    nlmsghdr header;
    inet_diag_req_v2 request;
    rtattr filterHeader;
    inet_diag_bc_op filter[2];
};

bool IsLoopback(const inet_diag_msg& message) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(message.id.idiag_src);
    if (message.idiag_family == AF_INET) {
        return bytes[0] == 127;
    }
    // IPv6: only the IPv4 end of a dual-stack socket, ::ffff:127.x.x.x.
    static const unsigned char kMapped[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF};
    return std::memcmp(bytes, kMapped, sizeof kMapped) == 0 && bytes[12] == 127;
}

// Appends the inodes of one family's matching sockets; false when the
// kernel could not be asked or did not answer in full.
bool DumpFamily(int fd, unsigned char family, unsigned short hostPort,
                std::vector<unsigned long>& inodes) {
    DumpRequest dump{};
    dump.header.nlmsg_len = sizeof dump;
    dump.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
    dump.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
    dump.request.sdiag_family = family;
    dump.request.sdiag_protocol = IPPROTO_TCP;
    dump.request.idiag_states = ~0u;
    dump.filterHeader.rta_len = RTA_LENGTH(sizeof dump.filter);
    dump.filterHeader.rta_type = INET_DIAG_REQ_BYTECODE;
    dump.filter[0] = {INET_DIAG_BC_S_EQ, sizeof dump.filter, sizeof dump.filter + 4};
    dump.filter[1] = {0, 0, hostPort};
    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    if (::sendto(fd, &dump, sizeof dump, 0, reinterpret_cast<sockaddr*>(&kernel), sizeof kernel) !=
        static_cast<ssize_t>(sizeof dump)) {
        return false;
    }
    alignas(nlmsghdr) char buffer[16384];
    for (;;) {
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        size_t left = static_cast<size_t>(n);
        for (auto* header = reinterpret_cast<nlmsghdr*>(buffer); NLMSG_OK(header, left);
             header = NLMSG_NEXT(header, left)) {
            if (header->nlmsg_type == NLMSG_DONE) {
                return true;
            }
            if (header->nlmsg_type == NLMSG_ERROR ||
                header->nlmsg_len < NLMSG_LENGTH(sizeof(inet_diag_msg))) {
                return false;
            }
            const auto* message = static_cast<const inet_diag_msg*>(NLMSG_DATA(header));
            // No inode: a connection in TIME_WAIT, held by no process.
            if (message->idiag_inode != 0 && IsLoopback(*message)) {
                inodes.push_back(message->idiag_inode);
            }
        }
    }
}

}  // namespace

bool _loopbackSocketInodesFromKernel(unsigned short hostPort, std::vector<unsigned long>& inodes) {
    const int fd = ::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG);
    if (fd < 0) {
        return false;
    }
    inodes.clear();
    const bool answered =
        DumpFamily(fd, AF_INET, hostPort, inodes) && DumpFamily(fd, AF_INET6, hostPort, inodes);
    ::close(fd);
    return answered;
}
