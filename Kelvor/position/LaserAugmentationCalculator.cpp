/*
 * Turns the laser strike on a mast receiver into a correction of the GNSS height and stops
 * correcting when the two disagree. UpdateGeometry stores the antenna position and body axes and
 * computes the correction; OnLaserReading blanks fresh strikes, then Evaluate computes it again
 * from those stored vectors and moves the state, so a cycle's geometry has to be set before its
 * reading. ApplyCorrection, GetLaserHeight and UpdateStatus read the resulting state without
 * changing it. The message hook has its own mutex; the calculator's members have none, so calls on
 * one calculator belong on one thread.
 */
#include "Kelvor/position/LaserAugmentationCalculator.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <mutex>

#include "Kelvor/machine/MachineQueries.h"
#include "Kelvor/machine/SettingsAccess.h"
#include "SharedLib/position/MachinePositionStatus.h"
#include "SharedLib/time/VirtualTick.h"
#include "SharedLib/trace/Trace.h"
#include "settings/RegKey.h"
#include "settings/access/SettingsAccessors.h"
#include "settings/schema/CommonSections.h"
#include "settings/schema/SensorSections.h"

namespace {

TraceHandle LaserTrace(LONG level) { return TraceHandle{GetDefaultTraceCategory(), level}; }

constexpr double kDegrees = kPi / 180.0;
// A receiver face seen at more than 73 degrees from the line of sight to the transmitter gives
// no usable sensing offset: sin^2(17 degrees).
constexpr double kMinimumFaceCosine2 = 0.0854812137224791;
// The sensing offset of a receiver face (m).
constexpr double kFaceOffset = 0.05207;

bool IsAbsent(const C3DCoord& v) { return v.x == kNoValue || v.y == kNoValue || v.z == kNoValue; }

// The plane's height at (x, y); absent for a (nearly) vertical plane or an absent point.
double PlaneHeight(const C3DCoord& point, const C3DCoord& normal, double x, double y) {
  // The negated comparison also turns away a NaN normal, which a plain "less than" test would let
  // through.
  if (IsAbsent(point) || !(std::fabs(normal.z) >= 1e-9)) return kNoValue;
  // Solves normal . (p - point) = 0 for z. With point (0, 0, 10) and normal (0, 0.02, 1), y = 50
  // gives 10 - 50 * 0.02 / 1 = 9. The length of the normal cancels out.
  return point.z - ((y - point.y) * normal.y + (x - point.x) * normal.x) / normal.z;
}

// The timer start stored for a tick; 0 means "not running".
DWORD TimerStart(DWORD now) { return now == 0 ? 1 : now; }

}  // namespace

namespace {

// Guards the hook, which the main window registers while a calculator may report from its own
// thread.
std::mutex g_mismatchHookLock;
std::function<void(const CLaserMismatchMessage&)> g_mismatchHook;

}  // namespace

CLaserMismatchMessage FormatLaserMismatchMessage(double mismatch) {
  char distance[64];
  // Value and unit, in metres to the millimetre.
  std::snprintf(distance, sizeof distance, "%.3f %s", std::fabs(mismatch), "m");
  // A positive mismatch means the plane lies above the computed strike, so GPS reads low. The text
  // carries the direction, which is why the distance is printed without its sign.
  std::string text = mismatch > 0 ? "GPS height is %1 below laser height. Check laser bench height, laser slopes, GPS "
                                    "base coordinates, GPS calibration."
                                  : "GPS height is %1 above laser height. Check laser bench height, laser slopes, GPS "
                                    "base coordinates, GPS calibration.";
  text.replace(text.find("%1"), 2, distance);
  return {"GPS-Laser Mismatch", text, "Press OK to continue."};
}

void SetLaserMismatchMessageHook(std::function<void(const CLaserMismatchMessage&)> hook) {
  std::lock_guard<std::mutex> lock(g_mismatchHookLock);
  g_mismatchHook = std::move(hook);
}

void ShowLaserMismatchMessage(double mismatch) {
  const CLaserMismatchMessage message = FormatLaserMismatchMessage(mismatch);
  // The hook is copied under the lock and called after its release, so a hook that registers
  // another one does not deadlock and a slow one does not hold up registration.
  std::function<void(const CLaserMismatchMessage&)> hook;
  {
    std::lock_guard<std::mutex> lock(g_mismatchHookLock);
    hook = g_mismatchHook;
  }
  if (hook) {
    hook(message);
  } else {
    WriteTraceIfEnabled(LaserTrace(eTraceWarning), "%s not shown (no main window): %s", message.strCaption.c_str(),
                        message.strText.c_str());
  }
}

