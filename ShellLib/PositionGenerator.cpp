/*
 * Turns training keys, jump messages and configuration changes into the pose of a simulated
 * machine, and that pose into two points. BuildTrainingGeometry reduces the dimension settings to
 * an offset and a height, which the generator keeps until the next rebuild. Keys change speeds and
 * limited angles and turn the rotation matrices at once, but the machine travels only in Step.
 * Step also refreshes the points, the forward direction and the velocity, so their getters show
 * the state of the last accepted step.
 */
#include "ShellLib/PositionGenerator.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "SharedLib/trace/Trace.h"
#include "settings/schema/MachineCodes.h"

namespace training {
namespace {

TraceHandle Trace(LONG level) { return TraceHandle{GetDefaultTraceCategory(), level}; }

constexpr double kDefaultBladeWidth = 1.5;
constexpr double kBoltHoleAngleStepDegrees = 15.0;
constexpr double kRadiansPerDegree = 3.14159265358979323846 / 180.0;

// The magnitude is tested because an absent value can change sign on its way through a
// subtraction: a blade width of 1.5 less an absent 1e308 gives -1e308, which still has to count as
// unknown.
bool Known(double value) { return std::isfinite(value) && std::fabs(value) < kNoValue; }
bool Known(const C3DCoord& c) { return Known(c.x) && Known(c.y) && Known(c.z); }
// A range's lower end: kNoValue (no range) does not limit.
double Lower(double limit) { return limit >= kNoValue ? -std::numeric_limits<double>::infinity() : limit; }

// Zero selects the default width, while kNoValue passes through and makes the geometry invalid in
// the end.
double BladeWidthOf(const CTrainingGeometrySettings& s) {
  return s.m_dBladeWidth == 0 ? kDefaultBladeWidth : s.m_dBladeWidth;
}

// The left and right antennas in the machine frame, from the left blade tip at the cutting edge:
// x across the blade to the right, y forward, z up from the cutting edge.
C3DCoord LeftAntenna(const CTrainingGeometrySettings& s, int hole) {
  return {s.m_adLeftAntennaIn[hole], -s.m_adLeftAntennaBack[hole], s.m_adLeftMastTopHeight[hole] + s.m_dMastTopOffset};
}
// The right antenna is measured inwards from the right blade tip, so its x is the width less that
// distance: 3.6 - 0.2 = 3.4.
C3DCoord RightAntenna(const CTrainingGeometrySettings& s, int hole) {
  return {BladeWidthOf(s) - s.m_adRightAntennaIn[hole], -s.m_adRightAntennaBack[hole],
          s.m_adRightMastTopHeight[hole] + s.m_dMastTopOffset};
}
C3DCoord Minus(const C3DCoord& a, const C3DCoord& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }

// The first antenna's height above the ground: its mast top, the mast-top offset, and the cutting
// edge below the bolts (its depth along the edge's angle, in degrees as the dimension settings
// keep it, which turns by 15 degrees per bolt hole away from the reference hole).
double ReferenceHeight(const CTrainingGeometrySettings& s, int hole, int holesFromReference) {
  // The difference of holes is signed. Hole 3 with reference hole 1 adds 2 * 15 = 30 degrees, and
  // the reverse takes 30 away.
  const double degrees = s.m_dCuttingEdgeAngle + holesFromReference * kBoltHoleAngleStepDegrees;
  return s.m_adLeftMastTopHeight[hole] + s.m_dMastTopOffset +
         s.m_dCuttingEdgeDepth * std::cos(degrees * kRadiansPerDegree);
}

void RotationAbout(int axis, double angle, double m[3][3]) {
  const double c = std::cos(angle);
  const double s = std::sin(angle);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) m[i][j] = i == j ? 1 : 0;
  // The indices wrap, so axis 1 gives the pair (2, 0). That order keeps a positive angle
  // counterclockwise about each axis when seen from its positive end.
  const int a = (axis + 1) % 3;  // the two axes the rotation turns into each other
  const int b = (axis + 2) % 3;
  m[a][a] = c;
  m[a][b] = -s;
  m[b][a] = s;
  m[b][b] = c;
}

// Multiplying on the right turns the pose about the machine's own axes as they stand now, not
// about the world axes. The translation is left alone.
void RotateLocal(CPose& pose, const double m[3][3]) {
  // The product is collected apart from the pose because each row of the result needs all of that
  // row's old values.
  double r[3][3];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) r[i][j] = pose.r[i][0] * m[0][j] + pose.r[i][1] * m[1][j] + pose.r[i][2] * m[2][j];
  std::copy(&r[0][0], &r[0][0] + 9, &pose.r[0][0]);
}

}  // namespace

