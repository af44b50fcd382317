#include "host/kernel/Event.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>

#include "host/kernel/detail/EventObject.h"

namespace host {

CEvent::CEvent(bool manualReset, bool initialState)
    : m_bManualReset(manualReset), m_fd(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {
  if (initialState && m_fd >= 0) m_state.store(kSet);
}

CEvent::~CEvent() {
  if (m_fd >= 0) close(m_fd);
}

void CEvent::MatchFd() const {
  unsigned state = m_state.load();
  for (;;) {
    const bool polled = (state & kFdTaken) || state >= kWaiter;
    const bool write = (state & kSet) && polled && !(state & kFdWritten);
    const bool drain = !(state & kSet) && (state & kFdWritten);
    if (!write && !drain) return;
    if (state & kFdBusy) return;  // its owner looks again when it is done
    if (!m_state.compare_exchange_weak(state, state | kFdBusy)) continue;
    state |= kFdBusy;  // what the word now holds, so that giving the descriptor up succeeds first time
    ssize_t n;
    if (write) {
      const uint64_t one = 1;
      do n = ::write(m_fd, &one, sizeof one);
      while (n < 0 && errno == EINTR);
    } else {
      uint64_t value;
      do n = read(m_fd, &value, sizeof value);
      while (n < 0 && errno == EINTR);
    }
    // Gives the descriptor up with its new state, then looks at what Set, Reset or a wait changed
    // meanwhile.
    unsigned next;
    do next = write ? (state & ~kFdBusy) | kFdWritten : state & ~(kFdBusy | kFdWritten);
    while (!m_state.compare_exchange_weak(state, next));
    state = next;
  }
}

void CEvent::Set() {
  const unsigned before = m_state.fetch_or(kSet);
  if (!(before & kSet) && ((before & kFdTaken) || before >= kWaiter)) MatchFd();
}

void CEvent::Reset() {
  // An event found unset needs nothing: a Set racing with this one counts as coming after it.
  if (!(m_state.load() & kSet)) return;
  if (m_state.fetch_and(~kSet) & kFdWritten) MatchFd();
}

void CEvent::Pulse() {
  // Waiters blocked in poll see the descriptor readable; those that reach TryAcquire before the
  // reset take the signal. This is as unreliable as the call it stands in for, by design.
  Set();
  Reset();
}

bool CEvent::IsSet() const {
  if (m_state.load() & kSet) return true;
  if (m_linkedFd.load() < 0) return false;
  std::lock_guard<std::mutex> guard(m_lock);
  return LinkedReady();
}

void CEvent::LinkDescriptor(int fd, short events) {
  std::lock_guard<std::mutex> guard(m_lock);
  m_linkedEvents = fd >= 0 ? events : 0;
  m_linkedFd.store(fd);
}

// Under m_lock.
bool CEvent::LinkedReady() const {
  const int linkedFd = m_linkedFd.load(std::memory_order_relaxed);
  if (linkedFd < 0) return false;
  pollfd p{linkedFd, m_linkedEvents, 0};
  return poll(&p, 1, 0) > 0 && (p.revents & (m_linkedEvents | POLLHUP | POLLERR)) != 0;
}

int CEvent::GetWaitFds(pollfd* fds) const {
  m_state.fetch_or(kFdTaken);
  MatchFd();
  return FillWaitFds(fds);
}

int CEvent::BeginWait(pollfd* fds) const {
  m_state.fetch_add(kWaiter);
  MatchFd();
  return FillWaitFds(fds);
}

void CEvent::EndWait() const { m_state.fetch_sub(kWaiter); }

int CEvent::FillWaitFds(pollfd* fds) const {
  int n = SingleWaitFd(fds, m_fd);
  if (m_linkedFd.load() < 0) return n;
  std::lock_guard<std::mutex> guard(m_lock);
  const int linkedFd = m_linkedFd.load(std::memory_order_relaxed);
  if (linkedFd >= 0) {
    fds[n] = pollfd{linkedFd, m_linkedEvents, 0};
    ++n;
  }
  return n;
}

bool CEvent::TryAcquire() {
  if (m_state.load() & kSet) {
    if (m_bManualReset) return true;
    // Of several waiters, the one whose change clears the flag takes the signal.
    const unsigned before = m_state.fetch_and(~kSet);
    if (before & kSet) {
      if (before & kFdWritten) MatchFd();
      return true;
    }
  }
  if (m_linkedFd.load() < 0) return false;
  std::lock_guard<std::mutex> guard(m_lock);
  return LinkedReady();
}

void CEvent::Unacquire() {
  if (!m_bManualReset) Set();
}

std::shared_ptr<CEvent> LookupEvent(HANDLE hEvent) { return LookupHandleAs<CEvent>(hEvent); }
void SetEventObject(CEvent& event) { event.Set(); }
void ResetEventObject(CEvent& event) { event.Reset(); }
bool IsEventObjectSet(const CEvent& event) { return event.IsSet(); }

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
