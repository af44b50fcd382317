#pragma once
// A grader blade on its two lift cylinders for closed-loop tests of the grader managers. The
// valves are those of a recording valve module (valve 1 the left lift, 2 the right lift): each
// millisecond each cylinder moves at the speed its valve's calibration curve gives for the
// module's current drive, and the blade's height across it follows the two cylinders. Lift sensors
// sample the blade at their own rates and offer their readings to the device assembly's data
// sinks, as their device handlers do, and electric masts report their state; a test silences a
// sensor or gives it (or a mast) a status.
//
// Lengths in metres, times in ms of the program tick.

#include <cmath>
#include <utility>
#include <vector>

#include "Kelvor/control/testing/DozerPlant.h"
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

class CGraderPlant {
 public:
  using CLiftSensor = testing_dozer::CDozerPlant::CLiftSensor;
  using CAngleSensor = testing_dozer::CDozerPlant::CAngleSensor;
  // An electric mast carrying a receiver: it reports its state (valid: ready) at its rate.
  struct CMast {
    CGNCDevicesDataSink<CTypicalSensorData>* m_pSink = nullptr;
    DWORD m_dwPeriodMs = 100;
    DWORD m_dwNext = 0;
    int m_nStatus = eSensorDataValid;
  };

  CGraderPlant(testing_dozer::CRecordingValveModule& module, double pivot) : m_module(module), m_dPivot(pivot) {}

  void SetValves(const GNC::CActuatorRecord& left, const GNC::CActuatorRecord& right) {
    m_leftCurve = left.m_vecCalibration;
    m_rightCurve = right.m_vecCalibration;
  }
  CLiftSensor& AddLiftSensor(CGNCDevicesDataSink<CLiftSensorData>& sink, double x, DWORD periodMs, DWORD now) {
    m_vecLift.push_back({&sink, x, periodMs, now + periodMs});
    return m_vecLift.back();
  }
  // A blade cross-slope sensor: positive with the right end up.
  CAngleSensor& AddAngleSensor(CGNCDevicesDataSink<CTypicalSensorData>& sink, DWORD periodMs, DWORD now) {
    m_vecAngle.push_back({&sink, periodMs, now + periodMs});
    return m_vecAngle.back();
  }
  CMast& AddMast(CGNCDevicesDataSink<CTypicalSensorData>& sink, DWORD periodMs, DWORD now) {
    m_vecMasts.push_back({&sink, periodMs, now + periodMs});
    return m_vecMasts.back();
  }
  CLiftSensor& Lift(size_t index) { return m_vecLift[index]; }
  CMast& Mast(size_t index) { return m_vecMasts[index]; }

  void StepValvesOnly() {
    m_dLeft += (GNC::testing::SpeedForCommand(m_leftCurve, m_module.SignedDrive(1)) - m_dSinkSpeed) * 0.001;
    m_dRight += (GNC::testing::SpeedForCommand(m_rightCurve, m_module.SignedDrive(2)) - m_dSinkSpeed) * 0.001;
  }
  void Step(DWORD now) {
    m_module.DoPeriodicProcessing(now);
    StepValvesOnly();
    for (CLiftSensor& sensor : m_vecLift) {
      if (static_cast<int32_t>(now - sensor.m_dwNext) < 0) continue;
      sensor.m_dwNext += sensor.m_dwPeriodMs;
      if (sensor.m_bSilent) continue;
      const double value = sensor.m_nStatus == eSensorDataValid ? Elevation(sensor.m_dX) : CLiftSensorData::kNoValue;
      sensor.m_pSink->OnData(CLiftSensorData(51, value, Elevation(sensor.m_dX), sensor.m_nStatus, now));
    }
    for (CAngleSensor& sensor : m_vecAngle) {
      if (static_cast<int32_t>(now - sensor.m_dwNext) < 0) continue;
      sensor.m_dwNext += sensor.m_dwPeriodMs;
      if (sensor.m_bSilent) continue;
      CTypicalSensorData reading(7, Slope(), 0, 0);
      reading.SetTimeStamp(now);
      sensor.m_pSink->OnData(reading);
    }
    for (CMast& mast : m_vecMasts) {
      if (static_cast<int32_t>(now - mast.m_dwNext) < 0) continue;
      mast.m_dwNext += mast.m_dwPeriodMs;
      CTypicalSensorData reading(7, 0.0, 0, 0);
      reading.SetStatus(mast.m_nStatus);
      reading.SetTimeStamp(now);
      mast.m_pSink->OnData(reading);
    }
  }
  double Slope() const { return std::atan((m_dRight - m_dLeft) / m_dPivot); }

  // The load pushes both cylinders down this fast (m/s), so that a loop must keep driving.
  double m_dSinkSpeed = 0.0;

  // The height at x across the blade, on the line through the two cylinders.
  double Elevation(double x) const { return m_dLeft + (m_dRight - m_dLeft) * (x + m_dPivot / 2) / m_dPivot; }
  void SetBlade(double left, double right) {
    m_dLeft = left;
    m_dRight = right;
  }

 private:
  testing_dozer::CRecordingValveModule& m_module;
  double m_dPivot;
  std::vector<std::pair<double, double>> m_leftCurve, m_rightCurve;
  std::vector<CLiftSensor> m_vecLift;
  std::vector<CAngleSensor> m_vecAngle;
  std::vector<CMast> m_vecMasts;
  double m_dLeft = 0.0;
  double m_dRight = 0.0;
};

}  // namespace testing_grader
