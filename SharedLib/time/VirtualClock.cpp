#include "SharedLib/time/VirtualClock.h"

#include "SharedLib/log/Trace.h"
#include "SharedLib/time/VirtualTick.h"
#include "host/kernel/Event.h"
#include "host/kernel/Thread.h"
#include "host/kernel/Tick.h"
#include "host/kernel/Wait.h"

namespace {

constexpr DWORD kStepMs = 10;
constexpr DWORD kBreakMs = 100;

}  // namespace

CVirtualClock::~CVirtualClock() { Stop(); }

void CVirtualClock::Start() {
  if (m_hThread) return;
  m_bStop = false;
  virtual_tick::SetRunning(true, false);
  m_hStopEvent = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  m_hThread = CreateThread(nullptr, 0, &CVirtualClock::ThreadProc, this, 0, &m_dwThreadId);
}

void CVirtualClock::Stop() {
  if (!m_hThread) return;
  m_bStop = true;
  SetEvent(m_hStopEvent);
  if (WaitForSingleObject(m_hThread, 1000) != WAIT_OBJECT_0) {
    TerminateThread(m_hThread, 1);
    // The thread only parks at its next wait; it reads this object until then.
    WaitForSingleObject(m_hThread, INFINITE);
  }
  CloseHandle(m_hThread);
  m_hThread = nullptr;
  CloseHandle(m_hStopEvent);
  m_hStopEvent = nullptr;
  virtual_tick::SetRunning(false, false);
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
  DWORD last = GetTickCount();
  while (!m_bStop) {
    WaitForSingleObject(m_hStopEvent, kStepMs);
    const DWORD now = GetTickCount();
    const DWORD step = now - last;
    if (step < kBreakMs) {
      virtual_tick::Add(step);
    } else {
      WriteTraceIfEnabled(TraceHandle{GetDefaultTraceCategory(), eTraceInfo},
                          "------> DEBUG BREAK (duration: %dms) <------", static_cast<int>(step));
    }
    last = now;
  }
}
