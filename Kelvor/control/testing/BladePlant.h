#pragma once
// What the blade plants of the closed-loop tests share: a valve module that records every drive,
// and a blade on two valves whose lift and angle sensors sample it at their own rates and offer
// their readings to the device assembly's data sinks, as their device handlers do. Each
// millisecond the module's time-outs run, the blade moves at the speeds the valves' calibration
// curves give for the module's current drives (the plant says how the two valves move the blade),
// then the sensors due read it; a test silences a sensor or gives it a status.
//
// Lengths in metres, angles in radians, times in ms of the program tick.

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "Kelvor/control/GNCDevicesDataSink.h"
#include "devices/sensors/LiftSensorData.h"
#include "devices/sensors/TypicalSensorData.h"
#include "devices/valves/ValveModuleDeviceHandler.h"
#include "gnc/MachineDescription.h"
#include "gnc/ValveDriveScale.h"
#include "gnc/testing/PlantSimulator.h"

namespace testing_dozer {

// A valve module that keeps every drive it was given, stops included, in order (the handler
// keeps the latest few only).
class CRecordingValveModule : public CValveModuleDeviceHandler {
 public:
  CRecordingValveModule()
      : CValveModuleDeviceHandler(CDeviceHandlerConnectionInfo(17, {}, 24, "GX735", 2, false, 1),
                                  {{1, false}, {2, false}}) {}
  using CValveModuleDeviceHandler::ProcessMessage;
  void ProcessMessage(std::shared_ptr<const CValveDriveContainer> container) override {
    if (m_bCommandsLost) return;
    Record([&] { CValveModuleDeviceHandler::ProcessMessage(container); });
  }
  void DoPeriodicProcessing(DWORD tick) override {
    Record([&] { CValveModuleDeviceHandler::DoPeriodicProcessing(tick); });
  }
  // The valve's latest drive in the record with its direction: code 2 raises (or turns the right
  // end up) and reads positive, code 1 lowers; 0 for a valve the record has no drive for.
  int SignedDrive(int valve) const {
    IndexRecord();
    const auto latest = m_latestByValve.find(valve);
    if (latest == m_latestByValve.end()) return 0;
    const CCommand& command = m_vecRecord[latest->second];
    return command.m_nDirection == 2 ? command.m_nDrive : -command.m_nDrive;
  }
  // Non-zero drives given at or after the tick (to one valve, or to any with 0).
  int DrivesSince(DWORD tick, int valve = 0) const {
    int drives = 0;
    for (const CCommand& command : m_vecRecord)
      if (static_cast<int32_t>(command.m_dwTick - tick) >= 0 && command.m_nDrive != 0 &&
          (valve == 0 || command.m_nValve == valve))
        ++drives;
    return drives;
  }
  // The tick of the last non-zero drive given at or after the tick (to one valve, or to any with
  // 0); the tick itself when there was none.
  DWORD LastDriveSince(DWORD tick, int valve = 0) const {
    DWORD last = tick;
    for (const CCommand& command : m_vecRecord)
      if (static_cast<int32_t>(command.m_dwTick - tick) >= 0 && command.m_nDrive != 0 &&
          (valve == 0 || command.m_nValve == valve))
        last = command.m_dwTick;
    return last;
  }
  // The largest drive given to the valve at or after the tick, in either direction.
  int LargestDriveSince(DWORD tick, int valve) const {
    int largest = 0;
    for (const CCommand& command : m_vecRecord)
      if (static_cast<int32_t>(command.m_dwTick - tick) >= 0 && command.m_nValve == valve)
        largest = std::max(largest, command.m_nDrive);
    return largest;
  }
  // When the valve came to neutral for good at or after the tick: the tick of the stop that ended
  // its last drive, or the tick itself when it stood still from then on (GetDrive tells whether it
  // still drives).
  DWORD StoppedSince(DWORD tick, int valve) const {
    DWORD stopped = tick;
    bool driving = false;
    for (const CCommand& command : m_vecRecord) {
      if (command.m_nValve != valve) continue;
      const bool after = static_cast<int32_t>(command.m_dwTick - tick) >= 0;
      if (command.m_nDrive != 0) {
        driving = true;
      } else {
        if (driving && after) stopped = command.m_dwTick;
        driving = false;
      }
    }
    return stopped;
  }
  // The first word each valve was given at or after the tick stopped it (a valve given none
  // counts as stopped).
  bool FirstWordsSinceStop(DWORD tick) const {
    bool seen[3] = {false, false, false};
    for (const CCommand& command : m_vecRecord) {
      if (static_cast<int32_t>(command.m_dwTick - tick) < 0 || command.m_nValve < 1 || command.m_nValve > 2 ||
          seen[command.m_nValve])
        continue;
      seen[command.m_nValve] = true;
      if (command.m_nDrive != 0) return false;
    }
    return true;
  }
  bool AnyValveMoving() const { return GetDrive(1) != 0 || GetDrive(2) != 0; }

