// sock_diag looks up exactly one socket by its four-tuple and answers with its owner; the
// /proc/net/tcp table gives the same owner column but has to be scanned. Sockets in TIME_WAIT
// report uid 0, so they count as unknown.
#include "skinsite/peerowner.h"

#include <arpa/inet.h>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>

namespace quelvo::skinsite {

namespace {

// `peer` is the remote end of the socket and `self` its local end.
struct Ends {
    sockaddr_in peer{};
    sockaddr_in self{};
};

// Only IPv4 ends qualify. An IPv6 socket, including a v4-mapped one, yields nothing, as does a
// peer that has already disconnected, since getpeername then fails.
std::optional<Ends> endsOf(int sock) {
    Ends ends;
    socklen_t peerLength = sizeof ends.peer, selfLength = sizeof ends.self;
    if (::getpeername(sock, reinterpret_cast<sockaddr*>(&ends.peer), &peerLength) != 0 ||
        ::getsockname(sock, reinterpret_cast<sockaddr*>(&ends.self), &selfLength) != 0 ||
        ends.peer.sin_family != AF_INET || ends.self.sin_family != AF_INET) {
        return std::nullopt;
    }
    return ends;
}

// Closes the descriptor on every return path of the lookup.
class Fd {
public:
    explicit Fd(int fd) : m_fd(fd) {}
    ~Fd() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

std::optional<uid_t> ownerBySockDiag(const Ends& ends) {
    Fd nl(::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG));
    if (nl.get() < 0)
        return std::nullopt;
    // Without this timeout, recv could block indefinitely if the kernel never answers. A failed
    // setsockopt is ignored.
    const timeval wait{1, 0};
    ::setsockopt(nl.get(), SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);

    struct {
        nlmsghdr header;
        inet_diag_req_v2 request;
    } message{};
    message.header.nlmsg_len = sizeof message;
    message.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
    message.header.nlmsg_flags = NLM_F_REQUEST;
    message.header.nlmsg_seq = 1;
    message.request.sdiag_family = AF_INET;
    message.request.sdiag_protocol = IPPROTO_TCP;
    // Every state is asked for; TIME_WAIT is filtered out after the answer arrives.
    message.request.idiag_states = ~0u;
    // The peer's socket: its local end is our remote end and the other way round.
    message.request.id.idiag_sport = ends.peer.sin_port;
    message.request.id.idiag_dport = ends.self.sin_port;
    message.request.id.idiag_src[0] = ends.peer.sin_addr.s_addr;
    message.request.id.idiag_dst[0] = ends.self.sin_addr.s_addr;
    // With no cookie, the kernel matches by the four addresses and ports alone.
    message.request.id.idiag_cookie[0] = INET_DIAG_NOCOOKIE;
    message.request.id.idiag_cookie[1] = INET_DIAG_NOCOOKIE;

    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    // A short send counts as failure.
    if (::sendto(nl.get(), &message, sizeof message, 0, reinterpret_cast<sockaddr*>(&kernel),
                 sizeof kernel) != static_cast<ssize_t>(sizeof message)) {
        return std::nullopt;
    }
    // Aligned so the buffer can be read as nlmsghdr.
    alignas(nlmsghdr) char buffer[8192];
    ssize_t n;
    // Retried on EINTR. A timeout (EAGAIN) or an empty read yields nothing.
    do {
        n = ::recv(nl.get(), buffer, sizeof buffer, 0);
    } while (n < 0 && errno == EINTR);
    if (n <= 0)
        return std::nullopt;
    int left = static_cast<int>(n);
    // Every branch in the body returns, so only the first message is examined.
    for (auto* h = reinterpret_cast<nlmsghdr*>(buffer); NLMSG_OK(h, left);
         h = NLMSG_NEXT(h, left)) {
        if (h->nlmsg_type != SOCK_DIAG_BY_FAMILY ||
            h->nlmsg_len < NLMSG_LENGTH(sizeof(inet_diag_msg))) {
            return std::nullopt;  // NLMSG_ERROR: no such socket, or no answer we can read
        }
        const auto* found = static_cast<const inet_diag_msg*>(NLMSG_DATA(h));
        // The reply is checked against the tuple that was asked for, so another socket's owner is
        // never returned. The TIME_WAIT state yields nothing.
        if (found->idiag_family != AF_INET || found->idiag_state == TCP_TIME_WAIT ||
            found->id.idiag_sport != ends.peer.sin_port ||
            found->id.idiag_dport != ends.self.sin_port ||
            found->id.idiag_src[0] != ends.peer.sin_addr.s_addr ||
            found->id.idiag_dst[0] != ends.self.sin_addr.s_addr) {
            return std::nullopt;
        }
        return static_cast<uid_t>(found->idiag_uid);
    }
    return std::nullopt;
}

}  // namespace

// Checked on its own too, since this is also called directly and not only as the fallback.
std::optional<uid_t> loopbackPeerOwnerFromProc(int sock) {
    const auto ends = endsOf(sock);
    if (!ends)
        return std::nullopt;
    // The "e" mode opens with O_CLOEXEC on glibc.
    std::FILE* table = std::fopen("/proc/net/tcp", "re");
    if (!table)
        return std::nullopt;
    // Addresses are printed as the raw 32-bit value in host order, ports in host order.
    char local[32], remote[32];
    std::snprintf(local, sizeof local, "%08X:%04X", ends->peer.sin_addr.s_addr,
                  ntohs(ends->peer.sin_port));
    std::snprintf(remote, sizeof remote, "%08X:%04X", ends->self.sin_addr.s_addr,
                  ntohs(ends->self.sin_port));
    std::optional<uid_t> owner;
    char line[512];
    // Stops at the first match. The header line fails to yield four fields and is skipped.
    while (!owner && std::fgets(line, sizeof line, table)) {
        char lineLocal[64], lineRemote[64];
        unsigned state = 0;
        unsigned long uid = 0;
        // sl local rem st tx:rx tr:when retrnsmt uid
        if (std::sscanf(line, " %*s %63s %63s %x %*s %*s %*s %lu", lineLocal, lineRemote, &state,
                        &uid) == 4 &&
            std::strcmp(lineLocal, local) == 0 && std::strcmp(lineRemote, remote) == 0 &&
            state != TCP_TIME_WAIT) {
            owner = static_cast<uid_t>(uid);
        }
    }
    std::fclose(table);
    return owner;
}

// The ends are checked first, so a non-IPv4 socket returns before either lookup. The /proc scan
// runs only when sock_diag gives no owner.
std::optional<uid_t> loopbackPeerOwner(int sock) {
    const auto ends = endsOf(sock);
    if (!ends)
        return std::nullopt;
    if (auto owner = ownerBySockDiag(*ends))
        return owner;
    return loopbackPeerOwnerFromProc(sock);
}

}  // namespace quelvo::skinsite
