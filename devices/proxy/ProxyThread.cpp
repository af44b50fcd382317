#include "devices/proxy/ProxyThread.h"

#include "SharedLib/time/VirtualTick.h"
#include "SharedLib/trace/Trace.h"
#include "host/kernel/Wait.h"

namespace {
// A wait that keeps failing would spin: each failure pauses the thread this long.
constexpr DWORD kFailedWaitPauseMs = 10;
}  // namespace

CProxyThreadBase::CProxyThreadBase(HANDLE startProcessingEvent)
    : CThreadedModule(startProcessingEvent),
      m_stopEntry(GetStopEvent(), [this](CCallbackEvent&) { m_bStopSeen = true; }),
      m_queueEntry(GetQueueEvent(), [this](CCallbackEvent&) { m_bDispatchResult = ProcessNextMessage(); }) {
  m_waitSet.Add(&m_stopEntry);
  m_waitSet.Add(&m_queueEntry);
}

CProxyThreadBase::~CProxyThreadBase() { EndThreadBeforeDestruction(); }

void CProxyThreadBase::Interrupt() {
  m_bInterrupt.store(true);
  m_waitSet.Wake();
}

bool CProxyThreadBase::WaitAndProcessMessages(DWORD timeout, DWORD mode) {
  const DWORD start = GetCurrentTickCount();
  if (IsStopRequested()) return false;
  SetEvent(GetWaitingEvent());
  m_bDispatchResult = false;
  const CEventObject* returnOn = mode == kWaitReturnOnMessage ? &m_queueEntry : nullptr;
  for (;;) {
    const CProxyWaitSet::EWaitResult result = m_waitSet.WaitAndDispatchOne(start, timeout, returnOn);
    if (result == CProxyWaitSet::eReturnOn) return true;
    if (result == CProxyWaitSet::eFailed) {
      if (!m_bFailedWaitReported) {
        m_bFailedWaitReported = true;
        WriteTraceIfEnabled(TraceHandle{GetDefaultTraceCategory(), eTraceError},
                            "%s: WaitAndProcessMessages() wait failed, Error = %d", GetThreadName().c_str(),
                            static_cast<int>(GetLastError()));
      }
      Sleep(kFailedWaitPauseMs);
    }
    if (IsStopRequested() || m_bStopSeen || result == CProxyWaitSet::eTimeout) {
      m_bStopSeen = false;
      return m_bDispatchResult;
    }
    if (m_bInterrupt.exchange(false)) return m_bDispatchResult;
  }
}
