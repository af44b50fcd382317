#include "host/kernel/Wait.h"

#include <sched.h>
#include <time.h>

#include <cerrno>

#include "host/kernel/detail/ThreadObject.h"

namespace host {
namespace {

int64_t MonotonicMs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// Acquires every object or none: a later object that is not ready gives back what the earlier
// ones gave. Returns the index of the first object not ready, or -1 when all were acquired.
int TryAcquireAll(const std::shared_ptr<CKernelObject>* objects, DWORD count) {
  for (DWORD i = 0; i < count; ++i) {
    if (!objects[i]->TryAcquire()) {
      for (DWORD j = 0; j < i; ++j) objects[j]->Unacquire();
      return static_cast<int>(i);
    }
  }
  return -1;
}

// Blocks until a descriptor is ready, the deadline passes or a signal arrives. False only when
// poll itself failed.
bool PollUntil(pollfd* fds, int count, bool forever, int64_t deadline) {
  timespec timeout{};
  if (!forever) {
    int64_t remaining = deadline - MonotonicMs();
    if (remaining < 0) remaining = 0;
    timeout.tv_sec = remaining / 1000;
    timeout.tv_nsec = (remaining % 1000) * 1000000;
  }
  int result = ppoll(fds, static_cast<nfds_t>(count), forever ? nullptr : &timeout, nullptr);
  return result >= 0 || errno == EINTR;
}

}  // namespace

DWORD WaitOnObjects(const std::shared_ptr<CKernelObject>* objects, DWORD count, bool waitAll, DWORD ms) {
  CThreadObject* self = CurrentThread();
  const bool forever = ms == INFINITE;
  // Read only once nothing was signalled at the first look: a wait that is answered at once
  // reads no clock.
  int64_t deadline = -1;
  pollfd fds[1 + MAXIMUM_WAIT_OBJECTS * CKernelObject::kMaxWaitFds];

  for (;;) {
    self->ParkWhileRequested();

    // Index order decides: the first signalled object wins and only it is acquired.
    DWORD first = 0, last = count;
    if (!waitAll) {
      for (DWORD i = 0; i < count; ++i)
        if (objects[i]->TryAcquire()) return WAIT_OBJECT_0 + i;
    } else {
      int notReady = TryAcquireAll(objects, count);
      if (notReady < 0) return WAIT_OBJECT_0;
      // Wait for that one only: polling the ready ones too would return at once, again and again.
      first = static_cast<DWORD>(notReady);
      last = first + 1;
    }
    if (!forever) {
      if (deadline < 0) {
        deadline = MonotonicMs() + ms;
        if (ms == 0) return WAIT_TIMEOUT;
      } else if (MonotonicMs() >= deadline) {
        return WAIT_TIMEOUT;
      }
    }

    int n = 0;
    fds[n++] = pollfd{self->ControlFd(), POLLIN, 0};
    for (DWORD i = first; i < last; ++i) n += objects[i]->BeginWait(fds + n);
    const bool polled = PollUntil(fds, n, forever, deadline);
    const int error = errno;
    for (DWORD i = first; i < last; ++i) objects[i]->EndWait();
    if (!polled) {
      SetLastError(ErrorFromErrno(error));
      return WAIT_FAILED;
    }
  }
}

CWaitSet::CWaitSet() = default;
CWaitSet::~CWaitSet() = default;

bool CWaitSet::Assign(const HANDLE* handles, DWORD count) {
  m_vecObjects.clear();
  if (count > MAXIMUM_WAIT_OBJECTS || (count > 0 && !handles)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  m_vecObjects.reserve(count);
  for (DWORD i = 0; i < count; ++i) {
    std::shared_ptr<CKernelObject> object = LookupHandle(handles[i]);
    if (!object) {  // ERROR_INVALID_HANDLE already set
      m_vecObjects.clear();
      return false;
    }
    m_vecObjects.push_back(std::move(object));
  }
  return true;
}

DWORD CWaitSet::WaitAny(DWORD dwMilliseconds) const {
  if (m_vecObjects.empty()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return WAIT_FAILED;
  }
  return WaitOnObjects(m_vecObjects.data(), GetCount(), false, dwMilliseconds);
}

}  // namespace host

DWORD WaitForSingleObject(HANDLE hHandle, DWORD dwMilliseconds) {
  return WaitForMultipleObjects(1, &hHandle, FALSE, dwMilliseconds);
}

DWORD WaitForMultipleObjects(DWORD nCount, const HANDLE* lpHandles, BOOL bWaitAll, DWORD dwMilliseconds) {
  if (!lpHandles || nCount == 0 || nCount > MAXIMUM_WAIT_OBJECTS) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return WAIT_FAILED;
  }
  std::shared_ptr<host::CKernelObject> objects[MAXIMUM_WAIT_OBJECTS];
  for (DWORD i = 0; i < nCount; ++i) {
    objects[i] = host::LookupHandle(lpHandles[i]);
    if (!objects[i]) return WAIT_FAILED;  // ERROR_INVALID_HANDLE already set
  }
  return host::WaitOnObjects(objects, nCount, bWaitAll != FALSE, dwMilliseconds);
}

void Sleep(DWORD dwMilliseconds) {
  host::CThreadObject* self = host::CurrentThread();
  self->ParkWhileRequested();
  if (dwMilliseconds == 0) {
    sched_yield();
    return;
  }
  const bool forever = dwMilliseconds == INFINITE;
  const int64_t deadline = forever ? 0 : host::MonotonicMs() + dwMilliseconds;
  while (forever || host::MonotonicMs() < deadline) {
    pollfd control{self->ControlFd(), POLLIN, 0};
    host::PollUntil(&control, 1, forever, deadline);
    self->ParkWhileRequested();
  }
}