// The connected flag is read from the member, not from the parameter, which has been moved from by
// then; this relies on m_collaborators being declared first.
CLaserAugmentationCalculator::CLaserAugmentationCalculator(CCollaborators collaborators)
    : m_collaborators(std::move(collaborators)), m_bReceiverConnected(m_collaborators.bReceiverConnected) {
  ReadLaserSettings();
}

void CLaserAugmentationCalculator::ReadLaserSettings() {
  if (m_collaborators.readSettings) m_settings = m_collaborators.readSettings();
  m_bEnabled = m_settings.m_bUsedForGuidance && m_settings.m_nGuidanceMethod >= 0 && m_settings.m_nGuidanceMethod <= 6;
  m_offset = m_settings.m_topOfLaserToMastTop;
  // A reading counts upward from the lower end of the window, so this z is the height of the
  // antenna above reading 0.
  m_offset.z += m_settings.m_dReceiverHeight + m_settings.m_dAntennaOffsetZ;
  // Any absent coordinate marks the whole transmitter absent. Otherwise z is just a presence mark,
  // as the compensation uses x and y alone.
  m_settings.m_transmitter.z = IsAbsent(m_settings.m_transmitter) ? kNoValue : 0.0;
  m_bBenchPointKnown = m_settings.m_benchPoint.z != kNoValue;
  // The setting turns clockwise, the rotation in ComputeOffsetCompensation counterclockwise. At 90
  // degrees the sine is -1 and the cosine 0, so f2 becomes the body's right axis.
  m_dOrientation = -m_settings.m_dOrientationDegrees * kDegrees;
  m_dMaximumMastAngle = m_settings.m_dMaximumMastAngleDegrees * kDegrees;
  UpdateTolerances();
}

// Evaluate tests the jump limit first, so divergence has a band of its own just while the jump
// limit is the larger, as with 0.02 + 0.05 = 0.07 and 0.02 + 0.1 = 0.12.
void CLaserAugmentationCalculator::UpdateTolerances() {
  const double limit = m_collaborators.accuracyLimit ? m_collaborators.accuracyLimit() : 0.0;
  m_dDivergeLimit = limit + m_settings.m_dDivergeLimit;
  m_dJumpLimit = limit + m_settings.m_dMinInterPlanesDistance;
}

void CLaserAugmentationCalculator::OnConfigurationChange(unsigned code) {
  switch (code) {
    case 18:
      if (m_nControlsMode != 4 && m_nControlsMode != 5) ReadLaserSettings();
      break;
    case 28: ReadLaserSettings(); break;
    case 40: UpdateTolerances(); break;
    default: break;
  }
}

void CLaserAugmentationCalculator::OnConnectionInfo(int deviceKind, int connectionState) {
  if (deviceKind == kLaserReceiverKind) m_bReceiverConnected = connectionState == 3;
}

// ---- Geometry ----

bool CLaserAugmentationCalculator::UpdateGeometry(double laserValue, const C3DCoord& antenna, const C3DCoord& x,
                                                  const C3DCoord& y, const C3DCoord& z) {
  m_x = x;
  m_y = y;
  m_z = z;
  m_antenna = antenna;
  // This and StrikeStep read the stored vectors, so the assignments above must come first.
  m_dOffsetCompensation = ComputeOffsetCompensation();
  StrikeStep(laserValue);
  const C3DCoord& n = m_settings.m_planeNormal;
  m_bMastTilted = C3DCoord::AngleBetween(n, z) > m_dMaximumMastAngle;
  return !m_bMastTilted;
}

// Without a value or an antenna just the correction is cleared; the strike point and the expected
// reading keep their last values.
void CLaserAugmentationCalculator::StrikeStep(double value) {
  if (value == kNoValue || IsAbsent(m_antenna)) {
    m_dCorrection = kNoValue;
    return;
  }
  // With an offset z of 0.3, a reading of 0.15 and the antenna at 10.06 on an upright mast, the
  // strike is at 9.91. A plane at 10 then gives a correction of +0.09.
  m_strike = m_antenna - m_x * m_offset.x - m_y * m_offset.y + m_z * (value - m_offset.z);
  const double plane = PlaneHeight(m_settings.m_benchPoint, m_settings.m_planeNormal, m_strike.x, m_strike.y);
  m_dCorrection = plane == kNoValue ? kNoValue : plane - m_strike.z;
  m_dExpectedReading = m_bBenchPointKnown && plane != kNoValue
                           ? m_offset.z - Distance(C3DCoord{m_strike.x, m_strike.y, plane}, m_antenna)
                           : kNoValue;
}

