#include "SharedLib/threads/ThreadedModule.h"

#include <algorithm>
#include <chrono>
#include <mutex>
#include <thread>

#include "SharedLib/bus/MessageBus.h"
#include "SharedLib/threads/ThreadCallbacks.h"
#include "SharedLib/threads/ThreadingTrace.h"
#include "SharedLib/threads/TrackedNotification.h"
#include "SharedLib/threads/TrackedNotificationMessageData.h"
#include "SharedLib/time/ProgramTickWait.h"
#include "SharedLib/time/VirtualTick.h"
#include "SharedLib/trace/Trace.h"
#include "host/kernel/Event.h"
#include "host/kernel/Thread.h"
#include "host/kernel/Wait.h"

namespace {

CCriticalSection& ModuleSetLock() {
  static CCriticalSection* lock = new CCriticalSection;
  return *lock;
}
std::set<CThreadedModule*>* g_pModuleSet = nullptr;

std::atomic<bool> g_bThreadTimesFailureReported{false};

// A wait that keeps failing would spin: each failure pauses the module this long.
constexpr DWORD kFailedWaitPauseMs = 10;
constexpr size_t kMaxWaitObjects = 64;

// How long a module whose queue has just run dry looks for the next message before it sleeps.
// A publisher that sends a stream of messages is typically a fraction of a microsecond from its
// next one; going to sleep between them would cost a wake-up (two system calls and a reschedule)
// per message, and lets the rate swing with how the scheduler happens to place the two threads.
constexpr auto kDrySpin = std::chrono::microseconds(5);

// Only with another processor to run the publisher on: on one, spinning only delays it.
bool SpinningHelps() {
  static const bool helps = std::thread::hardware_concurrency() > 1;
  return helps;
}

void CpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#elif defined(__aarch64__)
  asm volatile("yield");
#endif
}

}  // namespace

class CThreadedModule::CExtraWaitHandle : public CEventObject {
 public:
  CExtraWaitHandle(CThreadedModule& module, HANDLE handle, DWORD index)
      : m_module(module), m_hHandle(handle), m_dwIndex(index) {}
  HANDLE GetHandle() const override { return m_hHandle; }
  // The hook may replace the extra handles, this one included: nothing of it is used afterwards.
  void OnSignalled() override { m_module.OnWaitHandleSignalled(m_dwIndex); }

 private:
  CThreadedModule& m_module;
  HANDLE m_hHandle;
  DWORD m_dwIndex;
};

CThreadedModule::CThreadedModule(HANDLE startProcessingEvent)
    : CWorkerThread(startProcessingEvent),
      m_stopCallback(GetStopEvent(), [this](CCallbackEvent&) { m_bEndWaitRequested = true; }),
      m_queueCallback(GetQueueEvent(), [this](CCallbackEvent&) { m_bDispatchResult = ProcessNextMessage(); }),
      m_hFinishedEvent(CreateEvent(nullptr, TRUE, FALSE, nullptr)),
      m_hWaitingEvent(CreateEvent(nullptr, FALSE, FALSE, nullptr)),
      m_pWaitingEvent(m_hWaitingEvent ? host::LookupEvent(m_hWaitingEvent) : nullptr) {
  {
    std::lock_guard<CCriticalSection> guard(ModuleSetLock());
    if (!g_pModuleSet) g_pModuleSet = new std::set<CThreadedModule*>;
    g_pModuleSet->insert(this);
  }
  AddWaitObject(&m_stopCallback);
  AddWaitObject(&m_queueCallback);
}

CThreadedModule::~CThreadedModule() {
  // Before anything of the module goes: its thread may still be in ThreadBody.
  EndThreadBeforeDestruction();
  if (m_hFinishedEvent) CloseHandle(m_hFinishedEvent);
  if (m_hWaitingEvent) CloseHandle(m_hWaitingEvent);
  {
    std::lock_guard<CCriticalSection> guard(ModuleSetLock());
    if (g_pModuleSet) {
      g_pModuleSet->erase(this);
      if (g_pModuleSet->empty()) {
        delete g_pModuleSet;
        g_pModuleSet = nullptr;
      }
    }
  }
  m_vecWaitObjects.clear();
  m_vecWaitHandles.clear();
  if (m_pTrackedNotificationSubscription) {
    UnsubscribeFromMessage<CTrackedNotificationMessageData>(m_pTrackedNotificationSubscription);
    m_pTrackedNotificationSubscription = nullptr;
  }
}

void CThreadedModule::ProcessMessage(std::shared_ptr<const CTrackedNotificationMessageData> payload) {
  if (payload) payload->Reply(this);
}

std::string CThreadedModule::GetName() const { return GetThreadName(); }

void CThreadedModule::OnFastSystemShutdown(DWORD) {}

void CThreadedModule::OnSubscribe() {}

