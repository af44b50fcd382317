#pragma once
// Window timers: at each expiry the window gets message 33054 (kWindowTimerMessage) with the
// timer's identifier in wParam, once, or every interval for a repeating timer. A post that fails
// (the window is gone or its queue is full) stops the timer.
//
// The program's timers run on the timeout thread over the program tick; the main window takes
// its timers through the service interface so that tests can fire them by hand.

#include <map>
#include <memory>
#include <mutex>

#include "host/user/WinUser.h"

constexpr UINT kWindowTimerMessage = 33054;

class CWindowTimerService {
 public:
  virtual ~CWindowTimerService() = default;
  // The new timer's identifier (never 0); 0 when it could not be started.
  virtual UINT_PTR StartWindowTimer(HWND window, DWORD intervalMs, bool repeat) = 0;
  // Stops the timer; an expiry already posted may still arrive, and is told apart by identifier.
  virtual void StopWindowTimer(UINT_PTR id) = 0;
};

class CWindowTimerRegistration;

// Window timers on the timeout thread (CRegisterTimeoutMessage registrations).
class CTimeoutWindowTimers : public CWindowTimerService {
 public:
  ~CTimeoutWindowTimers() override;
  UINT_PTR StartWindowTimer(HWND window, DWORD intervalMs, bool repeat) override;
  void StopWindowTimer(UINT_PTR id) override;

 private:
  std::mutex m_lock;
  std::map<UINT_PTR, std::shared_ptr<const CWindowTimerRegistration>> m_timers;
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
