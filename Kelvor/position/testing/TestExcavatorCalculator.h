#pragma once
// An excavator calculator for the tests: a fixed boom pivot offset (a 2D set-up unless the test
// says otherwise), the configuration the test gives instead of the settings, no outline points,
// and a bench completion the test answers.

#include <functional>
#include <memory>
#include <vector>

#include "Kelvor/position/ExcavatorMachinePositionCalculator.h"

class CTestExcavatorCalculator : public CExcavatorMachinePositionCalculator {
 public:
  CTestExcavatorCalculator(CCollaborators collaborators, const CExcavatorConfiguration& configuration,
                           std::shared_ptr<CArmSensorCalibration> calibration = nullptr)
      : CExcavatorMachinePositionCalculator(std::move(collaborators), std::move(calibration)),
        m_configuration(configuration) {
    OnConfigurationChanged();
    LoadMachineDimensions();
  }

  using CExcavatorMachinePositionCalculator::CalculatePosition;
  using CExcavatorMachinePositionCalculator::GetCANSensorDiagnostics;

  // Takes a new configuration and runs the dimension step with it.
  void Reconfigure(const CExcavatorConfiguration& configuration) {
    m_configuration = configuration;
    OnConfigurationChanged();
    LoadMachineDimensions();
  }
  void SetBoomPivotOffset(const C3DCoord& offset) { m_boomPivotOffset = offset; }
  void SetBodyBaseline(const C3DCoord& baseline) { m_bodyBaseline = baseline; }

  C3DCoord m_pivotOffset{0, 0.5, 1.5};
  // While set, a 3D set-up's master position, baseline and device time of every live cycle.
  bool m_bFixedMaster = false;
  C3DCoord m_fixedMaster{0, 0, 0};
  C3DCoord m_fixedBaseline = GetInvalidCoord();
  DWORD m_dwFixedDeviceTime = 0;
  std::function<int(int mode, std::vector<CLaserStrike>*, double*)> m_completeBench;
  int m_nOutlineCalls = 0;

 protected:
  CExcavatorConfiguration ReadConfiguration() override { return m_configuration; }
  void LoadMachineDimensions() override {
    CExcavatorMachinePositionCalculator::LoadMachineDimensions();
    m_boomPivotOffset = m_pivotOffset;
  }
  void AddOutlinePoints(CExcavatorMachinePosition&) override { ++m_nOutlineCalls; }
  void TakeMasterPosition() override {
    if (!m_bFixedMaster) return CExcavatorMachinePositionCalculator::TakeMasterPosition();
    m_masterPosition = m_fixedMaster;
    m_baseline = m_fixedBaseline;
    m_dwDeviceTime = m_dwFixedDeviceTime;
  }
  int CompleteBench(int mode, std::vector<CLaserStrike>* strikes, double* laserHeight) override {
    if (!m_completeBench) return CExcavatorMachinePositionCalculator::CompleteBench(mode, strikes, laserHeight);
    return m_completeBench(mode, strikes, laserHeight);
  }

 private:
  CExcavatorConfiguration m_configuration;
};