  std::vector<CCommand> m_vecRecord;
  // Every valve command is lost on its way to the module; its own time-outs still run.
  bool m_bCommandsLost = false;

 private:
  template <class Call>
  void Record(Call call) {
    const size_t before = GetCommands().size();
    call();
    const size_t after = GetCommands().size();
    // A full history drops its oldest half before it takes the next command.
    const size_t first = after >= before ? before : before - kCommandHistory / 2;
    IndexRecord();  // before the record grows, so that a record the test cleared is seen as one
    for (size_t i = first; i < after; ++i) m_vecRecord.push_back(GetCommands()[i]);
    IndexRecord();
  }
  // Where each valve's latest command is in the record. The plants ask for the drives every
  // millisecond, and a search back through the record for a valve that gets no commands (the
  // other axis of an autotune run) made a long run's cost grow with the square of its length. A
  // record that the test changed (cleared for the next row) is indexed again from its start.
  void IndexRecord() const {
    if (m_vecRecord.size() < m_nIndexed) {
      m_latestByValve.clear();
      m_nIndexed = 0;
    }
    for (; m_nIndexed < m_vecRecord.size(); ++m_nIndexed)
      m_latestByValve[m_vecRecord[m_nIndexed].m_nValve] = m_nIndexed;
  }

  mutable std::map<int, size_t> m_latestByValve;
  mutable size_t m_nIndexed = 0;  // the record's commands that m_latestByValve has seen
};

class CBladePlant {
 public:
  struct CLiftSensor {
    CGNCDevicesDataSink<CLiftSensorData>* m_pSink = nullptr;
    double m_dX = 0.0;         // across the blade
    DWORD m_dwPeriodMs = 100;  // between readings
    DWORD m_dwNext = 0;
    bool m_bSilent = false;
    int m_nStatus = eSensorDataValid;
  };
  struct CAngleSensor {
    CGNCDevicesDataSink<CTypicalSensorData>* m_pSink = nullptr;
    DWORD m_dwPeriodMs = 50;
    DWORD m_dwNext = 0;
    bool m_bSilent = false;
  };

  explicit CBladePlant(CRecordingValveModule& module) : m_module(module) {}
  virtual ~CBladePlant() = default;

  // The two valves move at the speeds of the manager's calibration curves (engine command,
  // speed), read from its tables: each at the drive its table entry was measured at.
  void SetValves(const GNC::CActuatorRecord& first, const GNC::CActuatorRecord& second) {
    m_firstCurve = DriveCurve(first.m_vecCalibration);
    m_secondCurve = DriveCurve(second.m_vecCalibration);
  }
  // The two valves' own curves (valve drive, speed), as a calibration measures them.
  void SetValveDriveCurves(const GNC::CActuatorRecord& first, const GNC::CActuatorRecord& second) {
    m_firstCurve = first.m_vecCalibration;
    m_secondCurve = second.m_vecCalibration;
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
  CLiftSensor& Lift(size_t index) { return m_vecLift[index]; }
  CAngleSensor& Angle(size_t index) { return m_vecAngle[index]; }

  // One millisecond in which nothing on the I/O manager thread runs: the blade moves on what the
  // valves were last given.
  virtual void StepValvesOnly() = 0;
  // One millisecond: the module's time-outs, the blade moves, then the sensors due read it.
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
    StepOtherSensors(now);
  }

  // The blade's height at x across it and its cross slope.
  virtual double Elevation(double x) const = 0;
  virtual double Slope() const = 0;

  // The load pushes the blade down this fast (m/s), so that a loop must keep driving.
  double m_dSinkSpeed = 0.0;

 protected:
  static std::vector<std::pair<double, double>> DriveCurve(std::vector<std::pair<double, double>> curve) {
    for (auto& point : curve) point.first /= GNC::kCommandPerDrive;
    return curve;
  }
  // The speed valve 1 or 2 moves at for its latest drive.
  double ValveSpeed(int valve) const {
    return GNC::testing::SpeedForCommand(valve == 1 ? m_firstCurve : m_secondCurve, m_module.SignedDrive(valve));
  }
  // The plant's further sensors, read after the lift and angle sensors.
  virtual void StepOtherSensors(DWORD) {}

  CRecordingValveModule& m_module;

 private:
  std::vector<std::pair<double, double>> m_firstCurve, m_secondCurve;
  std::vector<CLiftSensor> m_vecLift;
  std::vector<CAngleSensor> m_vecAngle;
};

}  // namespace testing_dozer
