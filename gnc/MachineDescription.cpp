/*
 * Edits the lists of implements, sensors and valves, and turns a blade's lists into three codes.
 * DescribeBlade sorts the records by kind, derives the actuator arrangement and the sensor
 * configuration from the counts, and the control configuration from those two. A code of 0 means
 * that no rule fits; DescribeBlade still returns true then, so callers have to look at the codes.
 * The layout points into the implements, so editing their lists afterwards can leave it dangling.
 */
#include "gnc/MachineDescription.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace GNC {

int NextIdentifier() {
  // Atomic, so callers on several threads do not get the same number; counting starts at 1. Ids
  // chosen by hand are not known to it.
  static std::atomic<int> next{1};
  return next++;
}

// Replacing in place keeps the sensor's position in the list, and with it the order in which
// GetSensorsOfKinds returns it.
void AddOrReplaceSensor(CImplementRecord& implement, const CSensorRecord& sensor) {
  for (CSensorRecord& existing : implement.m_vecSensors)
    if (existing.m_nId == sensor.m_nId) {
      existing = sensor;
      return;
    }
  implement.m_vecSensors.push_back(sensor);
}

void RemoveSensor(CImplementRecord& implement, int id) {
  std::erase_if(implement.m_vecSensors, [id](const CSensorRecord& sensor) { return sensor.m_nId == id; });
}

// Takes a duplicate id as it is: both records count as valves in the layout, and RemoveActuator
// erases both.
void AddActuator(CImplementRecord& implement, const CActuatorRecord& actuator) {
  implement.m_vecActuators.push_back(actuator);
}

void RemoveActuator(CImplementRecord& implement, int id) {
  std::erase_if(implement.m_vecActuators, [id](const CActuatorRecord& actuator) { return actuator.m_nId == id; });
}

void AddCalibrationPair(CActuatorRecord& actuator, double command, double velocity) {
  if (command == 0.0 || velocity == 0.0 || !std::isfinite(command) || !std::isfinite(velocity)) return;
  actuator.m_vecCalibration.emplace_back(command, velocity);
}

void AddOrReplaceImplement(std::vector<CImplementRecord>& implements, const CImplementRecord& implement) {
  for (CImplementRecord& existing : implements)
    if (existing.m_nNumber == implement.m_nNumber) {
      existing = implement;
      return;
    }
  implements.push_back(implement);
}

const CImplementRecord* FindImplement(const std::vector<CImplementRecord>& implements, int number) {
  for (const CImplementRecord& implement : implements)
    if (implement.m_nNumber == number) return &implement;
  return nullptr;
}

std::vector<const CSensorRecord*> GetSensorsOfKinds(const CImplementRecord& implement, const std::vector<int>& kinds) {
  std::vector<const CSensorRecord*> sensors;
  for (int kind : kinds)
    for (const CSensorRecord& sensor : implement.m_vecSensors)
      if (sensor.m_nKind == kind) sensors.push_back(&sensor);
  return sensors;
}

std::vector<const CActuatorRecord*> GetActuatorsOfKind(const CImplementRecord& implement, int kind) {
  std::vector<const CActuatorRecord*> actuators;
  for (const CActuatorRecord& actuator : implement.m_vecActuators)
    if (actuator.m_nKind == kind) actuators.push_back(&actuator);
  return actuators;
}

// With no elevation sensor, or more than two, both sides are null. A single sensor at 0.5 gives
// (null, sensor) and one at 0 gives (sensor, null); two at the same x keep their list order.
std::pair<const CSensorRecord*, const CSensorRecord*> CBladeLayout::SplitLeftRight() const {
  using CPair = std::pair<const CSensorRecord*, const CSensorRecord*>;
  if (m_vecElevation.size() == 1) {
    const CSensorRecord* only = m_vecElevation[0];
    return only->m_position.x > 0.0 ? CPair{nullptr, only} : CPair{only, nullptr};
  }
  if (m_vecElevation.size() != 2) return {nullptr, nullptr};
  const CSensorRecord* a = m_vecElevation[0];
  const CSensorRecord* b = m_vecElevation[1];
  return a->m_position.x <= b->m_position.x ? CPair{a, b} : CPair{b, a};
}

