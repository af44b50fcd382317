#pragma once
// The kernel object behind a mutex handle. Internal to the host layer.

#include <mutex>

#include "host/kernel/Sync.h"
#include "host/kernel/detail/KernelObject.h"

namespace host {

// A waitable mutex: owned by one thread at a time, recursively; signalled while unowned.
class CMutex : public CKernelObject {
 public:
  explicit CMutex(bool initiallyOwned);
  ~CMutex() override;
  bool IsValid() const { return m_fd >= 0; }

  int GetWaitFds(pollfd* fds) const override;
  bool TryAcquire() override;
  void Unacquire() override { Release(); }
  const char* GetKindName() const override { return "mutex"; }

  // False when the calling thread does not own the mutex.
  bool Release();

 private:
  void SignalLocked(bool signalled);

  int m_fd;  // readable while unowned
  std::mutex m_lock;
  DWORD m_owner = 0;  // thread id; 0 = unowned
  DWORD m_count = 0;
  bool m_bSignalled = false;
};

}  // namespace host
