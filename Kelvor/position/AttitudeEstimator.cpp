/*
 * Keeps a spaced track of past sensor positions and derives slope and heading from the line
 * between its oldest and newest point. In both estimators AddPosition puts a position through the
 * same steps: reject it or start a track, check the step against the newest point, test the turn,
 * push, then drop the oldest beyond the maximum count. The pitch estimator restarts or shortens
 * its track where the orientation estimator mirrors it and flips the drive direction. The
 * orientation estimator also weighs the gear against the track and announces state changes through
 * the publish callback. The buffer's order, oldest at the front, underlies every calculation here.
 */
#include "Kelvor/position/AttitudeEstimator.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <string>

#include "SharedLib/numeric/PositionTrack.h"
#include "SharedLib/trace/Trace.h"
#include "settings/PositionBuffer.h"

namespace {

constexpr size_t kPointBytes = 3 * sizeof(double);

}  // namespace

// The low-accuracy and maximum intervals are kept squared, the form CheckPosition passes on: 20 m
// becomes 400. A negative maximum count is taken as 0, so the capacity is at least 1.
CMachineAttitudeEstimator::CMachineAttitudeEstimator(const char* name, const CAttitudeEstimatorSettings& settings)
    : m_pszName(name),
      m_nMaximumCount(settings.m_nMaximumCount),
      m_dIntervalLength(settings.m_dIntervalLength),
      m_dIntervalLength2(settings.m_dIntervalLength * settings.m_dIntervalLength),
      m_dLowAccuracyInterval2(settings.m_dLowAccuracyIntervalLength * settings.m_dLowAccuracyIntervalLength),
      m_dMaximumInterval2(settings.m_dMaximumIntervalLength * settings.m_dMaximumIntervalLength),
      // One more than the maximum: a position is pushed before the oldest is dropped.
      m_buffer(static_cast<size_t>(std::max(m_nMaximumCount, 0)) + 1) {}

// Only positions are stored, so the last slopes and rotation are not restored with them. The
// buffer is emptied first and filled only after the whole parse succeeds, so a failure never
// leaves part of a track.
bool CMachineAttitudeEstimator::RestoreBuffer(const std::vector<uint8_t>& bytes) {
  m_buffer.clear();
  std::vector<C3DCoord> points;
  std::string reason;
  if (!ParsePositionBuffer(std::string(bytes.begin(), bytes.end()), static_cast<size_t>(std::max(m_nMaximumCount, 0)),
                           &points, &reason)) {
    WriteTraceIfEnabled(TraceHandle{GetDefaultTraceCategory(), eTraceWarning},
                        "%s: Failed to restore from registry due conflicting entries", m_pszName);
    return false;
  }
  // Stored newest first.
  for (auto it = points.rbegin(); it != points.rend(); ++it) m_buffer.push_back(*it);
  return true;
}

// Walks the buffer backwards to give the newest-first order that RestoreBuffer reverses again.
// Three points give 72 bytes, and an empty buffer gives an empty vector.
std::vector<uint8_t> CMachineAttitudeEstimator::SaveBuffer() const {
  std::vector<uint8_t> bytes(m_buffer.size() * kPointBytes);
  size_t at = 0;
  for (auto it = m_buffer.rbegin(); it != m_buffer.rend(); ++it, at += kPointBytes) {
    const double v[3] = {it->x, it->y, it->z};
    std::memcpy(bytes.data() + at, v, kPointBytes);
  }
  return bytes;
}

double CMachineAttitudeEstimator::RequiredSpacing(double crossSlope, double secondSlope, double rotation) const {
  return TrackRequiredSpacing(m_dIntervalLength, {m_dLastCrossSlope, m_dLastSecondSlope, m_dLastRotation},
                              {crossSlope, secondSlope, rotation});
}

