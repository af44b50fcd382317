#pragma once
// The base of every handler that talks to one J1939 device as a state machine. Its own
// remote-device stack follows the device's address claims and NAME; exactly one current state
// sees every message from the device and every heartbeat; everything that happens to the device
// (claimed, lost, NAME conflict, mute and unmute, manual restart, a state's result) becomes a
// device event that selects the next state. It also takes firmware-upgrade requests (type 11) for
// its own system device.
//
// Everything runs on the I/O manager thread; the stack calls back synchronously from its receive
// and periodic work, so a callback may change the current state while the stack works.
//
// Default reactions to the device events (subclasses re-route 2 and 3 to their own states):
//   1 failed      initial -> disconnected; disconnected: not handled; any other -> config failed
//   2 succeeded   not handled
//   3 claimed     -> configured
//   4, 8 lost     -> disconnected
//   5 restart     restart the address claim, -> initial
//   6 mute        -> silent (unless there)
//   7 conflict    -> conflicting (unless there)
// With the record's assumed-present flag every event goes to training mode once (nothing at all
// with expectation 1). "Not handled" is an error line naming the event and the state.
//
// The states the handler builds itself, which every J1939 device handler shares, are declared
// below it: the handler and they are one state machine.

#include <memory>
#include <string>
#include <typeinfo>
#include <utility>

#include "SharedLib/bus/MessageInterface.h"
#include "devices/framework/DeviceCommand.h"
#include "devices/framework/DeviceHandlerBase.h"
#include "devices/framework/J1939CallbackImplementor.h"
#include "devices/framework/J1939ErrorHandler.h"
#include "devices/framework/PolledTimer.h"
#include "devices/framework/Request.h"
#include "devices/j1939/RemoteDeviceStack.h"
#include "devices/j1939handler/J1939StateBase.h"

class CJ1939FirmwareUpgradeRequestHandler;

enum EJ1939DeviceEvent : int {
  eNoDeviceEvent = 0,
  eDeviceFailedEvent = 1,            // a state failed; the initial state's start-up time-out
  eDeviceSucceededEvent = 2,         // a state succeeded: go on
  eDeviceConfiguringStateEvent = 3,  // the device claimed its address
  eDeviceLostEvent = 4,
  eDeviceRestartEvent = 5,
  eDeviceMuteEvent = 6,
  eDeviceNAMEConflictEvent = 7,
  eDeviceGoneEvent = 8,  // raised by subclasses; as 4
};

class CJ1939DeviceHandler : public CDeviceHandlerBase {
 public:
  // `controlBox` is the display's own J1939 node on the device's bus; the handler's stack sends
  // from its address. Takes ownership of `faultHandler` (may be null).
  CJ1939DeviceHandler(const CDeviceHandlerConnectionInfo& info, CJ1939_ControlBoxHandlerStack& controlBox,
                      const J1939_NAME& nameTemplate, const unsigned& functionInstanceMask,
                      CJ1939ErrorHandler* faultHandler, DWORD noDataTimeoutMs);
  ~CJ1939DeviceHandler() override;

  using CDeviceHandlerBase::ProcessMessage;
  void ProcessMessage(std::shared_ptr<const CRequestUpdate> update) override;
  void ProcessMessage(std::shared_ptr<const CRequest> request) override;
  void ProcessMessage(std::shared_ptr<const CSimpleMessage<EDeviceCommandEvent, unsigned int>> command) override;
  void ProcessMessage(std::shared_ptr<const CManualRestart> restart) override;

  void Stop() override;
  J1939_NAME GetDeviceNAME() const override { return m_pStack->GetPeerName(); }
  void SetExpectation(int level) override;
  void DoPeriodicProcessing(DWORD tick) override;