void CThreadedModule::OnUnsubscribe() {}

void CThreadedModule::OnThreadStart() {
  OnSubscribe();
  if (m_pTrackedNotificationSubscription != this) {
    if (m_pTrackedNotificationSubscription)
      UnsubscribeFromMessage<CTrackedNotificationMessageData>(m_pTrackedNotificationSubscription);
    SubscribeToMessage<CTrackedNotificationMessageData>(this);
    m_pTrackedNotificationSubscription = this;
  }
}

DWORD CThreadedModule::ThreadFunction() {
  ThreadBody();
  // Nothing serves the queue any more: the notifications still in it (and any published until
  // the thread is gone) are answered on the module's behalf instead of running into their time-out.
  if (m_pTrackedNotificationSubscription) {
    WithdrawFromTrackedNotifications(this);
    m_pTrackedNotificationSubscription = nullptr;
  }
  OnUnsubscribe();
  SetEvent(m_hFinishedEvent);
  if (m_bSuspendOnExit.load()) {
    WriteTraceIfEnabled(ThreadingTrace(eTraceDebug), "%s Suspended\n", GetThreadName().c_str());
    SuspendThread(GetCurrentThread());  // never resumed: the process ends around it
  }
  if (m_pTrackedNotificationSubscription) {
    UnsubscribeFromMessage<CTrackedNotificationMessageData>(m_pTrackedNotificationSubscription);
    m_pTrackedNotificationSubscription = nullptr;
  }
  return 0;
}

void CThreadedModule::OnFatalException() {
  WriteTraceIfEnabled(ThreadingTrace(eTraceWarning), "Fatal exception in %s...shutting down", GetThreadName().c_str());
  if (CThreadCallbacks* callbacks = GetThreadCallbacks()) {
    callbacks->NotifyFatalException();
    callbacks->RequestShutdown(false);
  }
}

void CThreadedModule::AddWaitObject(CEventObject* object) {
  auto it = std::find(m_vecWaitObjects.begin(), m_vecWaitObjects.end(), object);
  if (it != m_vecWaitObjects.end()) m_vecWaitObjects.erase(it);
  if (object && object->GetHandle()) m_vecWaitObjects.push_back(object);
  RebuildWaitHandles();
}

void CThreadedModule::RemoveWaitObject(CEventObject* object) {
  auto it = std::find(m_vecWaitObjects.begin(), m_vecWaitObjects.end(), object);
  if (it != m_vecWaitObjects.end()) m_vecWaitObjects.erase(it);
  RebuildWaitHandles();
}

bool CThreadedModule::SetExtraWaitHandles(const std::vector<HANDLE>& handles) {
  for (auto& extra : m_vecExtraWaitHandles) {
    auto it = std::find(m_vecWaitObjects.begin(), m_vecWaitObjects.end(), extra.get());
    if (it != m_vecWaitObjects.end()) m_vecWaitObjects.erase(it);
    m_vecRetiredExtraWaitHandles.push_back(std::move(extra));
  }
  m_vecExtraWaitHandles.clear();
  const bool fits = m_vecWaitObjects.size() + handles.size() <= kMaxWaitObjects;
  if (fits) {
    for (DWORD index = 0; index < handles.size(); ++index) {
      m_vecExtraWaitHandles.push_back(std::make_unique<CExtraWaitHandle>(*this, handles[index], index));
      if (handles[index]) m_vecWaitObjects.push_back(m_vecExtraWaitHandles.back().get());
    }
  }
  RebuildWaitHandles();
  return fits;
}

void CThreadedModule::OnWaitHandleSignalled(DWORD) {}

void CThreadedModule::RebuildWaitHandles() {
  m_vecWaitHandles.clear();
  for (CEventObject* object : m_vecWaitObjects) m_vecWaitHandles.push_back(object->GetHandle());
  m_waitSet.Assign(m_vecWaitHandles.data(), static_cast<DWORD>(m_vecWaitHandles.size()));
}

DWORD CThreadedModule::WaitOnWaitSet(DWORD startTick, DWORD timeout) {
  const DWORD count = static_cast<DWORD>(m_vecWaitHandles.size());
  // A set with a handle that named no object fails in the wait on the handles.
  if (m_waitSet.GetCount() != count)
    return WaitForObjectsOnProgramTickSince(count, m_vecWaitHandles.data(), startTick, timeout);
  if (timeout == INFINITE) return m_waitSet.WaitAny(INFINITE);
  const DWORD elapsed = GetCurrentTickCount() - startTick;
  const DWORD remaining = elapsed >= timeout ? 0 : timeout - elapsed;
  if (!virtual_tick::IsDriven()) return m_waitSet.WaitAny(remaining);
  // On a tick driven by hand the time-out follows the driver; what is signalled now answers first.
  const DWORD now = m_waitSet.WaitAny(0);
  if (now != WAIT_TIMEOUT || remaining == 0) return now;
  return WaitForObjectsOnProgramTickSince(count, m_vecWaitHandles.data(), startTick, timeout);
}

