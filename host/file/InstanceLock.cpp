#include "host/file/InstanceLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "host/file/FileSystem.h"
#include "host/file/SystemRoot.h"

namespace host {

CInstanceLock::~CInstanceLock() { Release(); }

bool CInstanceLock::Acquire(const std::string& name, int waitMs) {
  Release();
  m_bHeldElsewhere = false;
  m_strError.clear();
  CreateHostFolderPath(GetSystemRoot());
  m_strPath = GetSystemRoot() + "/" + name + ".lock";
  const int fd = open(m_strPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) {
    m_strError = std::strerror(errno);
    return false;
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
  int error = 0;
  for (;;) {
    error = flock(fd, LOCK_EX | LOCK_NB) == 0 ? 0 : errno;
    // A signal that interrupts the call says nothing about the holder, even at the deadline:
    // ask again at once, so that the answer comes from a call that completed.
    if (error == EINTR) continue;
    if (error != EWOULDBLOCK || std::chrono::steady_clock::now() >= deadline) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  if (error != 0) {
    close(fd);
    m_bHeldElsewhere = error == EWOULDBLOCK;
    m_strError = m_bHeldElsewhere ? "held by another running copy" : std::strerror(error);
    return false;
  }
  m_fd = fd;
  return true;
}

void CInstanceLock::Release() {
  if (m_fd < 0) return;
  close(m_fd);  // closing the only descriptor of the open file drops its lock
  m_fd = -1;
}

}  // namespace host
