#pragma once
// A blade on its cylinders for closed-loop tests. The engine's published valve commands become
// cylinder speeds through each valve's calibration curve after a latency; the blade's sensors
// sample it at their own rates and publish on the keyed notification lists; the clock advances
// in 1 ms steps and the I/O manager's epoch (CheckCycleTiming) runs every cycle period. Faults are
// injected per sensor (stopped, dropping samples, sending a fixed value) or for the whole loop
// (a stalled thread).
//
// The blade is held by its height at the centre z and its slope theta (radians, positive with
// the right end up). A lift valve at lateral position x raises the blade point at x; a tilt valve
// turns the slope.

#include <algorithm>
#include <cmath>
#include <deque>
#include <functional>
#include <map>
#include <utility>
#include <vector>

#include "gnc/ActuatorCommandNotification.h"
#include "gnc/Engine.h"
#include "gnc/MachineDescription.h"
#include "gnc/Notifications.h"
#include "gnc/SensorDataDeviation.h"
#include "gnc/testing/PipelineHarness.h"

namespace GNC::testing {

// Speed of a calibration curve at a command: linear between its points, 0 between the smallest
// raise and lower commands, the end speed beyond the last point.
inline double SpeedForCommand(const std::vector<std::pair<double, double>>& curve, double command) {
  std::vector<std::pair<double, double>> points = curve;
  std::sort(points.begin(), points.end());
  std::vector<std::pair<double, double>> side;
  for (const auto& point : points)
    if ((command > 0) == (point.first > 0) && command != 0) side.push_back(point);
  if (side.empty()) return 0.0;
  if (command < 0) std::reverse(side.begin(), side.end());
  const double magnitude = std::fabs(command);
  if (magnitude < std::fabs(side.front().first)) return 0.0;
  for (size_t i = 1; i < side.size(); ++i) {
    const double c0 = std::fabs(side[i - 1].first), c1 = std::fabs(side[i].first);
    if (magnitude <= c1)
      return side[i - 1].second + (side[i].second - side[i - 1].second) * (magnitude - c0) / (c1 - c0);
  }
  return side.back().second;
}

class CPlantSimulator {
 public:
  struct CSensor {
    int m_nId = 0;
    int m_nKind = eSensorSonic;  // an elevation kind, or eSensorAngle for the blade slope
    double m_dX = 0.0;           // lateral position of an elevation sensor
    double m_dRate = 10.0;       // Hz
    double m_dNext = 0.0;        // time of the next sample
    bool m_bStopped = false;
    int m_nDropEvery = 0;  // drop every n-th sample when above 0
    int m_nCount = 0;
    int m_nSent = 0;
    bool m_bFixedValue = false;
    double m_dFixedValue = 0.0;  // sent instead of the reading while m_bFixedValue
    double m_dDither = 0.0;      // added to each sample with alternating sign (a shaking reading)
  };
  struct CValve {
    CActuatorRecord m_record;
    double m_dCommand = 0.0;                          // the command in force after the latency
    std::deque<std::pair<double, double>> m_pending;  // (time it takes effect, command)
  };

  CPlantSimulator(CTestTime& time, CEngine& engine, double latency = 0.05, double epoch = 0.05)
      : m_time(time),
        m_pEngine(&engine),
        m_dLatency(latency),
        m_dEpoch(epoch),
        m_dNextEpoch(time.m_dNow + epoch),
        m_subscription(CEngine::kActuatorCommandKey, [this](const CActuatorCommandList& list) { OnCommands(list); }) {}

  void AddSensor(const CSensorRecord& record, double rate) {
    CSensor sensor;
    sensor.m_nId = record.m_nId;
    sensor.m_nKind = record.m_nKind;
    sensor.m_dX = record.m_position.x;
    sensor.m_dRate = rate;
    sensor.m_dNext = m_time.m_dNow + 1.0 / rate;
    m_vecSensors.push_back(sensor);
  }
  void AddValve(const CActuatorRecord& record) { m_mapValves[record.m_nId] = {record, 0.0, {}}; }
  CSensor& Sensor(size_t index) { return m_vecSensors[index]; }

  // Advances the loop by seconds in 1 ms steps.
  void Run(double seconds) {
    const int steps = static_cast<int>(std::lround(seconds / kStep));
    for (int i = 0; i < steps; ++i) Step();
  }
  // The I/O thread stalls: time passes, nothing is sampled or run, the cylinders keep moving.
  void Stall(double seconds) {
    const int steps = static_cast<int>(std::lround(seconds / kStep));
    for (int i = 0; i < steps; ++i) Move();
    // What would have come during the stall is lost; the next epoch comes at once, late.
    for (CSensor& sensor : m_vecSensors)
      while (sensor.m_dNext <= m_time.m_dNow) sensor.m_dNext += 1.0 / sensor.m_dRate;
    m_dNextEpoch = m_time.m_dNow;
  }

