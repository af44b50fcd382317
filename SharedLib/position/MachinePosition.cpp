/*
 * Implements the position record that a calculator fills for one cycle and hands on to its
 * readers. CheckForNaN is the last pass over a filled record: it turns not-a-number results into
 * the no-value marker, so later code has one absent value to test for. ToString does the reverse
 * for people and prints absent point components as not-a-number. The excavator record extends both
 * by calling the base version first. Since CheckForNaN writes to the record, it has to run before
 * the record is shared.
 */
#include "SharedLib/position/MachinePosition.h"

#include <cmath>
#include <limits>

#include "SharedLib/position/MachinePositionStatus.h"
#include "SharedLib/position/NaNThrottle.h"
#include "SharedLib/text/StringFormat.h"
#include "SharedLib/time/VirtualTick.h"

namespace {

// The marker passes through unscaled: 1e308 times 180 would overflow to infinity, and readers
// comparing with kNoValue would no longer recognise it.
double Degrees(double radians) { return radians == kNoValue ? kNoValue : radians * 180.0 / M_PI; }

}  // namespace

CMachinePosition::CMachinePosition(DWORD timeStamp, int bladeFocus)
    : m_nBladeFocus(bladeFocus), m_dwTimeStamp(timeStamp) {}

CMachinePosition::~CMachinePosition() { m_nOutlinePointCount = 0; }

C3DCoord& CMachinePosition::GetFocusPoint(int bladeFocus) {
  if (bladeFocus == 1) return RightPosition;
  if (bladeFocus == 2) return CentrePosition;
  return LeftPosition;
}

const C3DCoord& CMachinePosition::GetFocusPoint(int bladeFocus) const {
  // The cast is harmless because the other overload just selects a member and writes nothing; it
  // keeps the choice of point in one place.
  return const_cast<CMachinePosition*>(this)->GetFocusPoint(bladeFocus);
}

void CMachinePosition::AppendOutlinePoint(double x, double y) {
  // A full outline drops the tenth and later points, which keeps the index inside m_adOutline.
  if (m_nOutlinePointCount >= kMaxOutlinePoints) return;
  m_adOutline[m_nOutlinePointCount][0] = x;
  m_adOutline[m_nOutlinePointCount][1] = y;
  ++m_nOutlinePointCount;
}

std::string CMachinePosition::FormatPoint(const C3DCoord& point) {
  // Prints an absent component as a not-a-number, since %.3f would write 1e308 as a number of 309
  // digits.
  auto shown = [](double value) { return value == kNoValue ? std::numeric_limits<double>::quiet_NaN() : value; };
  std::string text;
  AssignFormattedString(&text, "x=%.3f, y=%.3f, z=%.3f", shown(point.x), shown(point.y), shown(point.z));
  return text;
}

std::string CMachinePosition::ToString() const {
  // A record may be printed before a status is attached; both status texts are then empty.
  const std::string statusText = m_pStatus ? m_pStatus->GetStatusText() : std::string();
  const std::string components = m_pStatus ? m_pStatus->FormatComponents() : std::string();
  // Grade in percent from the angle: 0.1 rad gives 100 * tan(0.1), about 10.03. The tangent of the
  // marker would look like a real grade, so an absent pitch is passed on as it is.
  const double pitchGrade = MachinePitch == kNoValue ? kNoValue : 100.0 * std::tan(MachinePitch);
  std::string text;
  // The strings returned by FormatPoint are temporaries that live until this whole call ends, so
  // their c_str pointers stay valid here but must not be stored.
  AssignFormattedString(&text,
                        "%s : L(%s) R(%s) CS(%.5lg%%) M(%.5lg%%) VelAz(%.7lg) MacOr(%.7lg) BladeOr(%.7lg) "
                        "GPS(Hacc(%.7lg) Vacc(%.7lg))\r\n\tComponents:(%s)",
                        statusText.c_str(), FormatPoint(LeftPosition).c_str(), FormatPoint(RightPosition).c_str(),
                        BladeRoll, pitchGrade, Degrees(VelocityAzimuth), Degrees(MachOrientation),
                        Degrees(BladeOrientation), m_dHorizontalQuality, m_dVerticalQuality, components.c_str());
  return text;
}

void CMachinePosition::CheckPoint(C3DCoord& point, const char* name, CNaNThrottleMap& throttle, DWORD now) {
  // One bad component discards the whole point, because a position with two good coordinates and
  // one absent would look usable. A point already set to 1e308 is not a not-a-number, so it passes
  // without a report.
  if (!std::isnan(point.x) && !std::isnan(point.y) && !std::isnan(point.z)) return;
  point = kInvalidPoint;
  throttle.Report(name, now);
}

void CMachinePosition::CheckValue(double& value, const char* name, CNaNThrottleMap& throttle, DWORD now) {
  if (!std::isnan(value)) return;
  value = kNoValue;
  throttle.Report(name, now);
}

