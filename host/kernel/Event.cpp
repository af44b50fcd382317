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
  if (m_bSet) return;
  m_bSet = true;
  uint64_t one = 1;
  ssize_t n;
  do n = write(m_fd, &one, sizeof one);
  while (n < 0 && errno == EINTR);
}

void CEvent::ResetLocked() {
  if (!m_bSet) return;
  m_bSet = false;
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
  std::lock_guard<std::mutex> guard(m_lock);
  return m_bSet || LinkedReady();
}

void CEvent::LinkDescriptor(int fd, short events) {
  std::lock_guard<std::mutex> guard(m_lock);
  m_linkedFd = fd;
  m_linkedEvents = fd >= 0 ? events : 0;
}

bool CEvent::LinkedReady() const {
  if (m_linkedFd < 0) return false;
  pollfd p{m_linkedFd, m_linkedEvents, 0};
  return poll(&p, 1, 0) > 0 && (p.revents & (m_linkedEvents | POLLHUP | POLLERR)) != 0;
}

int CEvent::GetWaitFds(pollfd* fds) const {
  std::lock_guard<std::mutex> guard(m_lock);
  int n = SingleWaitFd(fds, m_fd);
  if (m_linkedFd >= 0) {
    fds[n] = pollfd{m_linkedFd, m_linkedEvents, 0};
    ++n;
  }
  return n;
}

bool CEvent::TryAcquire() {
  std::lock_guard<std::mutex> guard(m_lock);
  if (m_bSet) {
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
