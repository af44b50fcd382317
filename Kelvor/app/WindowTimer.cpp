/*
 * Turns expiries on the timeout thread into messages posted to a window. Starting a timer records
 * a registration under its identifier and then publishes it; stopping cancels and forgets it. The
 * map is shared between callers and guarded by a lock.
 */
#include "Kelvor/app/WindowTimer.h"

#include "SharedLib/toolkit/RegisterTimeoutMessage.h"

class CWindowTimerRegistration : public CRegisterTimeoutMessage {
 public:
  CWindowTimerRegistration(HWND window, DWORD intervalMs, bool repeat)
      : m_hWnd(window), m_dwInterval(intervalMs), m_bRepeat(repeat) {}

  bool IsOneShot() const override { return !m_bRepeat; }
  DWORD GetInterval() const override { return m_dwInterval; }
  void OnTimeout() const override {
    // Posting does not wait for the window. After a failed post the registration only cancels
    // itself; its map entry goes at the next start.
    if (!::PostMessage(m_hWnd, kWindowTimerMessage, GetIdentifier(), 0)) Cancel();
  }

 private:
  const HWND m_hWnd;
  const DWORD m_dwInterval;
  const bool m_bRepeat;
};

CTimeoutWindowTimers::~CTimeoutWindowTimers() {
  std::lock_guard<std::mutex> guard(m_lock);
  for (auto& [id, timer] : m_timers) timer->Cancel();
}

UINT_PTR CTimeoutWindowTimers::StartWindowTimer(HWND window, DWORD intervalMs, bool repeat) {
  auto timer = std::make_shared<const CWindowTimerRegistration>(window, intervalMs, repeat);
  const UINT_PTR id = timer->GetIdentifier();
  {
    std::lock_guard<std::mutex> guard(m_lock);
    // Timers that stopped themselves (a post failed) are forgotten here.
    for (auto it = m_timers.begin(); it != m_timers.end();)
      it = it->second->IsCancelled() ? m_timers.erase(it) : std::next(it);
    m_timers[id] = timer;
  }
  // Published after the map entry exists, so an early expiry already has an identifier that can be
  // stopped.
  PublishRegisterTimeout(timer);
  return id;
}

void CTimeoutWindowTimers::StopWindowTimer(UINT_PTR id) {
  std::lock_guard<std::mutex> guard(m_lock);
  auto it = m_timers.find(id);
  if (it == m_timers.end()) return;
  it->second->Cancel();
  m_timers.erase(it);
}

CWindowTimerService& GetProgramWindowTimers() {
  static CTimeoutWindowTimers* timers = new CTimeoutWindowTimers;  // lives as long as the timeout thread
  return *timers;
}

void CFrameTimer::Start(CWindowTimerService& service, HWND window, DWORD intervalMs, bool repeat) {
  // Without this a second start would lose the old identifier and leave that timer running.
  Stop(service);
  m_id = service.StartWindowTimer(window, intervalMs, repeat);
}

void CFrameTimer::Stop(CWindowTimerService& service) {
  if (m_id != 0) service.StopWindowTimer(m_id);
  // Zero marks the timer as stopped, so a second Stop does nothing.
  m_id = 0;
}
