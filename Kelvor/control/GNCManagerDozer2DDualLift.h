#pragma once
// CGNCManager_Dozer_2D_DualLift: the 2D dozer with a lift sensor on each side of the blade, a laser
// receiver or a sonic tracer; the engine derives the blade's lift from the two heights and its
// tilt from their difference. Tilt is automatic only while both sides carry a lift sensor. Its
// autotune runs read the receivers' strike positions (the sonic side is declared a laser
// receiver for the run) and tune the lift or, over the masts' spacing, the tilt.

#include "Kelvor/control/GNCManagerDozer2D.h"

class CLiftSensorData;

class CGNCManager_Dozer_2D_DualLift : public CGNCManager_Dozer_2D {
 public:
  CGNCManager_Dozer_2D_DualLift(CIOManagerGNC& ioManager, CJ1939_ControlBoxHandlerStack& stack, CGNCDevices* devices);
  ~CGNCManager_Dozer_2D_DualLift() override;

  DWORD GetCyclePeriodMs() const override { return 100; }
  void SetAutoState(unsigned stateBits) override;
  void ConfigureValves() override;
  void BindSensorData() override;
  CDesignPlaneSource GetDesignPlaneSource() override;
  void UpdateTargetSlope() override;
  bool CanAutotune() const override { return true; }
  bool StartAutotune() override;
  void EndAutotune() override;

  void OnLeftLaserReading(const CLiftSensorData& reading);
  void OnRightLaserReading(const CLiftSensorData& reading);
  void OnLeftSonicReading(const CLiftSensorData& reading);
  void OnRightSonicReading(const CLiftSensorData& reading);

  int GetLeftSensorId() const { return m_nLeftId; }
  int GetRightSensorId() const { return m_nRightId; }
  // The distance between the two masts (metres).
  double GetMastSpacing() const { return m_dMastSpacing; }

 private:
  int m_nLeftId;
  int m_nRightId;
  double m_dMastSpacing;
};
