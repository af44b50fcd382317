#pragma once
// C2DHexMachinePositionCalculator: the excavator calculator of a machine without a positioning
// sensor on the body (2D guidance against a benched reference). The boom foot pivot is placed
// from two configured offsets, Machine.Dimensions.Hex.BoomPivotLateralOffset (to the right) and
// BoomPivotReachOffset (forward), instead of from a measured mast, and the outline gets no
// counterweight corners. Everything else is the excavator calculator's. I/O manager thread only.

#include <memory>

#include "Kelvor/position/ExcavatorMachinePositionCalculator.h"

class C2DHexMachinePositionCalculator : public CExcavatorMachinePositionCalculator {
 public:
  C2DHexMachinePositionCalculator(CCollaborators collaborators,
                                  std::shared_ptr<CArmSensorCalibration> calibration = nullptr,
                                  CExcavatorDeviceParts devices = {});

 protected:
  // The excavator's step, then the boom pivot offset (lateral, reach, 0) when both offsets are
  // configured; absent otherwise, and then the excavator calculator publishes no position.
  void LoadMachineDimensions() override;
  void AddOutlinePoints(CExcavatorMachinePosition&) override {}
};
