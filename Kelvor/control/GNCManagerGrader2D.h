#pragma once
// CGNCManager_Grader_2D: the grader manager of a 2D machine, with the 2D blade control system
// (readings to hub samples, the machine position step). Unlike the 2D dozers it has no autotune.
//
// CGNCManager_Grader_2D_DualLift: the 2D grader with a lift sensor on each side of the blade, a
// laser receiver or a sonic tracer; each lift cylinder follows its own side. With only one lift
// in automatic, grade beeps and the deviation interlock follow the error of that side.

#include "Kelvor/control/Dozer2DSensors.h"
#include "Kelvor/control/GNCManagerGrader.h"
#include "Kelvor/control/GNC_2D_System.h"

class CLiftSensorData;

class CGNCManager_Grader_2D : public CGNCManager_Grader, public CGNC_2D_System {
 public:
  CGNCManager_Grader_2D(CIOManagerGNC& ioManager, CJ1939_ControlBoxHandlerStack& stack, CGNCDevices* devices);
  ~CGNCManager_Grader_2D() override;

  DWORD GetCyclePeriodMs() const override { return 100; }
  void Start() override;
  void SetAutoState(unsigned stateBits) override;
  void RunControlCycle(DWORD now) override;
  void OnVerticalGuidanceChanged() override { UpdateTargetSlope(); }
  void OnEstimates(const GNC::CEstimates3D& estimates) override;

  virtual CDesignPlaneSource GetDesignPlaneSource() = 0;
  // The blade's reference point across the blade, as a fraction of the width from the left tip.
  virtual double GetSideWeight() const = 0;
  // The effective target cross slope into the settings block and on to the engine.
  virtual void UpdateTargetSlope();

 protected:
  // The machine's configuration as the 2D graders read it now.
  Dozer2D::CFacts ReadSensorFacts() const { return Dozer2D::ReadFacts(*this, GetBladeWidth()); }
  const CDesignPlaneSource& GetPlaneSource() const { return m_planeSource; }

 private:
  CDesignPlaneSource m_planeSource;
};

class CGNCManager_Grader_2D_DualLift : public CGNCManager_Grader_2D {
 public:
  CGNCManager_Grader_2D_DualLift(CIOManagerGNC& ioManager, CJ1939_ControlBoxHandlerStack& stack, CGNCDevices* devices);
  ~CGNCManager_Grader_2D_DualLift() override;

  void SetAutoState(unsigned stateBits) override;
  void ConfigureValves() override;
  void BindSensorData() override;
  double SelectVerticalError(double left, double right) const override;
  CDesignPlaneSource GetDesignPlaneSource() override { return MakeLevelPlane; }
  double GetSideWeight() const override { return 0.5; }
  void UpdateTargetSlope() override;

  void OnLeftLaserReading(const CLiftSensorData& reading);
  void OnRightLaserReading(const CLiftSensorData& reading);
  void OnLeftSonicReading(const CLiftSensorData& reading);
  void OnRightSonicReading(const CLiftSensorData& reading);

  int GetLeftSensorId() const { return m_nLeftId; }
  int GetRightSensorId() const { return m_nRightId; }
  bool IsLeftLiftInAuto() const { return m_bLeftLiftInAuto; }
  bool IsRightLiftInAuto() const { return m_bRightLiftInAuto; }

 private:
  int m_nLeftId;
  int m_nRightId;
  bool m_bLeftLiftInAuto = false;
  bool m_bRightLiftInAuto = false;
};
