/*
 * Runs queued jobs one at a time on the module's thread, waiting at most 500 ms between checks for
 * a stop. The stored subscription pointer lets subscribing and unsubscribing be repeated without a
 * double entry or removal.
 */
#include "SharedLib/threads/ThreadedWorker.h"

#include "SharedLib/bus/MessageBus.h"
#include "SharedLib/threads/ThreadedJob.h"

namespace {
constexpr DWORD kWorkerPeriodMs = 500;
}  // namespace

CThreadedWorker::CThreadedWorker(HANDLE startProcessingEvent) : CThreadedModule(startProcessingEvent) {}

CThreadedWorker::~CThreadedWorker() {
  // The thread ends first, since it may still be running this class's code and using the
  // subscription.
  EndThreadBeforeDestruction();
  if (m_pJobSubscription) {
    UnsubscribeFromMessage<CThreadedJob>(m_pJobSubscription);
    m_pJobSubscription = nullptr;
  }
}

void CThreadedWorker::ProcessMessage(std::shared_ptr<const CThreadedJob> job) {
  if (job) job->Run();
}

void CThreadedWorker::OnSubscribe() {
  if (m_pJobSubscription == this) return;
  if (m_pJobSubscription) UnsubscribeFromMessage<CThreadedJob>(m_pJobSubscription);
  SubscribeToMessage<CThreadedJob>(this);
  m_pJobSubscription = this;
}

void CThreadedWorker::OnUnsubscribe() {
  if (!m_pJobSubscription) return;
  UnsubscribeFromMessage<CThreadedJob>(m_pJobSubscription);
  m_pJobSubscription = nullptr;
}

void CThreadedWorker::ThreadBody() {
  while (!IsStopRequested()) WaitAndProcessMessages(kWorkerPeriodMs, kWaitNormal);
  // A stop can end the loop with jobs still queued; they run here, before unsubscribing purges the
  // queue.
  DrainQueue();
}

void CThreadedWorker::OnFastSystemShutdown(DWORD) { DrainQueue(); }

void CThreadedWorker::DrainQueue() {
  while (ProcessNextMessage()) {
  }
}
