#pragma once
// A grader blade on its two lift cylinders for closed-loop tests of the grader managers (valve 1
// the left lift, 2 the right lift): each cylinder moves at its valve's speed and the blade's
// height across it follows the two cylinders. Besides the lift and angle sensors, electric masts
// report their state; a test gives a mast a status.
//
// Lengths in metres, times in ms of the program tick.

#include <cmath>
#include <utility>
#include <vector>

#include "Kelvor/control/testing/BladePlant.h"
#include "Kelvor/machine/SettingsAccess.h"
#include "Kelvor/machine/testing/MachineTestRegistry.h"
#include "settings/schema/ControlsSection.h"
#include "settings/schema/DimensionsSection.h"

namespace testing_grader {

constexpr double kAFrameDistance = 2.5;
constexpr double kValvePivotDistance = 1.4;

// A grader's frame and both masts measured on bolt hole 1, the hole in use.
inline void MeasureGrader(CMachineTestRegistry& registry) {
  WriteDouble(ESection::eControls, regid::Controls::AFrameDistance, kAFrameDistance, eLogNever);
  WriteDouble(ESection::eControls, regid::Controls::ValvePivotDistance, kValvePivotDistance, eLogNever);
  namespace d = regid::Dimensions;
  registry.Set(ESection::eDimensions, d::BoltHoleDefined_n[0], true);
  registry.SetByte(ESection::eDimensions, d::LeftMastType, 2);
  registry.SetByte(ESection::eDimensions, d::RightMastType, 2);
  registry.SetByte(ESection::eDimensions, d::CurrentBoltHole, 1);
  registry.SetByte(ESection::eDimensions, d::ReferenceBoltHole, 1);
  registry.SetByte(ESection::eDimensions, d::CurrentMastMountingLocation, 5);
  for (const CRegEntryID* id : {&d::LeftMastTopHeightAboveBolts_n[0], &d::RightMastTopHeightAboveBolts_n[0]})
    WriteDouble(ESection::eDimensions, *id, 1.5, eLogNever);
  for (const CRegEntryID* id :
       {&d::LeftAntennaBackFromCuttingEdgeBolts_n[0], &d::RightAntennaBackFromCuttingEdgeBolts_n[0]})
    WriteDouble(ESection::eDimensions, *id, 0.2, eLogNever);
}

class CGraderPlant : public testing_dozer::CBladePlant {
 public:
  // An electric mast carrying a receiver: it reports its state (valid: ready) at its rate.
  struct CMast {
    CGNCDevicesDataSink<CTypicalSensorData>* m_pSink = nullptr;
    DWORD m_dwPeriodMs = 100;
    DWORD m_dwNext = 0;
    int m_nStatus = eSensorDataValid;
  };

  CGraderPlant(testing_dozer::CRecordingValveModule& module, double pivot) : CBladePlant(module), m_dPivot(pivot) {}

  CMast& AddMast(CGNCDevicesDataSink<CTypicalSensorData>& sink, DWORD periodMs, DWORD now) {
    m_vecMasts.push_back({&sink, periodMs, now + periodMs});
    return m_vecMasts.back();
  }
  CMast& Mast(size_t index) { return m_vecMasts[index]; }

  void StepValvesOnly() override {
    m_dLeft += (ValveSpeed(1) - m_dSinkSpeed) * 0.001;
    m_dRight += (ValveSpeed(2) - m_dSinkSpeed) * 0.001;
  }
  double Slope() const override { return std::atan((m_dRight - m_dLeft) / m_dPivot); }
  // The height at x across the blade, on the line through the two cylinders.
  double Elevation(double x) const override { return m_dLeft + (m_dRight - m_dLeft) * (x + m_dPivot / 2) / m_dPivot; }
  void SetBlade(double left, double right) {
    m_dLeft = left;
    m_dRight = right;
  }

 private:
  void StepOtherSensors(DWORD now) override {
    for (CMast& mast : m_vecMasts) {
      if (static_cast<int32_t>(now - mast.m_dwNext) < 0) continue;
      mast.m_dwNext += mast.m_dwPeriodMs;
      CTypicalSensorData reading(7, 0.0, 0, 0);
      reading.SetStatus(mast.m_nStatus);
      reading.SetTimeStamp(now);
      mast.m_pSink->OnData(reading);
    }
  }

  double m_dPivot;
  std::vector<CMast> m_vecMasts;
  double m_dLeft = 0.0;
  double m_dRight = 0.0;
};

}  // namespace testing_grader