// Reads the newest buffered position, so the buffer must not be empty; both AddPosition methods
// deal with the empty case before calling this. The required spacing is passed in metres, the
// other two limits as squares.
CMachineAttitudeEstimator::ECheck CMachineAttitudeEstimator::CheckPosition(const C3DCoord& position, double crossSlope,
                                                                           double secondSlope, double rotation,
                                                                           bool accurate) const {
  switch (ClassifyTrackStep(m_buffer.back(), position, RequiredSpacing(crossSlope, secondSlope, rotation), accurate,
                            m_dLowAccuracyInterval2, m_dMaximumInterval2)) {
    case ETrackStep::eTooClose: return eTooClose;
    case ETrackStep::eLongStep: return eJump;
    case ETrackStep::eTooSteep: return eTooSteep;
    case ETrackStep::eAccept: break;
  }
  return eAccept;
}

double CMachineAttitudeEstimator::TurnAngle(const C3DCoord& position) const {
  if (m_buffer.size() < 2) return 0;
  return TrackTurnAngle(m_buffer[m_buffer.size() - 2], m_buffer.back(), position);
}

void CMachineAttitudeEstimator::ReflectBuffer() { MirrorTrack(m_buffer); }

// Does not trim: the caller drops the oldest position afterwards. The slopes and rotation are
// recorded with the position because the next RequiredSpacing measures its change from them.
void CMachineAttitudeEstimator::Push(const C3DCoord& position, double crossSlope, double secondSlope, double rotation) {
  m_buffer.push_back(position);
  m_dLastCrossSlope = crossSlope;
  m_dLastSecondSlope = secondSlope;
  m_dLastRotation = rotation;
}

void CMachineAttitudeEstimator::ClearBufferAndSlopes() {
  m_buffer.clear();
  m_dLastCrossSlope = m_dLastSecondSlope = m_dLastRotation = kNoValue;
}

// ---- Pitch ----

namespace {
CAttitudeEstimatorSettings PitchSettings(CAttitudeEstimatorSettings settings) {
  settings.m_dMaximumIntervalLength = 20 * settings.m_dIntervalLength;
  return settings;
}
}  // namespace

CPitchEstimator::CPitchEstimator(const CAttitudeEstimatorSettings& settings, bool startUpSystemTypeFlag)
    : CMachineAttitudeEstimator("PitchEstimator", PitchSettings(settings)),
      m_bStartUpSystemTypeFlag(startUpSystemTypeFlag) {}

CPitchEstimator::~CPitchEstimator() {
  if (m_save) m_save(*this);
}

void CPitchEstimator::AddPosition(const C3DCoord& position, double crossSlope, double secondSlope, double rotation) {
  if (IsCoordInvalid(position)) return;
  if (m_buffer.empty()) {
    Push(position, crossSlope, secondSlope, rotation);
    return;
  }
  const ECheck check = CheckPosition(position, crossSlope, secondSlope, rotation, true);
  if (check == eTooClose || check == eTooSteep) return;
  // With the start-up flag set, a jump goes on to the turn test below and joins the existing
  // track.
  if (check == eJump && !m_bStartUpSystemTypeFlag) {
    Reset();
    Push(position, crossSlope, secondSlope, rotation);
    return;
  }
  const double turn = TurnAngle(position);
  // A turn of 120 degrees or more counts as driving back along the track, so the mirrored points
  // still serve. At 90 degrees only the newest point stays; the push below makes two, and IsValid
  // answers false until a third arrives.
  if (turn >= std::numbers::pi / 3) {
    if (turn >= 2 * std::numbers::pi / 3)
      ReflectBuffer();
    else
      m_buffer.erase(m_buffer.begin(), m_buffer.end() - 1);  // a turn of 60 to 120 degrees forgets the track
  }
  Push(position, crossSlope, secondSlope, rotation);
  if (m_buffer.size() > static_cast<size_t>(m_nMaximumCount)) m_buffer.pop_front();
}

bool CPitchEstimator::IsValid() const {
  // The distance test also keeps GetDirection from normalising a vector of zero length.
  return m_buffer.size() > 2 && Distance(m_buffer.back(), m_buffer.front()) > 1e-5;
}