// Blends the offsets of two perpendicular receiver faces by how directly each looks at the
// transmitter.
double CLaserAugmentationCalculator::ComputeOffsetCompensation() const {
  const C3DCoord& t = m_settings.m_transmitter;
  if (IsAbsent(t) || IsAbsent(m_antenna)) return kNoValue;
  double r = t.x - m_antenna.x, q = t.y - m_antenna.y;
  const double length = std::hypot(r, q);
  if (length < 1e-9) return 0;
  r /= length;
  q /= length;
  const double s = std::sin(m_dOrientation), c = std::cos(m_dOrientation);
  const C3DCoord f1 = m_x * c + m_y * s;
  const C3DCoord f2 = m_y * c - m_x * s;
  const double w = r * f1.x + q * f1.y;
  const double d = r * f2.x + q * f2.y;
  const C3DCoord& n = m_settings.m_planeNormal;
  const double zn = Dot(m_z, n);
  // Dividing by zn measures the offset along the mast instead of along the plane's normal. For a
  // plane rising 2% along the face and an upright mast it is -0.02 * 0.05207, about -1 mm. A
  // negative sight means the opposite face sees the transmitter, hence the sign change.
  auto face = [&](const C3DCoord& f, double sight) {
    const double value = Dot(f * kFaceOffset, n) / zn;
    return sight < 0 ? -value : value;
  };
  const double h1 = f1.x * f1.x + f1.y * f1.y, h2 = f2.x * f2.x + f2.y * f2.y;
  // Dividing by the squared horizontal length gives the true squared cosine for a leaning face;
  // the first test keeps a zero length out of the division.
  const bool firstUnusable = !(h1 > 0) || w * w / h1 < kMinimumFaceCosine2;
  const bool secondUnusable = !(h2 > 0) || d * d / h2 < kMinimumFaceCosine2;
  if (firstUnusable) return face(f2, d);
  if (secondUnusable) return face(f1, w);
  // At 30 degrees from f1 the cosines are 0.866 and 0.5, so f1 weighs 0.634 and f2 0.366. Both are
  // nonzero here, so the sum is too.
  const double sum = std::fabs(d) + std::fabs(w);
  return std::fabs(d) / sum * face(f2, d) + std::fabs(w) / sum * face(f1, w);
}

// While diverging, the last accepted correction is held so the height does not follow a doubtful
// strike; in the diverged and lost states the height passes unchanged.
double CLaserAugmentationCalculator::ApplyCorrection(double height) const {
  if (height == kNoValue || !m_bEnabled || !m_bBenchPointKnown || m_bMastTilted) return height;
  if (m_nState == eCorrecting && m_dCorrection != kNoValue) return height + m_dCorrection;
  if (m_nState == eDiverging && m_dAcceptedCorrection != kNoValue) return height + m_dAcceptedCorrection;
  return height;
}

// The output record may hold an older value for up to a second after the state turns bad, and this
// height then does too.
double CLaserAugmentationCalculator::GetLaserHeight() const {
  if (m_output.m_dValue == kNoValue || m_dOffsetCompensation == kNoValue) return m_output.m_dValue;
  return m_output.m_dValue + m_dOffsetCompensation;
}

C3DCoord CLaserAugmentationCalculator::PointAboveReceiver(double distance) const {
  if (IsAbsent(m_strike) || distance == kNoValue) return GetInvalidCoord();
  return m_strike + m_z * distance;
}

// ---- Readings ----

bool CLaserAugmentationCalculator::OnLaserReading(const CLiftSensorData& record) {
  const DWORD time = record.GetTimeStamp();
  if (record.m_dValue == kNoValue) {
    // A gap in the strikes ends the run, so the next valid strike is blanked afresh.
    m_dwFirstValidTime = 0;
  } else if (m_dwFirstValidTime == 0) {
    m_dwFirstValidTime = TimerStart(time);
  }
  m_live = record;
  // The first strikes of a run come while the receiver is still moving into the plane.
  if (m_dwFirstValidTime != 0 && time - m_dwFirstValidTime < kBlankingMs) m_live.m_dValue = kNoValue;
  Evaluate(GetCurrentTickCount());
  return m_nState == eCorrecting;
}

