#pragma once
// CCANSwitchesDeviceHandler: the machine's CAN switch box, a J1939 device that reports the
// operator's switches. Fixed identity (system device 83 at preferred address 47, function 0x42,
// function instance 0 only), one identification step (its software version), then one connected
// state that hands every message to the switch message processor (CLOIMessageProcessor), which
// decodes the states, publishes them and watches the message flow.
//
// Leaving the connected state for any reason (loss, conflict, mute, restart, deletion) gives the
// processor's safe states, so no switch stays auto and the interlock does not stay satisfied
// once the box is no longer heard.
//
// I/O manager thread only.

#include "devices/framework/LOIMessageProcessor.h"
#include "devices/j1939handler/J1939DeviceHandler.h"

class CCANSwitchesDeviceHandler : public CJ1939DeviceHandler {
 public:
  static constexpr int32_t kSystemDevice = 83;
  static constexpr BYTE kPreferredAddress = 47;
  static constexpr uint32_t kNAMEHighWord = 0xB0004200;
  static constexpr DWORD kNoDataTimeoutMs = 350;

  CCANSwitchesDeviceHandler(CJ1939_ControlBoxHandlerStack& port, bool switchBoxArgument);
  ~CCANSwitchesDeviceHandler() override;

  void OnDeviceEvent(int event) override;

  CLOIMessageProcessor& GetProcessor() { return m_processor; }

 private:
  CLOIMessageProcessor m_processor;
};

class CCANSwitchesConnectedState : public CConfiguredState {
 public:
  explicit CCANSwitchesConnectedState(CJ1939DeviceHandler& handler);
  int OnMessageReceived(const CJ1939Message& message) override;
  int DoPeriodicProcessing(DWORD tick) override;
  void Stop() override;

 private:
  CCANSwitchesDeviceHandler& m_switches;
};
