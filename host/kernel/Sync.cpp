#include "host/kernel/Sync.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>

#include "host/kernel/Thread.h"
#include "host/kernel/detail/MutexObject.h"

namespace host {

CMutex::CMutex(bool initiallyOwned) : m_fd(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {
  if (m_fd < 0) return;
  std::lock_guard<std::mutex> guard(m_lock);
  if (initiallyOwned) {
    m_owner = GetCurrentThreadId();
    m_count = 1;
  } else {
    SignalLocked(true);
  }
}

CMutex::~CMutex() {
  if (m_fd >= 0) close(m_fd);
}

void CMutex::SignalLocked(bool signalled) {
  if (signalled == m_bSignalled) return;
  m_bSignalled = signalled;
  uint64_t value = 1;
  if (signalled) {
    while (write(m_fd, &value, sizeof value) < 0 && errno == EINTR) {
    }
  } else {
    while (read(m_fd, &value, sizeof value) < 0 && errno == EINTR) {
    }
  }
}

int CMutex::GetWaitFds(pollfd* fds) const { return SingleWaitFd(fds, m_fd); }

bool CMutex::TryAcquire() {
  DWORD self = GetCurrentThreadId();
  std::lock_guard<std::mutex> guard(m_lock);
  if (m_owner != 0 && m_owner != self) return false;
  m_owner = self;
  ++m_count;
  SignalLocked(false);
  return true;
}

bool CMutex::Release() {
  std::lock_guard<std::mutex> guard(m_lock);
  if (m_owner != GetCurrentThreadId() || m_count == 0) return false;
  if (--m_count == 0) {
    m_owner = 0;
    SignalLocked(true);
  }
  return true;
}

}  // namespace host

HANDLE CreateMutex(LPSECURITY_ATTRIBUTES, BOOL bInitialOwner, LPCSTR) {
  auto mutex = std::make_shared<host::CMutex>(bInitialOwner != FALSE);
  if (!mutex->IsValid()) {
    host::FailFromErrno();
    return nullptr;
  }
  return host::RegisterHandle(std::move(mutex));
}

BOOL ReleaseMutex(HANDLE hMutex) {
  auto mutex = host::LookupHandleAs<host::CMutex>(hMutex);
  if (!mutex) return FALSE;
  if (!mutex->Release()) {
    SetLastError(ERROR_NOT_OWNER);
    return FALSE;
  }
  return TRUE;
}