void CLaserAugmentationCalculator::Evaluate(DWORD now) {
  // Keeps the state from before a divergence, so UpdateStatus can tell a new divergence from one
  // that follows a mismatch.
  if (m_nState != eDiverging) m_nLastStateNotDiverging = m_nState;
  const double v = m_live.m_dValue;
  // Without a bench point there is no plane to compare with: the strike is accepted, the
  // correction becomes absent and ApplyCorrection leaves heights alone.
  if (v != kNoValue && !m_bBenchPointKnown) {
    StrikeStep(v);
    m_dAcceptedCorrection = m_dCorrection;
    m_nState = eCorrecting;
    m_dwDivergenceStart = m_dwJumpStart = 0;
  } else if (v != kNoValue && (StrikeStep(v), m_dCorrection != kNoValue)) {
    const double e = std::fabs(m_dCorrection - m_settings.m_dExpectedOffset);
    if (e > m_dJumpLimit) {
      // A timer runs from the start of its episode; restarting it with every reading would
      // never let the episode reach its end.
      m_nState = eDiverging;
      // A jump leaves the divergence timer running, whereas falling back into the divergence band
      // clears the jump timer.
      if (m_dwJumpStart == 0) {
        m_dwJumpStart = TimerStart(now);
      } else if (now - m_dwJumpStart > kMismatchMs - 1) {
        m_nState = eLost;
      }
    } else if (e > m_dDivergeLimit) {
      m_nState = eDiverging;
      if (m_dwDivergenceStart == 0) {
        m_dwDivergenceStart = TimerStart(now);
      } else if (now - m_dwDivergenceStart >= kMismatchMs) {
        m_nState = eDiverged;
      }
      m_dwJumpStart = 0;
    } else {
      m_dAcceptedCorrection = m_dCorrection;
      m_nState = eCorrecting;
      m_dwDivergenceStart = m_dwJumpStart = 0;
    }
  } else {
    // Neither timer is cleared here, so an episode keeps counting through a gap in the strikes.
    m_nState = eLost;
    m_bMastTilted = false;
  }

  if (m_bMastTilted || m_nState != eCorrecting) {
    m_nWindowEdge = 0;
    // With a 0.3 m window and 0.02 m tolerance, a last good reading of 0.01 gives edge 2 (lower
    // end), 0.29 gives 1 (upper end) and 0.15 gives 0.
    if (!m_bMastTilted && m_nState == eLost && m_dLastGoodValue != kNoValue) {
      if (m_dLastGoodValue <= m_settings.m_dEdgeTolerance) {
        m_nWindowEdge = 2;
      } else if (m_dLastGoodValue >= m_settings.m_dReceiverHeight - m_settings.m_dEdgeTolerance) {
        m_nWindowEdge = 1;
      }
    }
  } else {
    m_dLastGoodValue = v;
    m_nWindowEdge = 0;
  }

  // Indexed by EState, so its order must follow the enum.
  static const int kStateStatus[] = {0, 15, 16, 17};
  const int status = m_bMastTilted ? 14 : m_nWindowEdge != 0 ? 1 : kStateStatus[m_nState];
  // Writing a bad status also renews the time stamp, so while things stay bad the record changes
  // about once a second.
  if (status == 0 || now - m_output.GetTimeStamp() > kOutputHoldMs) {
    m_output.SetStatus(status);
    m_output.SetTimeStamp(now);
    m_output.m_dValue = m_bMastTilted ? kNoValue : v;
    m_output.m_dSecondValue = m_nWindowEdge;
  }

  // The flag clears on a return to correcting, so going through lost and back to diverged does not
  // show the message again.
  if (m_nState == eDiverged && m_bEnabled && m_bBenchPointKnown && !m_bMismatchReported && m_nControlsMode == 0) {
    ReportMismatch(m_dCorrection - m_settings.m_dExpectedOffset);
    m_bMismatchReported = true;
  } else if (m_nState == eCorrecting) {
    m_bMismatchReported = false;
  }
}

