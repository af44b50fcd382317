/*
 * Turns a 2D dozer's settings into what its control needs: the sensor records on blade and body,
 * the sink that feeds the lift, the axes that may run in automatic, and the ranges and readings
 * used for autotune. ReadFacts gathers the settings once into a plain record, and the functions
 * that choose sensors, sinks and axes work from that record alone. Two layouts are served: a dual
 * lift unit with a sensor at each side of the blade, and a kit with a single lift sensor at its
 * centre. Nothing is kept between calls, so changed settings take effect only after the facts are
 * read and the sensors declared again.
 */
#include "Kelvor/control/Dozer2DSensors.h"

#include <algorithm>
#include <cmath>

#include "Kelvor/control/GNCManagerBase.h"
#include "Kelvor/machine/MachineQueries.h"
#include "NavigationEngineLib/vguidance/VerticalGuidanceSettings.h"
#include "devices/sensors/LiftSensorData.h"

namespace Dozer2D {

namespace {

// Indexes into the blade geometry record of the dimension converter.
constexpr size_t kGeometryLeftInset = 7;
constexpr size_t kGeometryRightInset = 8;

// The blade's frame has x across, y forward and z up. Left is negative x, which is why the left
// positions below subtract half the blade width.
const C3DCoord kUp{0, 0, 1};
const C3DCoord kForward{0, 1, 0};  // the axis a cross-slope sensor turns about
const C3DCoord kAcross{1, 0, 0};   // the axis a mainfall sensor turns about

// Adds the record in sensor-id order, replacing one of the same id.
void Declare(GNC::CImplementRecord& set, int id, int kind, const C3DCoord& position, const C3DCoord& axis) {
  GNC::AddOrReplaceSensor(set, GNC::CSensorRecord{id, kind, position, axis});
  // Sorting after each addition makes the order depend on the ids alone, not on the order of the
  // Declare calls. With ids 4 and 9 present, adding 6 gives 4, 6, 9.
  std::stable_sort(set.m_vecSensors.begin(), set.m_vecSensors.end(),
                   [](const GNC::CSensorRecord& a, const GNC::CSensorRecord& b) { return a.m_nId < b.m_nId; });
}

// Sources that measure a height. Cross slope and "none" do not count, so they cannot keep the lift
// axis in KitAutoAxes.
bool IsLiftSource(int source) { return source == eGuidanceSourceLaser || source == eGuidanceSourceSonic; }

}  // namespace

// The blade width comes from the caller and the rest is read here. Both sources are taken from the
// same settings object, so left and right belong together.
CFacts ReadFacts(const CGNCManagerBase& manager, double bladeWidth) {
  const CVerticalGuidanceSettings guidance = manager.GetVerticalGuidanceSettings();
  CFacts facts;
  facts.m_nLeftSource = guidance.GetLeftSensorType();
  facts.m_nRightSource = guidance.GetRightSensorType();
  facts.m_bLeftQJ655 = HasQJ655Mast();
  facts.m_bRightQJ655 = IsRightMastQJ655();
  facts.m_dBladeWidth = bladeWidth;
  // The geometry record must hold at least nine values, as indexes 7 and 8 are read.
  facts.m_dLeftInset = manager.GetBladeGeometry()[kGeometryLeftInset];
  facts.m_dRightInset = manager.GetBladeGeometry()[kGeometryRightInset];
  facts.m_bMainfallSensor = IsUsingMainFallSensor();
  facts.m_bRotationSensor = IsUsingBladeRotationSensor();
  facts.m_bCrossSlopeSensor = IsUsingBladeCrossSlopeSensor();
  facts.m_nControlMode = manager.GetControlMode();
  return facts;
}

// True for NaN, for either infinity and for 1e308 or beyond with either sign, so a marker whose
// sign was flipped still counts as absent.
bool IsAbsent(double value) { return !std::isfinite(value) || std::fabs(value) >= 1e308; }

int LaserKind(bool qj655) { return qj655 ? GNC::eSensorLaserMast : GNC::eSensorLaser; }

// Both ids are removed first, so a side whose source has become "none" keeps no sensor from an
// earlier setup. The ids must differ, or the right sensor would replace the left one. Masts stand
// inside the blade ends by their inset: with a width of 4.0, a left inset of 0.3 and a right inset
// of 0.5, the lasers sit at x = -1.7 and x = 1.5. Sonics sit at the ends, -2.0 and 2.0.
void DeclareDualLiftSensors(const CFacts& facts, bool autotune, int leftId, int rightId, GNC::CImplementRecord& blade) {
  GNC::RemoveSensor(blade, leftId);
  GNC::RemoveSensor(blade, rightId);
  const double half = facts.m_dBladeWidth / 2.0;
  // Autotune declares a laser on this side whatever source is set, so it comes before the sonic
  // test.
  if (facts.m_nLeftSource == eGuidanceSourceLaser || autotune)
    Declare(blade, leftId, LaserKind(facts.m_bLeftQJ655), {facts.m_dLeftInset - half, 0, 0}, kUp);
  else if (facts.m_nLeftSource == eGuidanceSourceSonic)
    Declare(blade, leftId, GNC::eSensorSonic, {-half, 0, 0}, kUp);
  // Mirror image of the left side: the inset is taken off the positive half width.
  if (facts.m_nRightSource == eGuidanceSourceLaser || autotune)
    Declare(blade, rightId, LaserKind(facts.m_bRightQJ655), {half - facts.m_dRightInset, 0, 0}, kUp);
  else if (facts.m_nRightSource == eGuidanceSourceSonic)
    Declare(blade, rightId, GNC::eSensorSonic, {half, 0, 0}, kUp);
}

// The control mode is a separate argument, so a caller can ask about a mode other than the one in
// the facts. Mode 4 brings in the cross slope even when neither side names it as its source.
bool KitUsesCrossSlope(const CFacts& facts, int controlMode) {
  return facts.m_nLeftSource == eGuidanceSourceCrossSlope || facts.m_nRightSource == eGuidanceSourceCrossSlope ||
         controlMode == 4;
}

// Works like DeclareDualLiftSensors, but each sensor has its own role and id, and all sit at the
// origin because the kit's single lift sensor needs no offset across the blade. The mainfall
// sensor goes to the body's record and the others to the blade's, so both records must be passed
// even when only one changes.
void DeclareKitSensors(const CFacts& facts, bool autotune, const CKitIds& ids, GNC::CImplementRecord& blade,
                       GNC::CImplementRecord& body) {
  GNC::RemoveSensor(blade, ids.m_nLift);
  GNC::RemoveSensor(blade, ids.m_nRotation);
  GNC::RemoveSensor(body, ids.m_nMainfall);
  GNC::RemoveSensor(blade, ids.m_nCrossSlope);
  const C3DCoord centre{0, 0, 0};
  // One lift sensor is declared at most. A laser on either side wins over a sonic, and the left
  // laser over the right. Outside autotune this is the order of ChooseKitLiftSink, and the two
  // must stay in step, or readings would arrive from a different kind of sensor than the one
  // declared.
  if (facts.m_nLeftSource == eGuidanceSourceLaser || autotune)
    Declare(blade, ids.m_nLift, LaserKind(facts.m_bLeftQJ655), centre, kUp);
  else if (facts.m_nRightSource == eGuidanceSourceLaser)
    Declare(blade, ids.m_nLift, LaserKind(facts.m_bRightQJ655), centre, kUp);
  else if (facts.m_nLeftSource == eGuidanceSourceSonic || facts.m_nRightSource == eGuidanceSourceSonic)
    Declare(blade, ids.m_nLift, GNC::eSensorSonic, centre, kUp);
  // Turns about the forward axis, so it measures the blade's tilt to the side.
  if (KitUsesCrossSlope(facts, facts.m_nControlMode))
    Declare(blade, ids.m_nCrossSlope, GNC::eSensorAngle, centre, kForward);
  if (facts.m_bMainfallSensor) Declare(body, ids.m_nMainfall, GNC::eSensorAngle, centre, kAcross);
  if (facts.m_bRotationSensor) Declare(blade, ids.m_nRotation, GNC::eSensorRotation, centre, kUp);
}

// The first match wins. With a sonic on the left and a laser on the right, the right laser is
// chosen. With no laser and no sonic the caller gets a default-built result.
CKitLiftSink ChooseKitLiftSink(const CFacts& facts) {
  if (facts.m_nLeftSource == eGuidanceSourceLaser) return {eSinkLeftLaser, eSlotLeftLaser};
  if (facts.m_nRightSource == eGuidanceSourceLaser) return {eSinkRightLaser, eSlotRightLaser};
  if (facts.m_nLeftSource == eGuidanceSourceSonic) return {eSinkLeftSonic, eSlotLeftSonic};
  if (facts.m_nRightSource == eGuidanceSourceSonic) return {eSinkRightSonic, eSlotRightSonic};
  return {};
}

// Tilt needs a source on both sides, so one missing side clears that bit. The other bits pass
// through as they came.
unsigned DualLiftAutoAxes(const CFacts& facts, unsigned bits) {
  if (facts.m_nLeftSource == eGuidanceSourceNone || facts.m_nRightSource == eGuidanceSourceNone) bits &= ~kTiltBit;
  return bits;
}

// One height source on either side is enough for lift, and one cross slope source on either side
// for tilt. A laser on the left with cross slope on the right keeps both axes; a sonic on the left
// with nothing on the right keeps lift and loses tilt. Control mode 4 has no say here, unlike in
// KitUsesCrossSlope.
unsigned KitAutoAxes(const CFacts& facts, unsigned bits) {
  if (!IsLiftSource(facts.m_nLeftSource) && !IsLiftSource(facts.m_nRightSource)) bits &= ~kLiftBit;
  if (facts.m_nLeftSource != eGuidanceSourceCrossSlope && facts.m_nRightSource != eGuidanceSourceCrossSlope)
    bits &= ~kTiltBit;
  return bits;
}

// The axis is a single bit value and not a mask: lift and tilt combined match neither test and
// give no range. The order within the pair depends on the axis, as lift returns high then low,
// while tilt returns low then high, in radians.
std::optional<std::pair<double, double>> DualLiftAutotuneRange(int axis, const CRange& first, const CRange& second,
                                                               double mastSpacing) {
  if (axis == static_cast<int>(kLiftBit)) {
    // Lift uses the first range alone, so an absent second range does not matter here.
    if (IsAbsent(first.m_dHighOffset) || IsAbsent(first.m_dLowOffset)) return std::nullopt;
    return std::pair{first.m_dHighOffset, first.m_dLowOffset};
  }
  if (axis != static_cast<int>(kTiltBit)) return std::nullopt;
  // Tilt needs all four offsets. Writing the spacing test as !(mastSpacing > 0.0) also rejects
  // NaN, along with zero and negative values, before it is used as a divisor.
  if (IsAbsent(first.m_dHighOffset) || IsAbsent(first.m_dLowOffset) || IsAbsent(second.m_dHighOffset) ||
      IsAbsent(second.m_dLowOffset) || !(mastSpacing > 0.0) || IsAbsent(mastSpacing))
    return std::nullopt;
  // The height difference between the masts over their spacing is the sine of the tilt. With low
  // offsets of -0.2 and 0.1 and a spacing of 3.0, the ratio is -0.1 and the angle about -0.1002
  // radians.
  const double lowRatio = (first.m_dLowOffset - second.m_dLowOffset) / mastSpacing;
  const double highRatio = (first.m_dHighOffset - second.m_dHighOffset) / mastSpacing;
  // asin has no result outside -1 to 1 and would give NaN, so a height difference larger than the
  // spacing yields no range.
  if (std::fabs(lowRatio) > 1.0 || std::fabs(highRatio) > 1.0) return std::nullopt;
  return std::pair{std::asin(lowRatio), std::asin(highRatio)};
}

// A kit has one lift sensor and so no pair of heights to work out a tilt from; any axis but lift
// gives no range.
std::optional<std::pair<double, double>> KitAutotuneRange(int axis, const CRange& first, bool qj655) {
  if (axis != static_cast<int>(kLiftBit) || IsAbsent(first.m_dHighOffset) || IsAbsent(first.m_dLowOffset))
    return std::nullopt;
  // The QJ655 counts in the opposite direction, as in SubstituteAutotuneReading, and both places
  // must agree. Offsets of 0.3 high and -0.2 low become -0.3 and 0.2, still in the order high,
  // low.
  const double sign = qj655 ? -1.0 : 1.0;
  return std::pair{sign * first.m_dHighOffset, sign * first.m_dLowOffset};
}

// There are three outcomes: the reading unchanged when its status is not one to substitute, no
// reading when a needed value is absent, or a copy marked valid whose value comes from the strike.
std::optional<CLiftSensorData> SubstituteAutotuneReading(EUnit unit, const CLiftSensorData& reading, double firstCentre,
                                                         bool qj655) {
  const int status = reading.GetStatus();
  // A reading that is not benched still carries a strike that autotune can use. Outside the window
  // is accepted for the kit only, so a dual lift unit gets such a reading back unchanged with its
  // status.
  const bool substituted = status == eSensorDataValid || status == eSensorDataNotBenched ||
                           (unit == eKit && status == eSensorDataOutsideWindow);
  if (!substituted) return reading;
  const double strike = reading.m_dSecondValue;
  // The centre is needed only by the kit, so a dual lift caller may pass an absent one.
  if (IsAbsent(strike) || (unit == eKit && IsAbsent(firstCentre))) return std::nullopt;
  // The caller's reading stays as it was, and the fields not set below carry over to the copy.
  CLiftSensorData copy = reading;
  copy.SetStatus(eSensorDataValid);
  // The dual lift unit takes the strike itself, and the kit its distance from the centre. A strike
  // of 0.12 with a centre of 0.10 gives 0.02, or -0.02 on a QJ655.
  if (unit == eDualLift) {
    copy.m_dValue = strike;
  } else {
    const double value = strike - firstCentre;
    copy.m_dValue = qj655 ? -value : value;
  }
  return copy;
}

}  // namespace Dozer2D