C3DCoord CPose::Rotate(const C3DCoord& p) const {
  return {r[0][0] * p.x + r[0][1] * p.y + r[0][2] * p.z, r[1][0] * p.x + r[1][1] * p.y + r[1][2] * p.z,
          r[2][0] * p.x + r[2][1] * p.y + r[2][2] * p.z};
}

C3DCoord CPose::Apply(const C3DCoord& p) const {
  const C3DCoord q = Rotate(p);
  return {q.x + t.x, q.y + t.y, q.z + t.z};
}

CTrainingGeometry BuildTrainingGeometry(const CTrainingGeometrySettings& s) {
  CTrainingGeometry geometry;
  switch (s.m_nMachineType) {
    case eGrader: {
      const int holes = CTrainingGeometrySettings::kBoltHoles;
      if (s.m_nCurrentBoltHole < 1 || s.m_nCurrentBoltHole > holes || s.m_nReferenceBoltHole < 1 ||
          s.m_nReferenceBoltHole > holes) {
        WriteTraceIfEnabled(Trace(eTraceWarning), "Invalid grader bolt hole settings");
        // The geometry returned here still has its valid flag set, so the generator goes on with
        // an offset of 1.5 and a height of 0.
        return geometry;
      }
      const int hole = s.m_nCurrentBoltHole - 1;
      geometry.m_secondPointOffset = Minus(RightAntenna(s, hole), LeftAntenna(s, hole));
      geometry.m_dReferenceHeight = ReferenceHeight(s, hole, s.m_nCurrentBoltHole - s.m_nReferenceBoltHole);
      break;
    }
    case eExcavator: {
      const C3DCoord& ms = s.m_vectorMS;
      // Only the length of the vector is used, laid along the machine's x axis: (3, 4, 0) becomes
      // (5, 0, 0).
      geometry.m_secondPointOffset = {std::sqrt(ms.x * ms.x + ms.y * ms.y + ms.z * ms.z), 0, 0};
      geometry.m_dReferenceHeight = s.m_vectorMP.z + s.m_dBoomPivotHeight;
      break;
    }
    default: {
      const C3DCoord left = LeftAntenna(s, 0);
      const C3DCoord right = RightAntenna(s, 0);
      // One unknown antenna value does not refuse the geometry here. The offset falls back to the
      // plain blade width.
      if (s.m_nMastSensorType == eDualGNSS && Known(left) && Known(right)) {
        geometry.m_secondPointOffset = Minus(right, left);
      } else {
        geometry.m_secondPointOffset = {BladeWidthOf(s), 0, 0};
      }
      geometry.m_dReferenceHeight = ReferenceHeight(s, 0, 0);
      break;
    }
  }
  // Checking the results is enough, since an absent or NaN input that was used shows up in them.
  geometry.m_bValid = Known(geometry.m_secondPointOffset) && Known(geometry.m_dReferenceHeight);
  return geometry;
}

CPositionGenerator::CPositionGenerator(const CTrainingSteps& steps, const CTrainingGeometrySettings& geometry)
    : m_steps(steps), m_nModel(geometry.m_nModel) {
  // Marks each slot as holding no point, so a message for another index finds no start in slot 0
  // and causes no jump.
  m_aJumpPoints.fill(C3DCoord{kNoValue, kNoValue, kNoValue});
  BuildGeometry(geometry);
}

