#pragma once
// CEmergencyStopTrigger: the lost-guidance watchdog of kerb-and-gutter machines, made by their
// control-system interface when the machine may be stopped. Once guidance is present (a mould
// offset in the navigation values) it is armed; when 1000 ms then pass without a present mould
// offset (tested on every navigation message and every heartbeat) it triggers once: it publishes
// UI event 132 and, on the model 2 machine, sets the interface's machine-stop flag. UI event 133
// or request 15 resets it; request 15 also holds arming off for 500 ms. The machine-stop test's
// request triggers it at once: on a machine without a stop output the owner then holds its valve
// drives at zero, and the answer says which of the two stopped the machine. It runs on the I/O
// manager thread.

#include <functional>
#include <memory>

#include "SharedLib/bus/SimpleMessage.h"
#include "devices/framework/PolledTimer.h"
#include "devices/proxy/IOManagerProxy.h"
#include "devices/proxy/ProxyThreadedSubscriber.h"

class CIOManagerHeartbeat;
class CNavigationParameters;
class CRequest;

namespace kavren {

// The interface's side of the trigger: the machine-stop flag.
class CMachineStopFlag {
 public:
  virtual ~CMachineStopFlag() = default;
  virtual void SetMachineStop(bool stop) = 0;
  // Every valve drive to zero until the operator releases them (UI event 133).
  virtual void HoldDrivesAtZero(const char* reason) = 0;
};

class CEmergencyStopTrigger : public CProxyThreadedSubscriber<CIOManagerProxy> {
 public:
  enum EState : int { eIdle = 0, eArmed = 1, eTriggered = 2 };
  static constexpr DWORD kGuidanceTimeoutMs = 1000;
  static constexpr DWORD kHoldOffMs = 500;
  static constexpr int kTriggeredEvent = 132;
  static constexpr int kResetEvent = 133;
  static constexpr LONG kHoldOffRequest = 15;
  static constexpr int kMachineModelWithStop = 2;

  // machineModel reads Machine.CurbMachine.MachineModel when the trigger acts.
  CEmergencyStopTrigger(CMachineStopFlag& owner, std::function<int()> machineModel);
  ~CEmergencyStopTrigger() override;

  using CProxyThreadedSubscriber<CIOManagerProxy>::ProcessMessage;
  void ProcessMessage(std::shared_ptr<const CNavigationParameters> payload) override;
  void ProcessMessage(std::shared_ptr<const CIOManagerHeartbeat> payload) override;
  void ProcessMessage(std::shared_ptr<const CRequest> payload) override;
  void ProcessMessage(std::shared_ptr<const CSimpleMessage<ESimpleUIEvent, unsigned int>> payload) override;

  EState GetState() const { return m_eState; }

 private:
  void ArmEmergencyStop(DWORD tick);
  // Returns whether the machine-stop output was set.
  bool TriggerEmergencyStop();
  void ResetEmergencyStop();
  void StopForTest(const CRequest& request);

  CMachineStopFlag& m_owner;
  std::function<int()> m_machineModel;
  EState m_eState = eIdle;
  CPolledTimer m_guidanceTimer;
  CPolledTimer m_holdOffTimer;
};

}  // namespace kavren
