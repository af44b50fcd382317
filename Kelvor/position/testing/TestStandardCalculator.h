/*
 * Gives tests a real standard calculator whose dimensions come from a struct they can edit. The
 * constructor builds the estimators, binds the converter to m_inputsGiven and loads the dimensions
 * once; after editing the inputs, a test calls LoadMachineDimensions again to have them taken up.
 * The two overrides on the cycle's path count or record and then hand on to the base, so the
 * results stay those of the production code. A test can step one calculation with RunCycle or
 * drive whole cycles through DoPeriodicProcessing.
 */
#pragma once
// A standard calculator for tests: a dozer whose dimension converter reads the inputs the test
// gives (a 3 m blade with its antenna 0.2 m in from the left tip, 2 m above the bolts, by
// default), with estimators that save nowhere.

#include <memory>
#include <vector>

#include "Kelvor/position/DimensionConverter.h"
#include "Kelvor/position/StandardMachinePositionCalculator.h"
#include "SharedLib/position/MachinePosition.h"
#include "SharedLib/position/MachinePositionStatus.h"
#include "SharedLib/time/VirtualTick.h"
#include "settings/schema/MachineCodes.h"

class CTestStandardCalculator : public CStandardMachinePositionCalculator {
 public:
  using CStandardMachinePositionCalculator::m_bladePitch;
  using CStandardMachinePositionCalculator::m_crossSlope;
  using CStandardMachinePositionCalculator::m_lifts;
  using CStandardMachinePositionCalculator::m_masts;
  using CStandardMachinePositionCalculator::m_rotation;

  // Both masts get the same geometry whatever the sensor type; only the right mast type tells a
  // two-receiver machine (2) from a one-receiver one (0).
  static CDimensionConverterInputs DozerInputs(int mastSensorType) {
    CDimensionConverterInputs in;
    in.m_dBladeWidth = 3.0;
    in.m_nMastSensorType = mastSensorType;
    in.m_nMountingLocation = 1;
    in.m_nMachineType = 23;
    in.m_nCurrentLeftMastType = 2;
    in.m_nCurrentRightMastType = mastSensorType == eDualGNSS ? 2 : 0;
    in.m_abBoltHoleDefined[0] = true;
    in.m_aMasts[CDimensionConverterInputs::eLeft][0] = {2.0, 0.2, 0.0};
    in.m_aMasts[CDimensionConverterInputs::eRight][0] = {2.0, 0.2, 0.0};
    return in;
  }

  // Static, like MakePitch, because both run while the base's constructor arguments are being
  // built, before this object's members exist.
  static std::unique_ptr<COrientationEstimator> MakeOrientation(bool oneSensor) {
    COrientationEstimatorOptions options;
    options.m_bEnabled = true;
    options.m_bOneReceiverOrTotalStation = oneSensor;
    options.m_bHas3DSensor = true;
    CAttitudeEstimatorSettings settings;
    settings.m_nMaximumCount = 5;
    return std::make_unique<COrientationEstimator>(settings, std::move(options));
  }
  static std::unique_ptr<CPitchEstimator> MakePitch() {
    CAttitudeEstimatorSettings settings;
    settings.m_nMaximumCount = 5;
    return std::make_unique<CPitchEstimator>(settings, false);
  }

  // The converter's lambda holds this and reads m_inputsGiven at each call, so later edits are
  // seen, but the calculator must not be copied or moved.
  CTestStandardCalculator(CCollaborators collaborators, CStandardMachineFacts facts,
                          CStandardCalculatorSettings settings, CDimensionConverterInputs inputs)
      : CStandardMachinePositionCalculator(std::move(collaborators), std::move(facts), settings,
                                           MakeOrientation(!GetFactsOf(facts).IsTwoReceivers()), MakePitch()),
        m_inputsGiven(inputs),
        m_converter([this] { return m_inputsGiven; }) {
    // Called here and not left to the base constructor: until that has finished, virtual calls do
    // not reach this class's GetDimensionConverter, and m_converter is not yet built.
    LoadMachineDimensions();
  }

  using CStandardMachinePositionCalculator::CalculateDesignPlane;
  using CStandardMachinePositionCalculator::DoPeriodicProcessing;
  using CStandardMachinePositionCalculator::GetCANSensorDiagnostics;
  using CStandardMachinePositionCalculator::LoadMachineDimensions;
  CDimensionConverterInputs m_inputsGiven;
  // Every record a cycle made, with its status, before the base's publication limits.
  std::vector<std::shared_ptr<const CMachinePosition>> m_vecRecords;
  // Filled together with m_vecRecords, so the same index gives a record and its status.
  std::vector<CMachinePositionStatus> m_vecStatuses;
  bool m_bRecord = true;  // off for benchmarks
  int m_nCycles = 0;

  // Goes through the override below, so these calls count in m_nCycles too.
  std::shared_ptr<CMachinePosition> RunCycle(CMachinePositionStatus& status, bool bench = false) {
    return CalculatePosition(GetCurrentTickCount(), status, bench);
  }

 protected:
  CStandardDimensionConverter& GetDimensionConverter() override { return m_converter; }
  std::shared_ptr<CMachinePosition> CalculatePosition(DWORD now, CMachinePositionStatus& status, bool bench) override {
    // Counted before the calculation, so a cycle that returns no record still counts.
    ++m_nCycles;
    return CStandardMachinePositionCalculator::CalculatePosition(now, status, bench);
  }
  void PublishMachinePosition(const std::shared_ptr<CMachinePosition>& position,
                              const CMachinePositionStatus& status) override {
    // The record is kept by shared pointer, so a change the base makes to it afterwards shows in
    // m_vecRecords too; the status is a copy taken at this moment.
    if (m_bRecord) {
      m_vecRecords.push_back(position);
      m_vecStatuses.push_back(status);
    }
    CStandardMachinePositionCalculator::PublishMachinePosition(position, status);
  }

 private:
  static const CStandardMachineFacts& GetFactsOf(const CStandardMachineFacts& facts) { return facts; }
  CDozerStandardDimensionConverter m_converter;
};
