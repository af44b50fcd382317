/*
 * Watches the I/O manager's loop from a separate thread by sampling a kick flag in timed windows.
 * A few short windows without a kick bring the outputs to rest, which a later kick allows to
 * happen again; a whole report window without one fires the watchdog, and nothing here takes that
 * back. Once fired, it writes the snapshot's CAN log in the I/O manager's place.
 */
#include "Kavren/io/IOManagerWatchdog.h"

#include <algorithm>

#include "SharedLib/bus/Message.h"
#include "SharedLib/bus/MessageBus.h"
#include "SharedLib/bus/PoolAllocator.h"
#include "SharedLib/bus/SimpleMessage.h"
#include "SharedLib/threads/ThreadedJob.h"
#include "SharedLib/threads/TrackedNotificationMessageData.h"
#include "SharedLib/time/VirtualTick.h"
#include "SharedLib/trace/Trace.h"
#include "devices/iomanager/WriteBuffersJob.h"

namespace kavren {

CIOManagerWatchdog::CIOManagerWatchdog(CWatchedIOManager& owner, HANDLE startEvent)
    : CThreadedModule(startEvent), m_owner(owner) {}

CIOManagerWatchdog::~CIOManagerWatchdog() { EndThreadBeforeDestruction(); }

void CIOManagerWatchdog::ThreadBody() {
  bool kickedOnce = false;
  bool rested = false;  // the outputs were brought to rest in this stall
  int missed = 0;
  DWORD windowStart = GetCurrentTickCount();
  bool kickedInWindow = false;
  while (!IsStopRequested()) {
    // Until the loop has run once, the first report window; then windows of one epoch time-out,
    // none reaching past the end of the report window. Once fired, it only answers messages.
    const DWORD now = GetCurrentTickCount();
    // Clamped to 0, since the unsigned subtraction would wrap once the window is over. If the
    // window were 5000 ms with 4950 gone, 50 would be left and would cut a 120 ms wait short.
    const DWORD windowLeft = now - windowStart >= kReportWindowMs ? 0 : kReportWindowMs - (now - windowStart);
    if (HasFired())
      WaitAndProcessMessages(m_owner.GetEpochTimeout());
    else
      WaitAndProcessMessages(kickedOnce ? std::min(m_owner.GetEpochTimeout(), windowLeft) : windowLeft);
    if (IsStopRequested()) break;
    if (HasFired()) continue;
    // Reads and clears in one step, so a kick arriving at the same moment is not lost.
    if (m_bKick.exchange(false, std::memory_order_acq_rel)) {
      kickedOnce = true;
      kickedInWindow = true;
      rested = false;
      missed = 0;
    } else if (kickedOnce && !rested && ++missed >= kMissedWindowsForStall) {
      BringOutputsToRest();
      rested = true;
    }
    if (GetCurrentTickCount() - windowStart < kReportWindowMs) continue;
    if (!kickedInWindow) {
      // Reached without an earlier rest when, for instance, the loop never kicked at all.
      if (!rested) BringOutputsToRest();
      Fire();
      continue;
    }
    // The next window follows on from this one; a watchdog woken late starts it now.
    windowStart += kReportWindowMs;
    if (GetCurrentTickCount() - windowStart >= kReportWindowMs) windowStart = GetCurrentTickCount();
    kickedInWindow = false;
  }
}

void CIOManagerWatchdog::BringOutputsToRest() {
  const size_t sent = m_owner.BringOutputsToRest();
  WriteTraceIfEnabled(TraceHandle{GetDefaultTraceCategory(), eTraceError},
                      "IOManager stalled: %u rest frames sent, automatics off until engaged again",
                      static_cast<unsigned>(sent));
}

void CIOManagerWatchdog::Fire() {
  // Set before the message goes out, so a snapshot requested in response already finds the
  // watchdog fired.
  m_bFired.store(true, std::memory_order_release);
  WriteTraceIfEnabled(TraceHandle{GetDefaultTraceCategory(), eTraceError},
                      "IOManager hung: no pass of its loop for %u ms", static_cast<unsigned>(kReportWindowMs));
  (new CMessage<CSimpleMessage<EConfigurationChange, unsigned int>>(
       MakePooled<CSimpleMessage<EConfigurationChange, unsigned int>>(
           CSimpleMessage<EConfigurationChange, unsigned int>{static_cast<EConfigurationChange>(kIOManagerHungChange),
                                                              0})))
      ->Publish();
}

void CIOManagerWatchdog::ProcessMessage(std::shared_ptr<const CTrackedNotificationMessageData> payload) {
  // Until it has fired, the I/O manager writes the log itself and this side merely replies.
  if (payload->GetKind() != CWatchedIOManager::kSystemSnapshotNotification || !HasFired()) {
    payload->Reply(this);
    return;
  }
  auto* job = new CWriteBuffersOnAnotherThread(payload, this);
  job->Add(m_owner.GetFrameBuffer(), CWatchedIOManager::kSnapshotCANLog);
  PublishThreadedJob(job);
}

}  // namespace kavren
