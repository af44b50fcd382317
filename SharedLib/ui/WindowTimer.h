#pragma once
// Window timers: at each expiry the window gets message 0x811E (kWindowTimerMessage) with the
// timer's identifier in wParam and 0 in lParam, once, or every interval for a repeating timer. A
// post that fails because the window is gone stops the timer; one that meets a full queue loses
// that expiry only, and the timer goes on. The timers run on
// the timeout thread over the program tick, so they stand still while the tick does.
//
// StartWindowTimer hands back the timer's handle; releasing its last copy stops the timer. A
// window tells its timers apart by identifier (MatchesWindowTimer): an expiry already posted for
// a timer it has released or replaced matches none of the handles it still holds.
//
// The main window takes its timers through CWindowTimerService so that tests can fire them by
// hand.

#include <map>
#include <memory>
#include <mutex>

#include "SharedLib/toolkit/RegisterTimeoutMessage.h"
#include "host/user/WinUser.h"

constexpr UINT kWindowTimerMessage = 0x811E;

// The timeout registration of one window timer.
class CWindowsTimerReplacement : public CRegisterTimeoutMessage {
 public:
  CWindowsTimerReplacement(HWND window, DWORD intervalMs, bool repeat)
      : m_hWnd(window), m_dwInterval(intervalMs), m_bOneShot(!repeat) {}

  bool IsOneShot() const override { return m_bOneShot; }
  DWORD GetInterval() const override { return m_dwInterval; }
  // On the timeout thread: posts the expiry, or cancels the timer when the window is gone.
  void OnTimeout() const override;

 private:
  const HWND m_hWnd;
  const DWORD m_dwInterval;
  const bool m_bOneShot;
};

// The handle of a window timer: its destructor cancels the timer.
class CThreadedTimer {
 public:
  explicit CThreadedTimer(std::shared_ptr<const CWindowsTimerReplacement> timer) : m_pTimer(std::move(timer)) {}
  ~CThreadedTimer() { m_pTimer->Cancel(); }
  CThreadedTimer(const CThreadedTimer&) = delete;
  CThreadedTimer& operator=(const CThreadedTimer&) = delete;

  DWORD GetIdentifier() const { return m_pTimer->GetIdentifier(); }
  // False once a post found the window gone and the timer stopped itself.
  bool IsRunning() const { return !m_pTimer->IsCancelled(); }

 private:
  std::shared_ptr<const CWindowsTimerReplacement> m_pTimer;
};

// Starts a timer of `window` on the timeout thread; the first expiry comes one interval later.
std::shared_ptr<CThreadedTimer> StartWindowTimer(HWND window, DWORD intervalMs, bool repeat);
// The handle holds a timer and the expiry's identifier (wParam of 0x811E) is that timer's.
bool MatchesWindowTimer(const std::shared_ptr<CThreadedTimer>& timer, WPARAM identifier);
inline bool DiffersFromWindowTimer(const std::shared_ptr<CThreadedTimer>& timer, WPARAM identifier) {
  return !MatchesWindowTimer(timer, identifier);
}

class CWindowTimerService {
 public:
  virtual ~CWindowTimerService() = default;
  // The new timer's identifier (never 0); 0 when it could not be started.
  virtual UINT_PTR StartWindowTimer(HWND window, DWORD intervalMs, bool repeat) = 0;
  // Stops the timer; an expiry already posted may still arrive, and is told apart by identifier.
  virtual void StopWindowTimer(UINT_PTR id) = 0;
};

// The service over StartWindowTimer: it holds the handles of the timers it started.
class CTimeoutWindowTimers : public CWindowTimerService {
 public:
  UINT_PTR StartWindowTimer(HWND window, DWORD intervalMs, bool repeat) override;
  void StopWindowTimer(UINT_PTR id) override;

 private:
  std::mutex m_lock;
  std::map<UINT_PTR, std::shared_ptr<CThreadedTimer>> m_mapTimers;
};

CWindowTimerService& GetProgramWindowTimers();

// One timer of a window, started and stopped through a service; remembers whether it runs.
class CFrameTimer {
 public:
  void Start(CWindowTimerService& service, HWND window, DWORD intervalMs, bool repeat);
  void Stop(CWindowTimerService& service);
  bool IsRunning() const { return m_id != 0; }
  // The timer message belongs to this timer.
  bool Matches(WPARAM wParam) const { return m_id != 0 && wParam == m_id; }
  UINT_PTR GetId() const { return m_id; }

 private:
  UINT_PTR m_id = 0;
};