  virtual void SetFunctionInstance(const unsigned& mask);
  virtual void OnDeviceEvent(int event);
  virtual void OnDeviceAddressChanged(bool valid);
  virtual void OnDeviceLost();
  virtual void OnJ1939Message(const CJ1939Message& message);
  virtual bool HandlesRequestForPGN(unsigned pgn);
  virtual bool IsNAMEAcceptable(const J1939_NAME& name);
  virtual void OnNAMEConflict(const J1939_NAME& name);
  virtual bool IsSupportedEcu(int ecu);
  // Subclasses publish their no-data readings; called when the device is lost or conflicting.
  virtual void SendNullData();

  // The only way the current state changes: stops and destroys the current state (its
  // destructor runs now), then builds the new one, whose constructor does its entry work. A
  // transition to the current state's class builds it again.
  template <class S, class... A>
  void TransitionTo(A&&... arguments) {
    TraceTransition(GetClassNameOfType(typeid(S)));
    if (m_pCurrentState) m_pCurrentState->Stop();
    m_pCurrentState.reset();
    m_pCurrentState = std::make_shared<S>(*this, std::forward<A>(arguments)...);
  }
  // Whether the current state is an S (or derives from it).
  template <class S>
  S* GetCurrentStateAs() const {
    return dynamic_cast<S*>(m_pCurrentState.get());
  }
  std::string GetCurrentStateName() const;
  // The debug line of a transition from the current state to the named one.
  void TraceTransition(const std::string& nextStateName) const;

  // For the states.
  CDeviceHandlerConnectionInfo& GetMutableConnectionInfo() { return m_connectionInfo; }
  CJ1939_RemoteDeviceHandlerStack& GetStack() { return *m_pStack; }
  const std::shared_ptr<CJ1939_RemoteDeviceHandlerStack>& GetSharedStack() const { return m_pStack; }
  const std::shared_ptr<const CRequest>& GetCurrentRequest() const { return m_pCurrentRequest; }
  void ReleaseCurrentRequest() { m_pCurrentRequest.reset(); }
  const J1939_NAME& GetNAMETemplate() const { return m_nameTemplate; }
  unsigned GetFunctionInstanceMask() const { return m_uFunctionInstanceMask; }

 protected:
  bool IsFirmwareUpgradeCurrent() const;
  // Makes the request current and goes to the firmware-upgrade state.
  void StartFirmwareUpgrade(const std::shared_ptr<const CRequest>& request);

  CJ1939CallbackImplementor<CJ1939DeviceHandler> m_callbacks;
  J1939_NAME m_nameTemplate;
  unsigned m_uFunctionInstanceMask;
  std::shared_ptr<CJ1939_RemoteDeviceHandlerStack> m_pStack;
  std::unique_ptr<CJ1939ErrorHandler> m_pFaultHandler;
  std::shared_ptr<CJ1939StateBase> m_pCurrentState;
  std::shared_ptr<const CRequest> m_pCurrentRequest;
};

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

// While a J1939 device's firmware is replaced its handler does nothing else: this state owns the
// J1939 upgrade request handler, which talks to the device's boot monitor through the handler's
// stack, and ticks it on every heartbeat. When the upgrade is over (whatever its outcome, which
// the request handler reports itself) the handler's request is released and the state returns 5,
// so the device is found and identified again with its new firmware. Leaving the state any other
// way ends the upgrade there (the request handler's destructor says goodbye to the device).
// Nothing is shown or published on entry.
class CJ1939FirmwareUpgradeState : public CJ1939StateBase {
 public:
  static constexpr DWORD kStartTimeoutMs = 5000;

  CJ1939FirmwareUpgradeState(CJ1939DeviceHandler& handler, std::shared_ptr<const CRequest> request);
  ~CJ1939FirmwareUpgradeState() override;
  int DoPeriodicProcessing(DWORD tick) override;

  bool IsUpgrading() const { return m_pRequestHandler != nullptr; }

 private:
  std::shared_ptr<CJ1939FirmwareUpgradeRequestHandler> m_pRequestHandler;  // empty once finished
};
