// The local account at the other end of a loopback TCP connection, as the kernel knows it.
#pragma once

#include <sys/types.h>

#include <optional>

namespace quelvo::skinsite {

// The owner of the socket at the other end of `sock`, a TCP connection over IPv4 loopback that
// this process accepted. Asked through sock_diag (as `ss -e` does); /proc/net/tcp when that
// fails. Nothing when neither can tell, the peer having gone, say: the caller refuses then.
std::optional<uid_t> loopbackPeerOwner(int sock);

// The same through /proc/net/tcp alone.
std::optional<uid_t> loopbackPeerOwnerFromProc(int sock);

}  // namespace quelvo::skinsite
