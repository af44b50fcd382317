#include "SharedLib/time/VirtualClock.h"

#include "SharedLib/time/VirtualTick.h"
#include "SharedLib/trace/Trace.h"
#include "host/kernel/Event.h"
#include "host/kernel/Thread.h"
#include "host/kernel/Tick.h"
#include "host/kernel/Wait.h"

namespace {

constexpr DWORD kStepMs = 10;
constexpr DWORD kBreakMs = 100;
constexpr DWORD kStopWaitMs = 1000;

DWORD SystemTick() { return GetTickCount(); }

}  // namespace

CVirtualClock::CVirtualClock(HostTick hostTick) : m_pfnHostTick(hostTick ? hostTick : &SystemTick) {}

CVirtualClock::~CVirtualClock() { Stop(); }

bool CVirtualClock::Start() {
  if (m_hThread) return true;
  // A tick driven by hand (a test, a simulation) moves only by its driver: a clock thread
  // stepping it as well would make its waits time out on the system's time again.
  if (virtual_tick::IsDriven()) return true;
  m_bStop = false;
  m_hStopEvent = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  m_hRunningEvent = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  if (m_hStopEvent && m_hRunningEvent)
    m_hThread = CreateThread(nullptr, 0, &CVirtualClock::ThreadProc, this, 0, &m_dwThreadId);
  if (!m_hThread) {
    if (m_hStopEvent) CloseHandle(m_hStopEvent);
    if (m_hRunningEvent) CloseHandle(m_hRunningEvent);
    m_hStopEvent = m_hRunningEvent = nullptr;
    return false;
  }
  // Callers read the virtual tick right after Start: it must already be in use.
  WaitForSingleObject(m_hRunningEvent, INFINITE);
  return true;
}

void CVirtualClock::Stop() {
  if (!m_hThread) return;
  m_bStop = true;
  SetEvent(m_hStopEvent);
  if (WaitForSingleObject(m_hThread, kStopWaitMs) != WAIT_OBJECT_0) {
    TerminateThread(m_hThread, 1);
    // The thread only parks at its next wait; it reads this object until then.
    WaitForSingleObject(m_hThread, INFINITE);
  }
  CloseHandle(m_hThread);
  m_hThread = nullptr;
  CloseHandle(m_hStopEvent);
  m_hStopEvent = nullptr;
  CloseHandle(m_hRunningEvent);
  m_hRunningEvent = nullptr;
  virtual_tick::SetRunning(false, false);
}

void CVirtualClock::ResetReference() { m_dwLast = m_pfnHostTick(); }

DWORD CVirtualClock::Step() {
  const DWORD now = m_pfnHostTick();
  const DWORD step = now - m_dwLast;
  m_dwLast = now;
  if (step < kBreakMs) {
    virtual_tick::Add(step);
    return step;
  }
  WriteTraceIfEnabled(TraceHandle{GetDefaultTraceCategory(), eTraceInfo},
                      "------> DEBUG BREAK (duration: %dms) <------", static_cast<int>(step));
  return 0;
}

DWORD CVirtualClock::ThreadProc(LPVOID self) {
  static_cast<CVirtualClock*>(self)->Run();
  return 0;
}

void CVirtualClock::Run() {
  SetThreadDescription(GetCurrentThread(), "VirtualClock");
  // Two steps above normal on the 248..255 scale (251 - 249); refused without privilege, which
  // leaves the thread as it was.
  SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_HIGHEST);
  ResetReference();
  virtual_tick::SetRunning(true, false);
  SetEvent(m_hRunningEvent);
  while (!m_bStop) {
    WaitForSingleObject(m_hStopEvent, kStepMs);
    Step();
  }
}
