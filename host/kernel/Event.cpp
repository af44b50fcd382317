#include "host/kernel/Event.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>

#include "host/kernel/detail/EventObject.h"

namespace host {

CEvent::CEvent(bool manualReset, bool initialState)
    : m_bManualReset(manualReset), m_fd(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {
  if (initialState && m_fd >= 0) SetLocked();
}

CEvent::~CEvent() {
  if (m_fd >= 0) close(m_fd);
}

// The descriptor's counter and m_bSet change together under m_lock, so the descriptor is
// readable exactly while the event is set.
void CEvent::SetLocked() {
  if (m_bSet.load(std::memory_order_relaxed)) return;
  m_bSet.store(true, std::memory_order_release);
  uint64_t one = 1;
  ssize_t n;
  do n = write(m_fd, &one, sizeof one);
  while (n < 0 && errno == EINTR);
}

void CEvent::ResetLocked() {
  if (!m_bSet.load(std::memory_order_relaxed)) return;
  m_bSet.store(false, std::memory_order_release);
  uint64_t value;
  ssize_t n;
  do n = read(m_fd, &value, sizeof value);
  while (n < 0 && errno == EINTR);
}

void CEvent::Set() {
  std::lock_guard<std::mutex> guard(m_lock);
  SetLocked();
}

void CEvent::Reset() {
  // An event found unset needs nothing: a Set racing with this one counts as coming after it.
  if (!m_bSet.load(std::memory_order_acquire)) return;
  std::lock_guard<std::mutex> guard(m_lock);
  ResetLocked();
}

void CEvent::Pulse() {
  // Waiters blocked in poll see the descriptor readable; those that reach TryAcquire before the
  // reset take the signal. This is as unreliable as the call it stands in for, by design.
  std::lock_guard<std::mutex> guard(m_lock);
  SetLocked();
  ResetLocked();
}

bool CEvent::IsSet() const {
  if (m_bSet.load(std::memory_order_acquire)) return true;
  if (m_linkedFd.load(std::memory_order_acquire) < 0) return false;
  std::lock_guard<std::mutex> guard(m_lock);
  return m_bSet.load(std::memory_order_relaxed) || LinkedReady();
}

void CEvent::LinkDescriptor(int fd, short events) {
  std::lock_guard<std::mutex> guard(m_lock);
  m_linkedEvents = fd >= 0 ? events : 0;
  m_linkedFd.store(fd, std::memory_order_release);
}

bool CEvent::LinkedReady() const {
  const int linkedFd = m_linkedFd.load(std::memory_order_relaxed);
  if (linkedFd < 0) return false;
  pollfd p{linkedFd, m_linkedEvents, 0};
  return poll(&p, 1, 0) > 0 && (p.revents & (m_linkedEvents | POLLHUP | POLLERR)) != 0;
}

int CEvent::GetWaitFds(pollfd* fds) const {
  std::lock_guard<std::mutex> guard(m_lock);
  int n = SingleWaitFd(fds, m_fd);
  const int linkedFd = m_linkedFd.load(std::memory_order_relaxed);
  if (linkedFd >= 0) {
    fds[n] = pollfd{linkedFd, m_linkedEvents, 0};
    ++n;
  }
  return n;
}

bool CEvent::TryAcquire() {
  // The common answers without the lock: a manual-reset event that is set (nothing to consume),
  // and an event that is not set and has no descriptor linked.
  const bool set = m_bSet.load(std::memory_order_acquire);
  if (set ? m_bManualReset : m_linkedFd.load(std::memory_order_acquire) < 0) return set;
  std::lock_guard<std::mutex> guard(m_lock);
  if (m_bSet.load(std::memory_order_relaxed)) {
    if (!m_bManualReset) ResetLocked();
    return true;
  }
  return LinkedReady();
}

void CEvent::Unacquire() {
  if (!m_bManualReset) Set();
}

std::shared_ptr<CEvent> LookupEvent(HANDLE hEvent) { return LookupHandleAs<CEvent>(hEvent); }
void SetEventObject(CEvent& event) { event.Set(); }
void ResetEventObject(CEvent& event) { event.Reset(); }

}  // namespace host

using host::CEvent;

HANDLE CreateEvent(LPSECURITY_ATTRIBUTES, BOOL bManualReset, BOOL bInitialState, LPCSTR) {
  auto event = std::make_shared<CEvent>(bManualReset != FALSE, bInitialState != FALSE);
  if (!event->IsValid()) {
    host::FailFromErrno();
    return nullptr;
  }
  return host::RegisterHandle(std::move(event));
}

BOOL SetEvent(HANDLE hEvent) {
  auto event = host::LookupHandleAs<CEvent>(hEvent);
  if (!event) return FALSE;
  event->Set();
  return TRUE;
}

BOOL ResetEvent(HANDLE hEvent) {
  auto event = host::LookupHandleAs<CEvent>(hEvent);
  if (!event) return FALSE;
  event->Reset();
  return TRUE;
}

BOOL PulseEvent(HANDLE hEvent) {
  auto event = host::LookupHandleAs<CEvent>(hEvent);
  if (!event) return FALSE;
  event->Pulse();
  return TRUE;
}