void CPositionGenerator::OnJumpPosition(int index, const C3DCoord& point) {
  if (index < 0 || index >= kJumpPoints) return;
  // The point is stored before the test below, so an absent point sent to index 0 also removes the
  // stored start.
  m_aJumpPoints[index] = point;
  // A message that places nothing (a drawing or zone load that found nothing to go to), or that
  // leaves no start to go to, moves nothing: the machine keeps its place and its motion, and no
  // jump is logged.
  const auto nowhere = [](const C3DCoord& p) { return p.x == kNoValue && p.y == kNoValue && p.z == kNoValue; };
  // A point counts as nowhere only when all three coordinates are absent. The target is slot 0
  // whatever the index, so a point sent to index 3 is stored but not jumped to.
  if (nowhere(point) || nowhere(m_aJumpPoints[0])) return;
  JumpToStart(m_aJumpPoints[0]);
}

void CPositionGenerator::OnConfigurationChange(unsigned code, const CTrainingGeometrySettings& geometry) {
  if (code == 1 || code == 10 || code == 11) {
    BuildGeometry(geometry);
  } else if (code == 6) {
    m_nModel = geometry.m_nModel;
    WriteTraceIfEnabled(Trace(eTraceInfo), "PositionGenerator: Restarting machine positions");
    m_bNameFlag = false;
  }
}

void CPositionGenerator::OnNameMessage(bool flag, const std::string& text) {
  // A message with its flag clear changes nothing; the flag is taken back by configuration change
  // 6.
  if (!flag) return;
  m_bNameFlag = true;
  m_strName = text;
}

// Both matrices get the same turn. The orientation gives Step its direction of travel and the pose
// places the points, so turning one alone would make the machine drive askew to its points.
void CPositionGenerator::RotateMachine(int axis, double angle) {
  double m[3][3];
  RotationAbout(axis, angle, m);
  RotateLocal(m_pose, m);
  RotateLocal(m_orientation, m);
}

void CPositionGenerator::OnTrainingKey(int key) {
  const CTrainingSteps& s = m_steps;
  switch (key) {
    case eFaster: m_dSpeed = std::min(m_dSpeed + s.m_dSpeedStep, s.m_dSpeedMax); break;
    // Without Lower, an absent minimum of 1e308 would win the comparison and become the speed.
    case eSlower: m_dSpeed = std::max(m_dSpeed - s.m_dSpeedStep, Lower(s.m_dSpeedMin)); break;
    case eTurnLeft: RotateMachine(2, s.m_dTurnStep); break;
    case eTurnRight: RotateMachine(2, -s.m_dTurnStep); break;
    case ePitchUp: {
      double applied = s.m_dPitchStep;
      // The last step is cut to what is left, so pitch lands on its limit: at 0.05 with a maximum
      // of 0.06, a step of 0.05 applies 0.01. The matrices must turn by the same cut amount.
      if (m_dPitch + applied > s.m_dPitchMax) applied = s.m_dPitchMax - m_dPitch;
      m_dPitch += applied;
      RotateMachine(0, applied);
      break;
    }
    case ePitchDown: {
      double applied = s.m_dPitchStep;
      if (m_dPitch - applied < Lower(s.m_dPitchMin)) applied = m_dPitch - s.m_dPitchMin;
      m_dPitch -= applied;
      RotateMachine(0, -applied);
      break;
    }
    case eRollLeft:
      // Unlike pitch, a roll step that would pass the limit is dropped whole, so roll can stop
      // short of it.
      if (m_dRoll - s.m_dRollStep < Lower(s.m_dRollMin)) break;
      m_dRoll -= s.m_dRollStep;
      RotateMachine(1, -s.m_dRollStep);
      break;
    case eRollRight:
      if (m_dRoll + s.m_dRollStep > s.m_dRollMax) break;
      m_dRoll += s.m_dRollStep;
      RotateMachine(1, s.m_dRollStep);
      break;
    case eStop:
      m_dSpeed = 0;
      m_dLiftSpeed = 0;
      break;
    case eClearJumpPoints: m_aJumpPoints.fill(C3DCoord{kNoValue, kNoValue, kNoValue}); break;
    case eLiftUp: m_dLiftSpeed = std::min(m_dLiftSpeed + 0.2 * s.m_dSpeedStep, 0.2 * s.m_dSpeedMax); break;
    case eLiftDown: m_dLiftSpeed = std::max(m_dLiftSpeed - 0.2 * s.m_dSpeedStep, 0.2 * Lower(s.m_dSpeedMin)); break;
    case eRotateSecondPointUp:
      m_dSecondPointRotation = std::min(m_dSecondPointRotation + s.m_dRollStep, 0.5 * s.m_dRollMax);
      break;
    case eRotateSecondPointDown:
      m_dSecondPointRotation = std::max(m_dSecondPointRotation - s.m_dRollStep, 0.5 * Lower(s.m_dRollMin));
      break;
    default: break;
  }
}

