#include "host/comm/OwnerOnlySocket.h"

#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "host/win/WinError.h"

namespace host {

bool FillLocalSocketAddress(const std::string& path, sockaddr_un* address) {
  std::memset(address, 0, sizeof *address);
  address->sun_family = AF_UNIX;
  if (path.empty() || path.size() >= sizeof address->sun_path) return false;
  std::memcpy(address->sun_path, path.c_str(), path.size() + 1);
  return true;
}

bool ListenOnOwnerOnlySocket(const std::string& path, bool refuseLiveSocket, int* listenFd, int* wakeFd) {
  sockaddr_un address;
  if (!FillLocalSocketAddress(path, &address)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  const int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return FailFromErrno();
  struct stat existing {};
  if (refuseLiveSocket && lstat(path.c_str(), &existing) == 0 && S_ISSOCK(existing.st_mode)) {
    const int probe = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    const bool live = probe >= 0 && connect(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    if (probe >= 0) close(probe);
    if (live) {
      close(fd);
      SetLastError(ERROR_ALREADY_EXISTS);
      return false;
    }
    unlink(path.c_str());
  }
  // The file takes the umask's permissions at bind; it is narrowed to the owner at once, and
  // every peer is checked by its credentials anyway.
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    FailFromErrno();
    close(fd);
    return false;
  }
  int wake = -1;
  if (chmod(path.c_str(), S_IRUSR | S_IWUSR) != 0 || listen(fd, 8) != 0 ||
      (wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) < 0) {
    FailFromErrno();
    close(fd);
    unlink(path.c_str());
    return false;
  }
  *listenFd = fd;
  *wakeFd = wake;
  return true;
}

}  // namespace host
