#pragma once
// The kernel object behind an event handle. Internal to the host layer.

#include <atomic>
#include <mutex>

#include "host/kernel/Event.h"
#include "host/kernel/detail/KernelObject.h"

namespace host {

class CEvent : public CKernelObject {
 public:
  CEvent(bool manualReset, bool initialState);
  ~CEvent() override;

  bool IsValid() const { return m_fd >= 0; }
  void Set();
  void Reset();
  // Wakes what waits now and leaves the event reset (all waiters for a manual-reset event, at
  // most one for an auto-reset event).
  void Pulse();
  // True when set, without consuming the signal.
  bool IsSet() const;

  // Binds a descriptor to the event: the event also counts as signalled while the descriptor
  // shows any of the given poll events (the socket-event association). -1 unbinds.
  void LinkDescriptor(int fd, short events);

  int GetWaitFds(pollfd* fds) const override;
  bool TryAcquire() override;
  void Unacquire() override;
  const char* GetKindName() const override { return "event"; }

 private:
  void SetLocked();
  void ResetLocked();
  bool LinkedReady() const;

  const bool m_bManualReset;
  int m_fd;  // readable while the event is set
  mutable std::mutex m_lock;
  // Both change under m_lock and are also read without it, so that a wait that finds the event
  // set, or unset with no linked descriptor, takes no lock.
  std::atomic<bool> m_bSet{false};
  std::atomic<int> m_linkedFd{-1};
  short m_linkedEvents = 0;
};

}  // namespace host