C3DCoord CPitchEstimator::GetDirection() const {
  if (!IsValid()) return C3DCoord{0, 1, 0};
  C3DCoord v = m_buffer.back() - m_buffer.front();
  v.Normalise();
  return v;
}

// ---- Orientation ----

COrientationEstimator::COrientationEstimator(const CAttitudeEstimatorSettings& settings,
                                             COrientationEstimatorOptions options)
    : CMachineAttitudeEstimator("OrientationEstimator", settings), m_options(std::move(options)) {
  if (m_options.m_bEnabled) {
    RestoreBuffer(m_options.m_storedBuffer);
    // A failed restore leaves the buffer empty and so lands here as well. The stored direction
    // counts only together with a track of at least two points.
    if (m_buffer.size() < 2)
      m_nDirectionState = m_options.m_bDirectionLocked ? 0 : 2;
    else
      m_nDirectionState = m_options.m_bStoredForwards ? 0 : 1;
    m_nLowAccuracyIndex = m_options.m_nStoredLowAccuracyIndex;
  } else {
    m_nDirectionState = m_options.m_bDirectionLocked ? 0 : 2;
  }
  m_options.m_storedBuffer.clear();
  UpdateHeading();
  // The index counts from 1 at the oldest point, so it can be at most the buffer size: 3 points
  // with an index of 5 drop both.
  if (m_options.m_bEnabled && static_cast<long>(m_buffer.size()) < m_nLowAccuracyIndex) {
    // The stored index points past the stored buffer: neither can be trusted.
    WriteTraceIfEnabled(TraceHandle{GetDefaultTraceCategory(), eTraceWarning},
                        "OrientationEstimator: Failed to restore from registry due conflicting entries");
    ClearBufferAndSlopes();
    m_nLowAccuracyIndex = 0;
    m_nDirectionState = 2;
    UpdateHeading();
  }
  // Without a 3D sensor the restored track is dropped, but the direction state chosen above
  // remains.
  if (m_options.m_bEnabled && !m_options.m_bHas3DSensor) Reset();
  m_bSingleSensor = m_options.m_bOneReceiverOrTotalStation && !m_bGearKnown;
  if (m_options.m_publish) m_options.m_publish(m_bSingleSensor ? 21 : 20);
  // An unknown direction is announced at start only with a 3D sensor and outside demonstration
  // mode.
  if (m_nDirectionState != 2 || (m_options.m_bHas3DSensor && !m_options.m_bDemonstrationMode)) PublishState();
}

COrientationEstimator::~COrientationEstimator() {
  if (m_options.m_bEnabled) Save();
}

void COrientationEstimator::Save() const {
  if (m_options.m_save) m_options.m_save(*this);
}

void COrientationEstimator::ReloadLock() {
  if (m_options.m_readLock) m_options.m_bDirectionLocked = m_options.m_readLock();
}

// The direction state and the gear are kept, so a new track starts with the direction known so
// far.
void COrientationEstimator::Reset() {
  if (!m_options.m_bEnabled) return;
  ClearBufferAndSlopes();
  m_nLowAccuracyIndex = 0;
  m_dHeading = 0;
}

