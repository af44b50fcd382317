#pragma once
// The slave GNSS receiver (system device 2) of a two-receiver machine: at the centre when the
// mast is mounted at position 6, else on the right. It starts its receiver's default application
// file before its own and goes static with the master.

#include "devices/handlers/DessekGPSCANSensorHandler.h"

class CSlaveDessekGPSCANSensorHandler : public CDessekGPSCANSensorHandler {
 public:
  static constexpr int kGoStaticChange = 45;

  CSlaveDessekGPSCANSensorHandler(CJ1939_ControlBoxHandlerStack& port, unsigned functionInstanceBits,
                                  DWORD noDataTimeoutMs, DataCallback callback, bool acceptAlternativeName);

  using CDessekGPSCANSensorHandler::ProcessMessage;
  // Change 1 takes the mount position again; change 45 restarts the receiver to go static.
  void ProcessMessage(std::shared_ptr<const CConfigurationChangeMessage> change) override;
  bool IsMaster() const override { return false; }
  // The slave takes the static bits at once and restarts on the master's change 45.
  void OnMeasureUpMode(const CGNSSMeasureUpRequest& request) override;

  // Centre when the mast is mounted at position 6, else right.
  static int32_t ReadMount();
};
