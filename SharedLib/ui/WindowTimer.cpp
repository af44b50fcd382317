#include "SharedLib/ui/WindowTimer.h"

void CWindowsTimerReplacement::OnTimeout() const {
  // A full queue costs this one expiry only: the window is still there and drains its queue, and
  // a repeating timer that stopped here would leave it without its tick for good.
  ::SetLastError(ERROR_SUCCESS);
  if (!::PostMessage(m_hWnd, kWindowTimerMessage, GetIdentifier(), 0) && ::GetLastError() != ERROR_NOT_ENOUGH_QUOTA)
    Cancel();
}

std::shared_ptr<CThreadedTimer> StartWindowTimer(HWND window, DWORD intervalMs, bool repeat) {
  auto timer = std::make_shared<const CWindowsTimerReplacement>(window, intervalMs, repeat);
  auto handle = std::make_shared<CThreadedTimer>(timer);
  PublishRegisterTimeout(std::move(timer));
  return handle;
}

bool MatchesWindowTimer(const std::shared_ptr<CThreadedTimer>& timer, WPARAM identifier) {
  return timer && timer->GetIdentifier() == identifier;
}

UINT_PTR CTimeoutWindowTimers::StartWindowTimer(HWND window, DWORD intervalMs, bool repeat) {
  auto handle = ::StartWindowTimer(window, intervalMs, repeat);
  const UINT_PTR id = handle->GetIdentifier();
  std::lock_guard<std::mutex> guard(m_lock);
  // Timers that stopped themselves (their window went) are forgotten here.
  for (auto it = m_mapTimers.begin(); it != m_mapTimers.end();)
    it = it->second->IsRunning() ? std::next(it) : m_mapTimers.erase(it);
  m_mapTimers[id] = std::move(handle);
  return id;
}

void CTimeoutWindowTimers::StopWindowTimer(UINT_PTR id) {
  std::lock_guard<std::mutex> guard(m_lock);
  m_mapTimers.erase(id);
}

CWindowTimerService& GetProgramWindowTimers() {
  static CTimeoutWindowTimers* timers = new CTimeoutWindowTimers;  // lives as long as the timeout thread
  return *timers;
}

void CFrameTimer::Start(CWindowTimerService& service, HWND window, DWORD intervalMs, bool repeat) {
  Stop(service);
  m_id = service.StartWindowTimer(window, intervalMs, repeat);
}

void CFrameTimer::Stop(CWindowTimerService& service) {
  if (m_id != 0) service.StopWindowTimer(m_id);
  m_id = 0;
}
