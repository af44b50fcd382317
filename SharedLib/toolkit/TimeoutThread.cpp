#include "SharedLib/toolkit/TimeoutThread.h"

#include "SharedLib/bus/Message.h"
#include "SharedLib/time/DrivenTickClock.h"
#include "SharedLib/time/VirtualTick.h"

CQM_TimeoutThread::CQM_TimeoutThread() : CSubscribingObject(nullptr) {
  AddDrivenTickSettler(this, [this] { Settle(); });
}

CQM_TimeoutThread::~CQM_TimeoutThread() {
  RemoveDrivenTickSettler(this);
  EndThreadBeforeDestruction();
  m_mapSchedule.clear();
}

DWORD CQM_TimeoutThread::GetTime() const { return GetCurrentTickCount(); }

ULONGLONG CQM_TimeoutThread::Now() {
  const DWORD tick = GetTime();
  if (m_bTickRead && tick < m_dwLastTick) m_ullWraps += 1ull << 32;
  m_bTickRead = true;
  m_dwLastTick = tick;
  return m_ullWraps + tick;
}

void CQM_TimeoutThread::QueueMessage(std::shared_ptr<const CMessageBase> message) {
  if (dynamic_cast<const CMessage<CRegisterTimeoutMessage>*>(message.get()))
    m_nQueued.fetch_add(1, std::memory_order_acq_rel);
  CSubscribingObject::QueueMessage(std::move(message));
}

void CQM_TimeoutThread::Settle() {
  // Bounded, so that a registration dropped on its way (the thread stopping) holds nobody up.
  std::unique_lock<std::mutex> lock(m_settleLock);
  m_settled.wait_for(lock, std::chrono::seconds(5),
                     [this] { return m_bInCall || m_bBodyEnded || m_nQueued.load(std::memory_order_acquire) == 0; });
}

void CQM_TimeoutThread::SetInCall(bool inCall) {
  std::lock_guard<std::mutex> guard(m_settleLock);
  m_bInCall = inCall;
  m_settled.notify_all();
}

void CQM_TimeoutThread::ProcessMessage(std::shared_ptr<const CRegisterTimeoutMessage> payload) {
  Register(std::move(payload));
  // The new entry may already be overdue: no longer caught up until the thread has looked.
  m_ullQuietUntil.store(0, std::memory_order_release);
  {
    std::lock_guard<std::mutex> guard(m_settleLock);
    if (m_nQueued.load(std::memory_order_acquire) > 0) m_nQueued.fetch_sub(1, std::memory_order_acq_rel);
    m_settled.notify_all();
  }
  // The new entry may be due before the one the thread is waiting for.
  RequestEndWait();
}

void CQM_TimeoutThread::Register(std::shared_ptr<const CRegisterTimeoutMessage> registration) {
  if (!registration) return;
  ULONGLONG due = Now() + registration->GetInterval();
  while (!m_mapSchedule.emplace(due, registration).second) ++due;
  m_nPending.store(m_mapSchedule.size(), std::memory_order_release);
}

void CQM_TimeoutThread::ThreadBody() {
  m_dwFired.store(0, std::memory_order_release);
  {
    std::lock_guard<std::mutex> guard(m_settleLock);
    m_bBodyEnded = false;
  }
  while (!IsStopRequested()) {
    if (m_mapSchedule.empty()) {
      WaitAndProcessMessages(INFINITE);
      continue;
    }
    auto earliest = m_mapSchedule.begin();
    const ULONGLONG now = Now();
    if (earliest->first >= now) {
      // Until the tick has moved past the due tick: an entry fires only once it is overdue.
      // The wait counts from the tick just read, so that a tick that moves on before the wait
      // begins (a driven clock advanced by another thread) shortens it instead of being lost.
      const ULONGLONG wait = earliest->first - now + 1;
      m_ullQuietUntil.store((1ull << 32) | static_cast<DWORD>(earliest->first), std::memory_order_release);
      WaitAndProcessMessagesSince(m_dwLastTick, wait >= INFINITE ? INFINITE - 1 : static_cast<DWORD>(wait));
      continue;
    }
    std::shared_ptr<const CRegisterTimeoutMessage> registration = std::move(earliest->second);
    m_mapSchedule.erase(earliest);
    m_dwFired.fetch_add(1, std::memory_order_acq_rel);
    const bool cancelled = registration->IsCancelled();
    if (!cancelled) {
      SetInCall(true);
      registration->OnTimeout();
      SetInCall(false);
    }
    if (!cancelled && !registration->IsOneShot()) Register(std::move(registration));
    m_nPending.store(m_mapSchedule.size(), std::memory_order_release);
  }
  std::lock_guard<std::mutex> guard(m_settleLock);
  m_bBodyEnded = true;
  m_settled.notify_all();
}
