#pragma once
// What the switch handlers' tests set around them: the device handler services with a run mode
// and feature states of the test's choosing, and switch inputs whose states the test injects.

#include <array>
#include <memory>

#include "devices/framework/DeviceHandlerServices.h"
#include "devices/framework/IOSwitchesDeviceHandler.h"
#include "devices/testing/LiftSensorTestBench.h"

namespace testing_can {

// The lift sensors' services with a run mode of the test's choosing.
class CSwitchTestServices : public CLiftTestServices {
 public:
  int GetRunMode() override { return m_nRunMode; }
  int m_nRunMode = 0;
};

// Registers the services for its life.
class CSwitchTestServicesScope {
 public:
  CSwitchTestServicesScope() { SetDeviceHandlerServices(m_pServices); }
  ~CSwitchTestServicesScope() { SetDeviceHandlerServices(nullptr); }
  std::shared_ptr<CSwitchTestServices> m_pServices = std::make_shared<CSwitchTestServices>();
};

// Seven channels whose states the test sets; a poll reports a channel whose state differs from
// what the previous poll of it saw.
class CInjectedSwitchInputs : public CSwitchInputs {
 public:
  bool Exist() override { return m_bExist; }
  LONG GetState(DWORD channel) override { return channel < 7 ? m_alStates[channel] : 7; }
  bool Poll(DWORD channel, LONG* state, LONG* level) override {
    if (channel >= 7 || m_alStates[channel] == m_alPolled[channel]) return false;
    m_alPolled[channel] = m_alStates[channel];
    *state = m_alStates[channel];
    *level = m_alLevels[channel];
    return true;
  }
  void RestoreLockState() override { ++m_nRestores; }

  // Sets a channel and what its last poll saw, as if it had been in that state all along.
  void Preset(DWORD channel, LONG state) { m_alStates[channel] = m_alPolled[channel] = state; }

  bool m_bExist = true;
  std::array<LONG, 7> m_alStates = {7, 7, 7, 7, 7, 7, 7};
  std::array<LONG, 7> m_alPolled = {7, 7, 7, 7, 7, 7, 7};
  std::array<LONG, 7> m_alLevels = {0, 0, 0, 0, 0, 0, 0};
  int m_nRestores = 0;
};

}  // namespace testing_can
