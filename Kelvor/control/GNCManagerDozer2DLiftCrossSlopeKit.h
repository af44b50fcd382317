#pragma once
// CGNCManager_Dozer_2D_LiftCrossSlopeKit: the 2D dozer with one lift sensor (a laser receiver or a
// sonic tracer, left or right) for the lift, a blade cross-slope sensor for the tilt, and
// optionally a mainfall sensor on the machine body and a blade rotation sensor. An axis is
// automatic only while a side carries its sensor: the lift with a lift sensor, the tilt with a
// cross slope.
//
// In benching with autos allowed (control mode 4) the lift readings are ignored and every control
// cycle holds the lift at the benched height with a deviation sample of 0, while the tilt stays
// under cross-slope control; without a lift sensor there is no lift to hold and nothing is sent.
// Its autotune runs tune the lift only, on the receiver's strike position.

#include "Kelvor/control/GNCManagerDozer2D.h"

class CLiftSensorData;

class CGNCManager_Dozer_2D_LiftCrossSlopeKit : public CGNCManager_Dozer_2D {
 public:
  CGNCManager_Dozer_2D_LiftCrossSlopeKit(CIOManagerGNC& ioManager, CJ1939_ControlBoxHandlerStack& stack,
                                         CGNCDevices* devices);
  ~CGNCManager_Dozer_2D_LiftCrossSlopeKit() override;

  DWORD GetCyclePeriodMs() const override { return 100; }
  void SetAutoState(unsigned stateBits) override;
  void ConfigureValves() override;
  void ConfigureSensors() override;
  void BindSensorData() override;
  void OnControlModeChanged() override;
  void RunControlCycle(DWORD now) override;
  CDesignPlaneSource GetDesignPlaneSource() override;
  bool CanAutotune() const override { return true; }
  bool StartAutotune() override;

  void OnLiftLaserReading(const CLiftSensorData& reading);
  void OnLiftSonicReading(const CLiftSensorData& reading);

  const Dozer2D::CKitIds& GetSensorIds() const { return m_ids; }
  const GNC::CImplementRecord& GetBodySet() const { return m_bodySet; }
  // 26 until the sinks are bound, then the slot of the one lift sensor in use (26 for none).
  int32_t GetLiftStatusIndex() const { return m_nLiftIndex; }

 private:
  // Set kind 0: the sensors on the machine body (the mainfall).
  GNC::CImplementRecord m_bodySet{0};
  Dozer2D::CKitIds m_ids;
  int32_t m_nLiftIndex = Dozer2D::eSlotNone;
  int32_t m_nPreviousMode = 0;
};
