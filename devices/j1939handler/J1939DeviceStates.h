#pragma once
// The states every J1939 device handler shares. Entry work happens in the constructor, leaving
// work in the destructor; reactions come back to the handler as device events. Times are program
// ticks in ms, read when a state is built and passed in on every heartbeat.
//
//   initial          "Not Found" (not published); 1 after 7500 ms without a claim, 2 at once
//                    when the device is assumed present
//   silent           nothing (muted); left only by another event
//   disconnected     "Not Found", published; a firmware-upgrade request still current is answered
//                    with 1 and dropped
//   configuring      "Configuring", published, unless a state is already shown
//   configured       "Connected", published
//   expecting data   "Connected"; 5 (restart) when no message comes within its time-out
//   config failed    "Configuration failed", published, unless a version requirement is shown
//   conflicting      another device claims the bound device's identity: periods of 2000 ms
//                    until one passes without a further conflict, then 3 (claimed) or 4
//   training mode    "Connected", published, without any traffic

#include "devices/framework/PolledTimer.h"
#include "devices/j1939handler/J1939StateBase.h"

class CInitialState : public CJ1939StateBase {
 public:
  static constexpr DWORD kStartupTimeoutMs = 7500;
  explicit CInitialState(CJ1939DeviceHandler& handler);
  int DoPeriodicProcessing(DWORD tick) override;

 private:
  CPolledTimer m_startup;
};

class CSilentState : public CJ1939StateBase {
 public:
  using CJ1939StateBase::CJ1939StateBase;
};

class CDisconnectedState : public CJ1939StateBase {
 public:
  explicit CDisconnectedState(CJ1939DeviceHandler& handler);
};

class CConfiguringState : public CJ1939StateBase {
 public:
  explicit CConfiguringState(CJ1939DeviceHandler& handler);
};

class CConfiguredState : public CJ1939StateBase {
 public:
  explicit CConfiguredState(CJ1939DeviceHandler& handler);
};

class CConfiguredExpectingDataState : public CConfiguredState {
 public:
  // A time-out of 0 never expires.
  CConfiguredExpectingDataState(CJ1939DeviceHandler& handler, DWORD timeoutMs);
  int OnMessageReceived(const CJ1939Message& message) override;
  int DoPeriodicProcessing(DWORD tick) override;

 private:
  CPolledTimer m_data;
};

class CConfigFailedState : public CJ1939StateBase {
 public:
  explicit CConfigFailedState(CJ1939DeviceHandler& handler);
};

class CConflictingState : public CJ1939StateBase {
 public:
  static constexpr DWORD kPeriodMs = 2000;
  explicit CConflictingState(CJ1939DeviceHandler& handler);
  // Clears the conflicting flag; "Configuring" when the device claimed during the period, else
  // "Not Found"; publishes.
  ~CConflictingState() override;
  int DoPeriodicProcessing(DWORD tick) override;

  // From the handler's callbacks; neither changes the state.
  void SetClaimed() { m_bClaimed = true; }
  void SetConflictSeen() { m_bConflictSeen = true; }

 private:
  CPolledTimer m_period;
  bool m_bClaimed = false;
  bool m_bConflictSeen = false;
};

class CTrainingModeState : public CJ1939StateBase {
 public:
  explicit CTrainingModeState(CJ1939DeviceHandler& handler);
};