// A double or point added to the record needs its own line here, or a not-a-number in it gets
// through to the readers. The name is what the throttle map receives to tell the reports apart.
void CMachinePosition::CheckForNaN(CNaNThrottleMap& throttle, DWORD now) {
  CheckPoint(LeftPosition, "LeftPosition", throttle, now);
  CheckPoint(RightPosition, "RightPosition", throttle, now);
  CheckPoint(CentrePosition, "CentrePosition", throttle, now);
  CheckPoint(LeftMastUnitVector, "LeftMastUnitVector", throttle, now);
  CheckPoint(RightMastUnitVector, "RightMastUnitVector", throttle, now);
  CheckValue(BladeRoll, "BladeRoll", throttle, now);
  CheckValue(FilteredBladeRoll, "FilteredBladeRoll", throttle, now);
  CheckValue(BladeOrientation, "BladeOrientation", throttle, now);
  CheckValue(MachinePitch, "MachinePitch", throttle, now);
  CheckValue(MachineRoll, "MachineRoll", throttle, now);
  CheckValue(BladePitch, "BladePitch", throttle, now);
  CheckValue(BOGSensorValue, "BOGSensorValue", throttle, now);
  CheckValue(BOGDetectionValue, "BOGDetectionValue", throttle, now);
  CheckValue(MoldBoardRoll, "MoldBoardRoll", throttle, now);
  CheckValue(MachOrientation, "MachOrientation", throttle, now);
  CheckValue(VelocityAzimuth, "VelocityAzimuth", throttle, now);
  CheckValue(VelocityHorizontalSize, "VelocityHorizontalSize", throttle, now);
  CheckValue(VelocityVerticalSize, "VelocityVerticalSize", throttle, now);
  CheckPoint(TerrainPosition, "TerrainPosition", throttle, now);
  CheckValue(DesignCrossSlope, "DesignCrossSlope", throttle, now);
  CheckValue(DesignMainfall, "DesignMainfall", throttle, now);
  CheckValue(InterAntennaDistance, "InterAntennaDistance", throttle, now);
  // The fields below reach guidance, the views and the NMEA output as well: no not-a-number value
  // may leave a calculator through any of them.
  CheckPoint(m_fourthPoint, "TrackPoint", throttle, now);
  CheckPoint(m_fifthPoint, "SecondTrackPoint", throttle, now);
  // The count is a public member, so the loop also checks the array size. Outline coordinates
  // share one report name whatever their index, and x and y are replaced separately.
  for (int i = 0; i < m_nOutlinePointCount && i < kMaxOutlinePoints; ++i) {
    CheckValue(m_adOutline[i][0], "OutlinePoint", throttle, now);
    CheckValue(m_adOutline[i][1], "OutlinePoint", throttle, now);
  }
  CheckValue(m_dHorizontalQuality, "HorizontalQuality", throttle, now);
  CheckValue(m_dVerticalQuality, "VerticalQuality", throttle, now);
  CheckValue(m_dLeftLiftValue, "LeftLiftValue", throttle, now);
  CheckValue(m_dRightLiftValue, "RightLiftValue", throttle, now);
}

// Stamps the record with the tick count at construction; the other constructor takes the caller's
// time.
CCompactorMachinePosition::CCompactorMachinePosition() : CMachinePosition(GetCurrentTickCount()) {}

std::string CExcavatorMachinePosition::ToString() const {
  std::string text = CMachinePosition::ToString();
  std::string tail;
  AssignFormattedString(&tail, "\r\n\tBoomPivot(%s) StickPivot(%s) BucketPivot(%s) BucketLinkage(%s)",
                        FormatPoint(BoomPivotPosition).c_str(), FormatPoint(StickPivotPosition).c_str(),
                        FormatPoint(BucketPivotPosition).c_str(), FormatPoint(BucketLinkagePosition).c_str());
  return text + tail;
}

void CExcavatorMachinePosition::CheckForNaN(CNaNThrottleMap& throttle, DWORD now) {
  // The override replaces the base version for virtual calls, so without this call the common
  // fields would go unchecked on an excavator.
  CMachinePosition::CheckForNaN(throttle, now);
  CheckPoint(BoomPivotPosition, "BoomPivotPosition", throttle, now);
  CheckPoint(VABoomPivotPosition, "VABoomPivotPosition", throttle, now);
  CheckPoint(StickPivotPosition, "StickPivotPosition", throttle, now);
  CheckPoint(BucketPivotPosition, "BucketPivotPosition", throttle, now);
  CheckPoint(BucketLinkagePosition, "BucketLinkagePosition", throttle, now);
  CheckPoint(StickLaserCatcherPosition, "StickLaserCatcherPosition", throttle, now);
  CheckPoint(TiltBucketPivotPosition, "TiltBucketPivotPosition", throttle, now);
  CheckPoint(KL, "KL", throttle, now);
  CheckValue(EStick, "E-Stick", throttle, now);
}
