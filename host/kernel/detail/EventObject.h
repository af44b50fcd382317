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

  // Whoever asks for the descriptors this way polls it as it likes: from then on every Set
  // writes the descriptor.
  int GetWaitFds(pollfd* fds) const override;
  int BeginWait(pollfd* fds) const override;
  void EndWait() const override;
  bool TryAcquire() override;
  void Unacquire() override;
  const char* GetKindName() const override { return "event"; }

 private:
  // m_state: whether the event is set, whether the descriptor's counter is non-zero, whether a
  // caller took the descriptor with GetWaitFds, whether a thread is writing or draining the
  // descriptor now, and how many waits poll it now. The descriptor is made readable only while
  // the event is set and somebody polls it, so that setting and resetting an event nobody sleeps
  // on costs no system call: Set and a wait's BeginWait change the same word, so one of them
  // always sees the other. No lock is held across the system call: one thread at a time owns the
  // descriptor (kBusy) and looks at the word again when it gives it up, so a Set or Reset that
  // found it busy leaves the matching to that thread instead of waiting for it.
  static constexpr unsigned kSet = 1;
  static constexpr unsigned kFdWritten = 2;
  static constexpr unsigned kFdTaken = 4;
  static constexpr unsigned kFdBusy = 8;
  static constexpr unsigned kWaiter = 16;  // one wait polling the descriptor

  // Makes the descriptor readable if the event is set and polled, drains it if the event is
  // reset, unless another thread is at it.
  void MatchFd() const;
  int FillWaitFds(pollfd* fds) const;
  bool LinkedReady() const;

  const bool m_bManualReset;
  int m_fd;
  mutable std::mutex m_lock;  // guards the linked descriptor's events
  mutable std::atomic<unsigned> m_state{0};
  std::atomic<int> m_linkedFd{-1};
  short m_linkedEvents = 0;
};

}  // namespace host