namespace {

bool IsLaser(const CSensorRecord* sensor) {
  return sensor->m_nKind == eSensorLaserMast || sensor->m_nKind == eSensorLaser;
}

int ArrangementOf(size_t lifts, size_t tilts) {
  if (lifts == 1 && tilts == 1) return 1;
  // Two or three lift valves drive the blade whatever tilt valve is listed beside them; that
  // valve gets no channel and is never commanded.
  if (lifts == 2) return 2;
  if (lifts == 3) return 3;
  if (lifts == 1 && tilts == 0) return 4;
  if (lifts == 0 && tilts == 1) return 5;
  return 0;
}

int SensorConfigurationOf(CBladeLayout& l) {
  // An antenna or a target rules out the 2D configurations even when no 3D rule fits: two targets
  // with no antenna give 0, also beside a sonic and a slope.
  if (!l.m_vecAntennas.empty() || !l.m_vecTargets.empty()) {
    int configuration = 0;
    if (l.m_vecAntennas.size() == 2)
      configuration = 12;
    else if (l.m_vecAntennas.size() == 1)
      configuration = 13;
    else if (l.m_vecTargets.size() == 1)
      configuration = 14;
    l.m_bHas3DPositioning = configuration != 0;
    return configuration;
  }
  const size_t elevation = l.m_vecElevation.size();
  if (!l.m_vecBladeSlope.empty()) {
    const bool laser = elevation == 1 && IsLaser(l.m_vecElevation[0]);
    // The kit needs exactly one body angle and one rotation. With two body angles the same blade
    // falls to the next rule, so a sonic with a slope gives 6 instead of 7.
    if (l.m_vecBodyAngle.size() == 1 && l.m_vecRotation.size() == 1)  // a cross-slope kit
      return elevation == 1 ? (laser ? 5 : 7) : elevation == 0 ? 8 : 0;
    return elevation == 1 ? (laser ? 4 : 6) : elevation == 0 ? 9 : 0;
  }
  if (elevation == 1) return IsLaser(l.m_vecElevation[0]) ? 10 : 11;
  if (elevation == 2) {
    // Adding the two bools counts the lasers: two give 1, one beside a sonic gives 3, none gives
    // 2.
    const int lasers = IsLaser(l.m_vecElevation[0]) + IsLaser(l.m_vecElevation[1]);
    return lasers == 2 ? 1 : lasers == 1 ? 3 : 2;
  }
  return 0;
}

// The control configuration of a sensor configuration (0 when the pair builds no pipeline).
int ControlConfigurationOf(int sensorConfiguration, int arrangement) {
  switch (sensorConfiguration) {
    case 1:
    case 2:
    // Two elevation sensors need arrangement 1 or 2; the others give 0. The later cases ignore the
    // arrangement, so a sonic and a slope on a blade with no valve still give 1.
    case 3: return arrangement == 1 ? 1 : arrangement == 2 ? 2 : 0;
    case 4:
    case 5:
    case 6:
    case 7: return 1;
    case 8:
    case 9: return 4;
    case 10:
    case 11: return 3;
    case 12:
    case 13:
    case 14: return 5;
    default: return 0;
  }
}

}  // namespace

bool DescribeBlade(const std::vector<CImplementRecord>& implements, CBladeLayout* layout) {
  *layout = CBladeLayout();
  const CImplementRecord* blade = FindImplement(implements, 1);
  // The layout was reset before this, so a failed call leaves empty lists and zero codes, not
  // those of an earlier blade.
  if (!blade) return false;
  CBladeLayout& l = *layout;
  l.m_vecElevation = GetSensorsOfKinds(*blade, {eSensorLaserMast, eSensorLaser, eSensorSonic});
  l.m_vecBladeSlope = GetSensorsOfKinds(*blade, {eSensorAngle, eSensorBladeSlope});
  l.m_vecRotation = GetSensorsOfKinds(*blade, {eSensorRotation});
  l.m_vecAntennas = GetSensorsOfKinds(*blade, {eSensorGNSSAntenna});
  l.m_vecTargets = GetSensorsOfKinds(*blade, {eSensorTarget});
  l.m_vecAugmentation = GetSensorsOfKinds(*blade, {eSensorLaserAugmentation});
  l.m_vecLiftValves = GetActuatorsOfKind(*blade, eActuatorLift);
  l.m_vecTiltValves = GetActuatorsOfKind(*blade, eActuatorTilt);
  if (const CImplementRecord* body = FindImplement(implements, 0)) {
    l.m_vecBodyAngle = GetSensorsOfKinds(*body, {eSensorAngle});
    l.m_vecBodyReferences = GetSensorsOfKinds(*body, {eSensorBodyReference});
  }
  // The order matters: the control configuration reads the two codes set before it, and those read
  // the lists filled above.
  l.m_nActuatorArrangement = ArrangementOf(l.m_vecLiftValves.size(), l.m_vecTiltValves.size());
  l.m_nSensorConfiguration = SensorConfigurationOf(l);
  l.m_nControlConfiguration = ControlConfigurationOf(l.m_nSensorConfiguration, l.m_nActuatorArrangement);
  return true;
}

}  // namespace GNC