  double Elevation(double x) const { return m_dHeight + x * std::tan(m_dSlope); }
  double Slope() const { return m_dSlope; }
  void SetBlade(double height, double slope) {
    m_dHeight = height;
    m_dSlope = slope;
  }
  // Commands received with a non-zero drive, and all lists received.
  int Drives() const { return m_nDrives; }
  int Lists() const { return m_nLists; }
  const CActuatorCommandList& LastList() const { return m_lastList; }
  bool AnyValveMoving() const {
    for (const auto& entry : m_mapValves)
      if (entry.second.m_dCommand != 0.0) return true;
    return false;
  }
  // The loop runs on without the engine (after destroying it).
  void DetachEngine() { m_pEngine = nullptr; }
  // Every list received, with the time it came.
  const std::vector<std::pair<double, CActuatorCommandList>>& Log() const { return m_vecLog; }
  void ResetCounts() {
    m_nDrives = 0;
    m_nLists = 0;
  }

 private:
  static constexpr double kStep = 0.001;

  void OnCommands(const CActuatorCommandList& list) {
    ++m_nLists;
    m_lastList = list;
    m_vecLog.emplace_back(m_time.m_dNow, list);
    // An entry not marked valid carries no new command for its valve.
    for (const CActuatorCommand& command : list) {
      if (!command.m_bValid) continue;
      if (command.m_dCommand != 0.0) ++m_nDrives;
      auto valve = m_mapValves.find(command.m_nActuatorId);
      if (valve != m_mapValves.end())
        valve->second.m_pending.emplace_back(m_time.m_dNow + m_dLatency, command.m_dCommand);
    }
  }

  void Move() {
    m_time.m_dNow += kStep;
    for (auto& entry : m_mapValves) {
      CValve& valve = entry.second;
      while (!valve.m_pending.empty() && valve.m_pending.front().first <= m_time.m_dNow) {
        valve.m_dCommand = valve.m_pending.front().second;
        valve.m_pending.pop_front();
      }
      const double speed = SpeedForCommand(valve.m_record.m_vecCalibration, valve.m_dCommand) * kStep;
      if (valve.m_record.m_nKind == eActuatorTilt) {
        m_dSlope += speed;
      } else {
        // The point above the valve rises; with two lift valves (at -x and +x) the blade turns
        // about the other one.
        const double half = std::fabs(valve.m_record.m_position.x);
        if (m_mapValves.size() == 1 || half == 0.0) {
          m_dHeight += speed;
        } else {
          double left = Elevation(-half), right = Elevation(half);
          (valve.m_record.m_position.x < 0.0 ? left : right) += speed;
          m_dHeight = (left + right) / 2.0;
          m_dSlope = std::atan((right - left) / (2.0 * half));
        }
      }
    }
  }

  void Step() {
    Move();
    const double now = m_time.m_dNow;
    for (CSensor& sensor : m_vecSensors) {
      if (now + 1e-9 < sensor.m_dNext) continue;
      sensor.m_dNext += 1.0 / sensor.m_dRate;
      if (sensor.m_bStopped) continue;
      if (sensor.m_nDropEvery > 0 && ++sensor.m_nCount % sensor.m_nDropEvery == 0) continue;
      const double dither = (sensor.m_nSent++ % 2 == 0 ? 1.0 : -1.0) * sensor.m_dDither;
      if (sensor.m_nKind == eSensorAngle) {
        const double value = (sensor.m_bFixedValue ? sensor.m_dFixedValue : m_dSlope) + dither;
        SensorDataAngleNotification::Publish(sensor.m_nId, {now, value, 0});
      } else {
        const double value = (sensor.m_bFixedValue ? sensor.m_dFixedValue : Elevation(sensor.m_dX)) + dither;
        SensorDataDeviationNotification::Publish(sensor.m_nId, {now, value, 0.0});
      }
    }
    if (now + 1e-9 >= m_dNextEpoch) {
      m_dNextEpoch += m_dEpoch;
      if (m_pEngine) m_pEngine->CheckCycleTiming();
    }
  }

  CTestTime& m_time;
  CEngine* m_pEngine;
  double m_dLatency;
  double m_dEpoch;
  double m_dNextEpoch;
  double m_dHeight = 0.0;
  double m_dSlope = 0.0;
  std::vector<CSensor> m_vecSensors;
  std::map<int, CValve> m_mapValves;
  int m_nDrives = 0;
  int m_nLists = 0;
  CActuatorCommandList m_lastList;
  std::vector<std::pair<double, CActuatorCommandList>> m_vecLog;
  CActuatorCommandSubscription m_subscription;
};

}  // namespace GNC::testing
