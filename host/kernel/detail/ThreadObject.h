#pragma once
// The kernel object behind a thread handle. Internal to the host layer.

#include <pthread.h>
#include <sys/types.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>

#include "host/kernel/Thread.h"
#include "host/kernel/detail/KernelObject.h"

namespace host {

class CThreadObject : public CKernelObject {
 public:
  CThreadObject(DWORD id, bool adopted);
  ~CThreadObject() override;

  bool IsValid() const { return m_endedFd >= 0 && m_controlFd >= 0; }

  int GetWaitFds(pollfd* fds) const override;
  bool TryAcquire() override;
  const char* GetKindName() const override { return "thread"; }

  // Marks the thread as ended with its exit code and signals its handle (once).
  void MarkEnded(DWORD exitCode);
  bool HasEnded() const { return m_bEnded.load(); }
  DWORD ExitCode() const { return m_exitCode.load(); }

  // Suspension and termination requests; see Thread.h.
  DWORD AddSuspend();
  DWORD RemoveSuspend(bool* failed);
  void RequestTerminate(DWORD exitCode);
  // Blocks while a request stands. Called only on the thread itself.
  void ParkWhileRequested();
  // Readable while a request stands; every wait of this thread polls it.
  int ControlFd() const { return m_controlFd; }

  const DWORD m_id;
  const bool m_bAdopted;  // a thread not made by CreateThread (the main thread, a library's thread)
  pthread_t m_pthread{};
  std::atomic<pid_t> m_tid{0};
  std::atomic<int> m_priority{0};
  ULONGLONG m_creationTime = 0;  // FILETIME units
  std::atomic<ULONGLONG> m_exitTime{0};
  std::atomic<ULONGLONG> m_finalUserTime{0};    // 100-ns units, captured as the thread ends
  std::atomic<ULONGLONG> m_finalKernelTime{0};
  ThreadStack m_stack{};  // captured by the thread itself as it starts

  void SetName(const std::string& name);
  std::string GetName() const;

  // Start routine, run once the gate opens.
  LPTHREAD_START_ROUTINE m_start = nullptr;
  LPVOID m_parameter = nullptr;

 private:
  void UpdateControlFdLocked();

  int m_endedFd;
  int m_controlFd;
  std::atomic<bool> m_bEnded{false};
  std::atomic<DWORD> m_exitCode{STILL_ACTIVE};

  mutable std::mutex m_nameLock;
  std::string m_name;

  std::mutex m_lock;
  std::condition_variable m_wake;
  DWORD m_suspendCount = 0;
  bool m_bTerminate = false;
  DWORD m_terminateCode = 0;
  // Whether a request stands (the control descriptor is readable); changed under m_lock, read
  // without it by every wait, which parks only when it is set.
  std::atomic<bool> m_bControlSignalled{false};
};

// The calling thread's object (adopting the thread when it was not made by CreateThread).
CThreadObject* CurrentThread();

// Converts CLOCK_REALTIME now to FILETIME units.
ULONGLONG NowAsFileTime();

}  // namespace host