void CPositionGenerator::BuildGeometry(const CTrainingGeometrySettings& settings) {
  m_geometry = BuildTrainingGeometry(settings);
  // An invalid geometry is kept, which makes Step refuse, but the heights stay at their last valid
  // values. The next valid build then shifts the pose by the whole difference.
  if (!m_geometry.m_bValid) return;
  m_dReferenceHeight = m_geometry.m_dReferenceHeight;
  // The ground under the machine stays put while the first point moves with the mast: a height
  // going from 2.5 to 3.0 raises the pose by 0.5. The first valid build has nothing to compare
  // with and shifts nothing.
  if (m_dPreviousReferenceHeight != kNoValue) m_pose.t.z += m_dReferenceHeight - m_dPreviousReferenceHeight;
  m_dPreviousReferenceHeight = m_dReferenceHeight;
}

void CPositionGenerator::JumpToStart(const C3DCoord& start) {
  C3DCoord point = start;
  // An absent height is not raised, because Jump then keeps the current one.
  if (point.z != kNoValue) point.z += m_dReferenceHeight;
  Jump(point);
}

void CPositionGenerator::Jump(const C3DCoord& point) {
  WriteTraceIfEnabled(Trace(eTraceInfo), "Training mode jump to %.15lg %.15lg %.15lg ", point.x, point.y, point.z);
  // Saved before the pose is reset, since absent coordinates are filled from it.
  const C3DCoord current = m_pose.t;
  m_pose = CPose{};
  m_orientation = CPose{};
  m_pose.t = {point.x == kNoValue ? current.x : point.x, point.y == kNoValue ? current.y : point.y,
              point.z == kNoValue ? current.z : point.z};
  // Both coordinates must come in the same jump; a jump that gives a height alone does not place
  // the machine.
  if (point.x != kNoValue && point.y != kNoValue) m_bPlaced = true;
  m_dSpeed = 0;
  m_dLiftSpeed = 0;
  m_dPitch = 0;
  m_dRoll = 0;
  m_dSecondPointRotation = 0;
}

bool CPositionGenerator::Step(unsigned elapsedMs) {
  if (!m_geometry.m_bValid) {
    // The flag limits a run of refusals to one line, and an accepted step clears it so that a
    // later run is logged again. A refused step leaves the points as they were.
    if (!m_bRefusalLogged)
      WriteTraceIfEnabled(Trace(eTraceError),
                          "PositionGenerator: machine geometry not valid - no training positions until it is");
    m_bRefusalLogged = true;
    return false;
  }
  m_bRefusalLogged = false;
  const double s = elapsedMs / 1000.0;
  m_forward = m_orientation.Rotate({0, 1, 0});
  // Speed runs along the machine's own y axis and lift along its own z axis, so a pitched machine
  // climbs as it drives and a tilted one lifts at a slant.
  m_velocity = m_orientation.Rotate({0, m_dSpeed, m_dLiftSpeed});
  m_pose.t = {m_pose.t.x + s * m_velocity.x, m_pose.t.y + s * m_velocity.y, m_pose.t.z + s * m_velocity.z};
  m_point1 = m_pose.Apply({0, 0, 0});
  double turn[3][3];
  RotationAbout(2, m_dSecondPointRotation, turn);
  CPose rotation;
  RotateLocal(rotation, turn);
  // The offset is turned in the machine frame before the pose is applied, so point 2 swings about
  // point 1 and the machine's heading is unaffected.
  m_point2 = m_pose.Apply(rotation.Rotate(m_geometry.m_secondPointOffset));
  return true;
}

}  // namespace training
