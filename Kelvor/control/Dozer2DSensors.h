#pragma once
// What the 2D dozer managers declare to the blade control engine and how they read their lift
// sensors, as plain functions of the machine's configuration: the sensor records of the blade and
// machine-body sets, which data sink feeds which lift sensor, which automatic axes the configured
// sensors can carry, the autotune ranges of a run and the laser readings a run substitutes.
//
// Positions are in the blade frame: x across the blade (left negative, 0 at the blade centre),
// y forward, z up, metres. A value of 1e308 or more in magnitude (or not finite) is absent.

#include <cstdint>
#include <optional>
#include <utility>

#include "SharedLib/position/PositionStatusFacts.h"
#include "gnc/MachineDescription.h"

class CGNCManagerBase;
class CLiftSensorData;

namespace Dozer2D {

// Automatic-controls axis bits of a dozer.
constexpr unsigned kLiftBit = 4;
constexpr unsigned kTiltBit = 1;

// Sensor status slots of the position status used by the 2D dozers; 26 is none.
enum EStatusSlot : int32_t {
  eSlotCrossSlope = 2,
  eSlotMainfall = 4,
  eSlotRotation = 5,
  eSlotLeftLaser = 8,
  eSlotRightLaser = 9,
  eSlotLeftSonic = 10,
  eSlotRightSonic = 11,
  eSlotNone = 26,
};

// The machine's configuration as the 2D dozers read it.
struct CFacts {
  int m_nLeftSource = eGuidanceSourceNone;  // EGuidanceSource
  int m_nRightSource = eGuidanceSourceNone;
  bool m_bLeftQJ655 = false;   // the left receiver sits on a QJ655 mast
  bool m_bRightQJ655 = false;  // the right one does
  double m_dBladeWidth = 0.0;
  double m_dLeftInset = 0.0;  // the left mast in from the left blade tip
  double m_dRightInset = 0.0;
  bool m_bMainfallSensor = false;
  bool m_bRotationSensor = false;
  bool m_bCrossSlopeSensor = false;
  int m_nControlMode = 0;  // the manager's control mode; 4 is benching with autos allowed
};

// The manager's configuration now: its vertical guidance sources, masts, blade geometry and
// control mode, and the machine's angle sensors. bladeWidth is the 2D system's.
CFacts ReadFacts(const CGNCManagerBase& manager, double bladeWidth);

bool IsAbsent(double value);

// The laser kind of a receiver: 11 on a QJ655 mast, 12 on any other.
int LaserKind(bool qj655);

// Removes the two lift records and declares them again for the sources (or as laser receivers on
// both sides while an autotune run is in progress).
void DeclareDualLiftSensors(const CFacts& facts, bool autotune, int leftId, int rightId, GNC::CImplementRecord& blade);

struct CKitIds {
  int m_nLift = 0;
  int m_nCrossSlope = 0;
  int m_nMainfall = 0;
  int m_nRotation = 0;
};

// The kit's records: one lift sensor, the cross slope, the mainfall on the body, the rotation.
void DeclareKitSensors(const CFacts& facts, bool autotune, const CKitIds& ids, GNC::CImplementRecord& blade,
                       GNC::CImplementRecord& body);

// Whether the kit uses its cross-slope sensor in that control mode.
bool KitUsesCrossSlope(const CFacts& facts, int controlMode);

// The sink that feeds the kit's one lift sensor and its status slot.
enum ELiftSink { eSinkNone, eSinkLeftLaser, eSinkRightLaser, eSinkLeftSonic, eSinkRightSonic };
struct CKitLiftSink {
  ELiftSink m_sink = eSinkNone;
  int32_t m_nSlot = eSlotNone;
};
CKitLiftSink ChooseKitLiftSink(const CFacts& facts);

// The axes the dual-lift dozer may hold in automatic: tilt needs a lift sensor on both sides.
unsigned DualLiftAutoAxes(const CFacts& facts, unsigned bits);
// The axes the kit may hold in automatic outside benching and autotune: lift only with a lift
// sensor (laser or sonic on a side), tilt only with a cross slope on a side.
unsigned KitAutoAxes(const CFacts& facts, unsigned bits);

// The autotune range of one lift sensor: offsets from its centre to the recorded high and low
// strikes.
struct CRange {
  double m_dHighOffset = 0.0;
  double m_dLowOffset = 0.0;
  double m_dCentre = 0.0;
};

// Lower and upper values of the autotune range, or none when the run cannot tune that axis with
// these ranges (another axis, an absent offset, masts with no spacing, or a tilt whose ratio has
// no arcsine).
std::optional<std::pair<double, double>> DualLiftAutotuneRange(int axis, const CRange& first, const CRange& second,
                                                               double mastSpacing);
std::optional<std::pair<double, double>> KitAutotuneRange(int axis, const CRange& first, bool qj655);

// The laser reading an autotune run hands on in place of the receiver's: the strike position on
// the receiver (less the range's centre, negated on a QJ655 for the kit) as a valid reading.
// Readings of other statuses pass unchanged. None when the strike is absent: such a reading
// carries nothing to tune on and is dropped.
enum EUnit { eDualLift, eKit };
std::optional<CLiftSensorData> SubstituteAutotuneReading(EUnit unit, const CLiftSensorData& reading, double firstCentre,
                                                         bool qj655);

}  // namespace Dozer2D
