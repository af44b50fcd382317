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

#include <memory>
#include <string>
#include <typeinfo>
#include <utility>

#include "SharedLib/bus/MessageInterface.h"
#include "devices/framework/DeviceCommand.h"
#include "devices/framework/DeviceHandlerBase.h"
#include "devices/framework/J1939CallbackImplementor.h"
#include "devices/framework/J1939ErrorHandler.h"
#include "devices/framework/Request.h"
#include "devices/j1939/RemoteDeviceStack.h"
#include "devices/j1939handler/J1939StateBase.h"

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
