#pragma once
// CDual3DHexMachinePositionCalculator: the excavator calculator of a body with two GNSS antennas,
// the master on the left mast and the slave on the right. The two body measure-ups give, in
// machine space, the unit vector from the master antenna to the slave (the body baseline that the
// antennas' site-frame baseline is matched to) and the vector from the master antenna to the
// boom pivot centre; the outline gets the two counterweight corners behind the antennas.
// Everything else is the excavator calculator's. I/O manager thread only.

#include <memory>

#include "Kelvor/position/ExcavatorMachinePositionCalculator.h"
#include "Kelvor/position/ExcavatorMeasureUp.h"

class CDual3DHexMachinePositionCalculator : public CExcavatorMachinePositionCalculator {
 public:
  CDual3DHexMachinePositionCalculator(CCollaborators collaborators,
                                      std::shared_ptr<CArmSensorCalibration> calibration = nullptr,
                                      CExcavatorDeviceParts devices = {});

  const CHexMeasureUp& GetLeftMeasureUp() const { return m_leftMeasureUp; }
  const CHexMeasureUp& GetRightMeasureUp() const { return m_rightMeasureUp; }

 protected:
  // The excavator's step, then both measure-ups are reloaded and logged.
  void OnConfigurationChanged() override;
  // The excavator's step, then the body baseline and the boom pivot offset from the measure-ups
  // and the antenna offsets; both stay absent when anything they need is missing.
  void LoadMachineDimensions() override;
  // The two counterweight corners, master side first.
  void AddOutlinePoints(CExcavatorMachinePosition& position) override;

 private:
  CHexMeasureUp m_leftMeasureUp;
  CHexMeasureUp m_rightMeasureUp;
};
