#include "Kavren/io/IOManagerWatchdog.h"

#include "SharedLib/bus/Message.h"
#include "SharedLib/bus/MessageBus.h"
#include "SharedLib/bus/PoolAllocator.h"
#include "SharedLib/bus/SimpleMessage.h"
#include "SharedLib/threads/ThreadedJob.h"
#include "SharedLib/threads/TrackedNotificationMessageData.h"
#include "SharedLib/trace/Trace.h"
#include "devices/iomanager/WriteBuffersJob.h"

namespace kavren {

CIOManagerWatchdog::CIOManagerWatchdog(CWatchedIOManager& owner, HANDLE startEvent)
    : CThreadedModule(startEvent), m_owner(owner) {}

CIOManagerWatchdog::~CIOManagerWatchdog() { EndThreadBeforeDestruction(); }

void CIOManagerWatchdog::ThreadBody() {
  bool kickedOnce = false;
  int missed = 0;
  while (!IsStopRequested()) {
    // Until the loop has run once, one long window; then windows of one epoch time-out.
    WaitAndProcessMessages(kickedOnce ? m_owner.GetEpochTimeout() : kFirstKickGraceMs);
    if (IsStopRequested()) break;
    if (HasFired()) continue;
    if (m_bKick.exchange(false, std::memory_order_acq_rel)) {
      kickedOnce = true;
      missed = 0;
      continue;
    }
    if (kickedOnce && ++missed < kMissedWindowsForStall) continue;
    Fire();
  }
}

void CIOManagerWatchdog::Fire() {
  m_bFired.store(true, std::memory_order_release);
  const size_t sent = m_owner.BringOutputsToRest();
  WriteTraceIfEnabled(TraceHandle{GetDefaultTraceCategory(), eTraceError},
                      "IOManager stalled: %u rest frames sent, automatics off until engaged again",
                      static_cast<unsigned>(sent));
  (new CMessage<CSimpleMessage<EConfigurationChange, unsigned int>>(
       MakePooled<CSimpleMessage<EConfigurationChange, unsigned int>>(
           CSimpleMessage<EConfigurationChange, unsigned int>{static_cast<EConfigurationChange>(kIOManagerHungChange),
                                                              0})))
      ->Publish();
}

void CIOManagerWatchdog::ProcessMessage(std::shared_ptr<const CTrackedNotificationMessageData> payload) {
  if (payload->GetKind() != CWatchedIOManager::kSystemSnapshotNotification || !HasFired()) {
    payload->Reply(this);
    return;
  }
  auto* job = new CWriteBuffersOnAnotherThread(payload, this);
  job->Add(m_owner.GetFrameBuffer(), CWatchedIOManager::kSnapshotCANLog);
  PublishThreadedJob(job);
}

}  // namespace kavren