void CLaserAugmentationCalculator::ReportMismatch(double mismatch) {
  if (m_collaborators.showMismatch) m_collaborators.showMismatch(mismatch);
  C3DCoord antenna;
  // The position serves the trace alone; the operator has been told even when none is known.
  if (m_collaborators.antennaPosition &&
      m_collaborators.antennaPosition(m_settings.m_nReceiverPosition == 1 ? 1 : 0, &antenna)) {
    WriteTraceIfEnabled(
        LaserTrace(eTraceInfo),
        "A GPS to Laser Height Mismatch of %g(m) occurred at GPS Position {%.15lg(m),%.15lg(m),%.15lg(m)}", mismatch,
        antenna.x, antenna.y, antenna.z);
  }
}

// The first matching cause wins, so the order of the tests is the priority of the codes.
void CLaserAugmentationCalculator::UpdateStatus(CMachinePositionStatus& status) const {
  int code = 1;
  if (!m_bEnabled) {
    code = m_bReceiverConnected ? 0 : 3;
  } else if (!m_bReceiverConnected) {
    code = 3;
  } else if (IsAbsent(m_settings.m_transmitter)) {
    code = 17;
  } else if (!m_bBenchPointKnown && m_nControlsMode != 4 && m_nControlsMode != 5) {
    code = 18;
  } else if (m_live.m_dValue == kNoValue) {
    // An absent or blanked strike ends here, which leaves 19 for a strike that is present but
    // lost, such as after a held jump.
    code = 16;
  } else if (m_nState == eLost) {
    code = 19;
  } else if (m_bMastTilted) {
    code = 21;
  } else if (m_nState == eDiverged) {
    code = 20;
  } else if (m_nState == eDiverging) {
    code = m_nLastStateNotDiverging == eDiverged ? 20 : 22;
  }
  status.ReportSensorStatus(ePosSensorLaserAugmentation, code);
}

// ---- Settings ----

CLaserAugmentationSettings ReadLaserAugmentationSettings(int guidanceMethod, bool oneReceiver) {
  CLaserAugmentationSettings settings;
  // A missing section leaves the struct's defaults in place.
  if (CKelvorRegKey* lasers = GetSectionKey(ESection::eLasers)) {
    settings.m_bUsedForGuidance = ReadBool(ESection::eLasers, regid::Lasers::UsedForGuidance);
    settings.m_transmitter = lasers->GetCoord(regid::Lasers::LaserTransmitterPosition);
    settings.m_benchPoint = lasers->GetCoord(regid::Lasers::BenchPoint);
    settings.m_dExpectedOffset = ReadDouble(ESection::eLasers, regid::Lasers::ExpectedOffsetFromGPS);
    settings.m_dMaximumMastAngleDegrees = ReadDouble(ESection::eLasers, regid::Lasers::MaximumAngleFromMastToPlane);
    settings.m_dMinInterPlanesDistance = ReadDouble(ESection::eLasers, regid::Lasers::MinInterLaserPlanesDistance);
  }
  settings.m_planeNormal = GetLaserPlaneNormal();
  if (CKelvorRegKey* receiver = GetSectionKey(ESection::eLaserReceiver)) {
    namespace r = regid::LaserReceiver;
    settings.m_dReceiverHeight = ReadDouble(ESection::eLaserReceiver, r::LaserReceiverHeight);
    settings.m_dEdgeTolerance = ReadDouble(ESection::eLaserReceiver, r::LaserReceiverEdgeTolerance);
    settings.m_topOfLaserToMastTop = receiver->GetCoord(r::TopOfLaserToMastTop);
    settings.m_nReceiverPosition = ReadByte(ESection::eLaserReceiver, r::LaserReceiverPosition);
    settings.m_dOrientationDegrees = ReadDouble(ESection::eLaserReceiver, r::OrientationClockwiseFromNorth);
  }
  if (IsAbsent(settings.m_topOfLaserToMastTop)) settings.m_topOfLaserToMastTop = GetZeroCoord();
  // The condition groups as (first position or one receiver) ? 1 : 2. Antennas count from 1 here
  // but from 0 in the antennaPosition callback.
  const int antenna = settings.m_nReceiverPosition == 0 || oneReceiver ? 1 : 2;
  const double offset = GetMastTopToPhaseCentre(antenna).z;
  // An absent offset of 1e308 would swamp the sum in ReadLaserSettings, so it counts as zero.
  settings.m_dAntennaOffsetZ = offset == kNoValue ? 0.0 : offset;
  if (GetSectionKey(ESection::eNavigation))
    settings.m_dDivergeLimit = ReadDouble(ESection::eNavigation, regid::Navigation::DivergeLimit_20081007);
  settings.m_nGuidanceMethod = guidanceMethod;
  return settings;
}