bool CThreadedModule::WaitAndProcessMessages(DWORD timeout, DWORD mode) {
  // Only a finite time-out needs the tick.
  return WaitAndProcessMessagesSince(timeout != INFINITE ? GetCurrentTickCount() : 0, timeout, mode);
}

bool CThreadedModule::WaitAndProcessMessagesSince(DWORD startTick, DWORD timeout, DWORD mode) {
  if (IsStopRequested()) return false;
  if (m_pWaitingEvent) host::SetEventObject(*m_pWaitingEvent);
  m_bDispatchResult = false;
  for (;;) {
    m_vecRetiredExtraWaitHandles.clear();
    const DWORD count = static_cast<DWORD>(m_vecWaitHandles.size());
    const DWORD result = WaitOnWaitSet(startTick, timeout);
    if (result < WAIT_OBJECT_0 + count) {
      CEventObject* object = m_vecWaitObjects[result - WAIT_OBJECT_0];
      if (mode == kWaitReturnOnMessage && object == &m_queueCallback) return true;
      object->OnSignalled();  // may change the wait set
      if (object == &m_queueCallback && m_bDispatchResult) AwaitNextMessageBriefly();
    } else if (result == WAIT_FAILED) {
      if (!m_bFailedWaitReported) {
        m_bFailedWaitReported = true;
        WriteTraceIfEnabled(ThreadingTrace(eTraceError), "%s: WaitAndProcessMessages() wait failed, Error = %d",
                            GetThreadName().c_str(), static_cast<int>(GetLastError()));
      }
      Sleep(kFailedWaitPauseMs);
    }
    if (IsStopRequested() || result == WAIT_TIMEOUT) return m_bDispatchResult;
    if (m_bEndWaitRequested) {
      m_bEndWaitRequested = false;
      return m_bDispatchResult;
    }
    if (timeout != INFINITE && GetCurrentTickCount() - startTick > timeout) return m_bDispatchResult;
  }
}

void CThreadedModule::AwaitNextMessageBriefly() {
  if (!SpinningHelps() || GetQueueLength() > 0) return;
  // Only looks: the wait that follows still decides, in the wait set's order, what is handled next.
  const auto end = std::chrono::steady_clock::now() + kDrySpin;
  for (;;) {
    for (int i = 0; i < 16; ++i) {
      if (GetQueueLength() > 0 || IsStopRequested()) return;
      CpuRelax();
    }
    if (std::chrono::steady_clock::now() >= end) return;
  }
}

void CThreadedModule::EndThread() {
  if (!EndThreadBeforeDestruction()) return;
  if (WaitForSingleObject(m_hFinishedEvent, 0) != WAIT_OBJECT_0) OnUnsubscribe();
  if (m_pTrackedNotificationSubscription) {
    UnsubscribeFromMessage<CTrackedNotificationMessageData>(m_pTrackedNotificationSubscription);
    m_pTrackedNotificationSubscription = nullptr;
  }
}

void CThreadedModule::RequestSuspendOnExit() {
  m_bSuspendOnExit.store(true);
  Die(0);
}

bool CThreadedModule::GetThreadUsage(DWORD* userTotal, DWORD* userDelta, DWORD* kernelTotal, DWORD* kernelDelta) {
  if (m_threadTimes.Read(GetThreadHandle(), kernelTotal, kernelDelta, userTotal, userDelta)) return true;
  const DWORD error = GetLastError();
  if (!g_bThreadTimesFailureReported.exchange(true) && error != static_cast<DWORD>(ERROR_INVALID_HANDLE)) {
    if (error == static_cast<DWORD>(ERROR_CALL_NOT_IMPLEMENTED)) {
      WriteTraceIfEnabled(ThreadingTrace(eTraceWarning),
                          "GetThreadTimes() not supported - thread times will not be logged");
    } else {
      WriteTraceIfEnabled(ThreadingTrace(eTraceFatal), "%s: GetThreadTimes() returned %lu", GetThreadName().c_str(),
                          error);
    }
  }
  return false;
}

void CThreadedModule::LockModuleSet() { ModuleSetLock().Lock(); }

void CThreadedModule::UnlockModuleSet() { ModuleSetLock().Unlock(); }

const std::set<CThreadedModule*>* CThreadedModule::GetModuleSet() { return g_pModuleSet; }

void CThreadedModule::PurgeAllModuleQueues(CMessageVisitor& visitor) {
  std::lock_guard<CCriticalSection> guard(ModuleSetLock());
  if (!g_pModuleSet) return;
  for (CThreadedModule* module : *g_pModuleSet) module->PurgeQueue(visitor);
}
