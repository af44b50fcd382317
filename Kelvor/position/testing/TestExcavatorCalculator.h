#pragma once
// An excavator calculator for the tests: a fixed boom pivot offset (a 2D set-up unless the test
// says otherwise), the configuration the test gives instead of the settings, no outline points,
// and a bench completion the test answers.

#include <functional>
#include <memory>
#include <vector>

#include "Kelvor/position/ExcavatorMachinePositionCalculator.h"

// A 2D excavator with a dual-axis body sensor, separate arm sensors (5 m boom, 2.5 m stick) and
// a selected rigid bucket (1.2 m to the tip, 1 m wide). The calibration observations are empty.
inline CExcavatorConfiguration MakeTestExcavatorConfiguration() {
  CExcavatorConfiguration c;
  CExcavatorDimensions& d = c.m_dimensions;
  d.m_nArmSensorType = 1;
  d.m_nBodySensorType = 0;
  d.AB = 5.0;
  d.BG = 2.5;
  d.DG = 0.4;
  d.DF = 0.5;
  d.FH = 0.45;
  d.m_dLinkPivotAccelerationLimit = 5.0;
  d.m_dHalfBoomPivotWidth = 0.3;
  d.m_dCounterweightDistance = 2.0;
  c.m_bBucketSelected = true;
  CExcavatorBucketValues& b = c.m_bucket;
  b.LengthGJ = 1.2;
  b.LengthGH = 0.4;
  b.LengthGI = 0.1;
  b.Width = 1.0;
  b.TiltMechanismStyle = 2;
  b.TiltAxisAngleAdjustment = 0;
  b.TiltCalibration = 0;
  return c;
}

class CTestExcavatorCalculator : public CExcavatorMachinePositionCalculator {
 public:
  CTestExcavatorCalculator(CCollaborators collaborators, const CExcavatorConfiguration& configuration,
                           std::shared_ptr<CArmSensorCalibration> calibration = nullptr,
                           CExcavatorDeviceParts devices = {})
      : CExcavatorMachinePositionCalculator(std::move(collaborators), std::move(calibration), std::move(devices)),
        m_configuration(configuration) {
    OnConfigurationChanged();
    LoadMachineDimensions();
  }

  using CExcavatorMachinePositionCalculator::CalculateBench;
  using CExcavatorMachinePositionCalculator::CalculatePosition;
  using CExcavatorMachinePositionCalculator::CheckBenchTimeout;
  using CExcavatorMachinePositionCalculator::GetCANSensorDiagnostics;
  using CExcavatorMachinePositionCalculator::GetLaserAugmentationCalculator;
  using CExcavatorMachinePositionCalculator::IsBenchReady;
  using CExcavatorMachinePositionCalculator::StartBench;

  // Takes a new configuration and runs the dimension step with it.
  void Reconfigure(const CExcavatorConfiguration& configuration) {
    m_configuration = configuration;
    OnConfigurationChanged();
    LoadMachineDimensions();
  }
  // What the next read of the settings gives, without a dimension step.
  void SetConfiguration(const CExcavatorConfiguration& configuration) { m_configuration = configuration; }
  void SetBoomPivotOffset(const C3DCoord& offset) { m_boomPivotOffset = offset; }
  void SetBodyBaseline(const C3DCoord& baseline) { m_bodyBaseline = baseline; }

  C3DCoord m_pivotOffset{0, 0.5, 1.5};
  // While set, a 3D set-up's master position, baseline and device time of every live cycle.
  bool m_bFixedMaster = false;
  C3DCoord m_fixedMaster{0, 0, 0};
  C3DCoord m_fixedBaseline = GetInvalidCoord();
  DWORD m_dwFixedDeviceTime = 0;
  int m_nOutlineCalls = 0;

 protected:
  CExcavatorConfiguration ReadConfiguration() override { return m_configuration; }
  void LoadMachineDimensions() override {
    CExcavatorMachinePositionCalculator::LoadMachineDimensions();
    m_boomPivotOffset = m_pivotOffset;
  }
  void AddOutlinePoints(CExcavatorMachinePosition&) override { ++m_nOutlineCalls; }
  void TakeMasterPosition() override {
    CExcavatorMachinePositionCalculator::TakeMasterPosition();
    if (!m_bFixedMaster) return;
    m_masterPosition = m_fixedMaster;
    m_baseline = m_fixedBaseline;
    m_dwDeviceTime = m_dwFixedDeviceTime;
  }

 private:
  CExcavatorConfiguration m_configuration;
};
