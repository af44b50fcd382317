#pragma once
// Local (unix) sockets that only this user's processes can reach: the file is narrowed to the
// owner as soon as it is bound, and the servers check every peer's credentials as well.

#include <sys/un.h>

#include <string>

namespace host {

// The address of a socket file; false for an empty path or one too long for an address.
bool FillLocalSocketAddress(const std::string& path, sockaddr_un* address);

// Makes a non-blocking SOCK_SEQPACKET socket listening on `path`, owner-only, and an eventfd
// that wakes its accept loop. With refuseLiveSocket, a socket file left by an earlier run is
// replaced but one that a running server still answers on is refused (ERROR_ALREADY_EXISTS).
// False, with the last error set and nothing left open, when any step fails.
bool ListenOnOwnerOnlySocket(const std::string& path, bool refuseLiveSocket, int* listenFd, int* wakeFd);

}  // namespace host