// Unlike the pitch estimator, this one does not restart on a jump: only steps that are too close
// or too steep are refused.
void COrientationEstimator::AddPosition(const C3DCoord& position, double crossSlope, double secondSlope,
                                        double rotation, bool accurate) {
  if (!m_options.m_bEnabled || IsCoordInvalid(position)) return;
  if (m_buffer.empty()) {
    Push(position, crossSlope, secondSlope, rotation);
    if (!accurate) m_nLowAccuracyIndex = static_cast<int>(m_buffer.size());
    return;
  }
  const ECheck check = CheckPosition(position, crossSlope, secondSlope, rotation, accurate);
  if (check == eTooClose || check == eTooSteep) return;
  // A turn of 90 degrees or more is read as a change between forwards and reverse. Mirroring lines
  // the old points up with the new travel: a track driven north, followed by a step south, then
  // reads as southbound and state 0 becomes 1.
  if (TurnAngle(position) >= std::numbers::pi / 2 && !m_options.m_bDirectionLocked) {
    ReflectBuffer();
    if (m_nDirectionState != 2) ToggleDirection();
  }
  Push(position, crossSlope, secondSlope, rotation);
  if (!accurate) m_nLowAccuracyIndex = static_cast<int>(m_buffer.size());
  if (m_bGearKnown && m_nGearDirection != 2 && m_nGearDirection != m_nDirectionState) {
    // A gear that contradicts the track wins after more conflicts than allowed, or at once on
    // the second position of a new track.
    ++m_nConflicts;
    // With 2 conflicts allowed, the third in a row switches the state to the gear's.
    if (m_nConflicts > m_options.m_nAllowedConflicts || m_buffer.size() == 2) SetState(m_nGearDirection);
  } else {
    m_nConflicts = 0;
  }
  // The spare slot in the buffer lets the size reach the maximum plus one, which is what triggers
  // this. The index moves with the points: with a maximum of 10, an inaccurate eleventh point has
  // index 11, then 10, and reaches 0 once it has dropped out.
  if (m_buffer.size() > static_cast<size_t>(m_nMaximumCount)) {
    m_buffer.pop_front();
    if (m_nLowAccuracyIndex > 0) --m_nLowAccuracyIndex;
  }
  // Toggling from unknown gives forwards, so a demonstration gets a direction from its second
  // position.
  if (m_options.m_bDemonstrationMode && m_nDirectionState == 2 && m_buffer.size() > 1) ToggleDirection();
  UpdateHeading();
}

bool COrientationEstimator::IsValid() const {
  if (!m_options.m_bEnabled || m_buffer.size() < 3) return false;
  const C3DCoord& newest = m_buffer.back();
  const C3DCoord& oldest = m_buffer.front();
  // Height is ignored, because a purely vertical movement has no heading.
  return std::fabs(newest.x - oldest.x) > 1e-9 || std::fabs(newest.y - oldest.y) > 1e-9;
}

void COrientationEstimator::UpdateHeading() {
  if (!IsValid()) {
    m_dHeading = 0;
    m_travelVector = GetInvalidCoord();
    return;
  }
  TrackHeading(m_buffer.front(), m_buffer.back(), &m_travelVector, &m_dHeading);
}

void COrientationEstimator::SetGearDirection(int direction) {
  if (m_bGearKnown && m_nGearDirection == direction) return;
  m_bGearKnown = true;
  m_nGearDirection = direction;
  UpdateSingleSensorFlag();
  // The gear sets the direction at once only while it is unknown; otherwise AddPosition settles a
  // contradiction by counting conflicts.
  if (m_nDirectionState == 2 && direction != 2) SetState(direction);
}

// The old gear value stays but is ignored while m_bGearKnown is false, and the same gear reported
// again is then taken as new.
void COrientationEstimator::SetGearUnknown() {
  m_bGearKnown = false;
  UpdateSingleSensorFlag();
}

void COrientationEstimator::OnDirectionEvent(int uiEvent) {
  if (uiEvent == 22) SetState(0);
  if (uiEvent == 23) SetState(1);
}

void COrientationEstimator::ToggleDirection() { SetState(m_nDirectionState == 0 ? 1 : 0); }

void COrientationEstimator::SetState(int state) {
  m_nDirectionState = state;
  PublishState();
}

void COrientationEstimator::PublishState() {
  // Gives 17 for forwards, 18 for reverse and 19 for unknown.
  if (m_options.m_publish) m_options.m_publish(17 + static_cast<unsigned int>(m_nDirectionState));
}

void COrientationEstimator::UpdateSingleSensorFlag() {
  const bool single = m_options.m_bOneReceiverOrTotalStation && !m_bGearKnown;
  // Announces changes only; the constructor has already published the initial value.
  if (single == m_bSingleSensor) return;
  m_bSingleSensor = single;
  if (m_options.m_publish) m_options.m_publish(single ? 21 : 20);
}
