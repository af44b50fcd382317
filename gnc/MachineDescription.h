#pragma once
// What a machine definition describes: implements (1 the blade, 0 the machine body), the sensors
// on them and the valves that move them, and the codes the blade definitions derive from those:
// the actuator arrangement, the sensor configuration and the control configuration.

#include <utility>
#include <vector>

#include "SharedLib/numeric/Coord.h"

namespace GNC {

enum ESensorKind {
  eSensorGNSSAntenna = 0,
  eSensorBodyReference = 1,
  eSensorTarget = 3,
  eSensorBladeSlope = 4,
  eSensorAngle = 9,
  eSensorRotation = 10,
  eSensorLaserMast = 11,
  eSensorLaser = 12,
  eSensorSonic = 13,
  eSensorLaserAugmentation = 14,
};

enum EActuatorKind { eActuatorLift = 0, eActuatorTilt = 2 };

struct CSensorRecord {
  int m_nId = 0;
  int m_nKind = 0;
  C3DCoord m_position;  // metres in the implement frame, x to the right
  C3DCoord m_axis;
};

struct CActuatorRecord {
  int m_nId = 0;
  int m_nKind = 0;
  C3DCoord m_position;
  std::vector<std::pair<double, double>> m_vecCalibration;  // (command, velocity); positive raises
};

struct CImplementRecord {
  explicit CImplementRecord(int number = 0) : m_nNumber(number) {}
  int m_nNumber;
  double m_dValues[2] = {0.0, 0.0};
  std::vector<C3DCoord> m_vecPoints;
  std::vector<CSensorRecord> m_vecSensors;
  std::vector<CActuatorRecord> m_vecActuators;
};

// The next process-wide sensor or actuator identifier.
int NextIdentifier();
void AddOrReplaceSensor(CImplementRecord& implement, const CSensorRecord& sensor);
void RemoveSensor(CImplementRecord& implement, int id);
void AddActuator(CImplementRecord& implement, const CActuatorRecord& actuator);
void RemoveActuator(CImplementRecord& implement, int id);
// Adds nothing when the command or the velocity is 0, or either is not finite.
void AddCalibrationPair(CActuatorRecord& actuator, double command, double velocity);
void AddOrReplaceImplement(std::vector<CImplementRecord>& implements, const CImplementRecord& implement);
const CImplementRecord* FindImplement(const std::vector<CImplementRecord>& implements, int number);
// The sensors whose kind is in kinds, in the order of kinds, then of the implement.
std::vector<const CSensorRecord*> GetSensorsOfKinds(const CImplementRecord& implement, const std::vector<int>& kinds);
std::vector<const CActuatorRecord*> GetActuatorsOfKind(const CImplementRecord& implement, int kind);

// The blade's sorted lists and the codes derived from them.
struct CBladeLayout {
  std::vector<const CSensorRecord*> m_vecElevation, m_vecBladeSlope, m_vecBodyAngle, m_vecRotation, m_vecAntennas,
      m_vecTargets, m_vecBodyReferences, m_vecAugmentation;
  std::vector<const CActuatorRecord*> m_vecLiftValves, m_vecTiltValves;
  int m_nActuatorArrangement = 0;   // 1 lift and tilt, 2/3 two/three lifts, 4 lift only, 5 tilt only, 0 other
  int m_nSensorConfiguration = 0;   // 1..14, 0 none
  int m_nControlConfiguration = 0;  // 1 lift and slope, 2 left and right, 3 lift only, 4 slope only, 5 3D
  bool m_bHas3DPositioning = false;
  // (left, right) elevation sensors; a single sensor at x <= 0 is the left one.
  std::pair<const CSensorRecord*, const CSensorRecord*> SplitLeftRight() const;
};

// False without a blade implement. The layout points into implements, which must outlive it.
bool DescribeBlade(const std::vector<CImplementRecord>& implements, CBladeLayout* layout);

}  // namespace GNC
