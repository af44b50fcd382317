/*
 * Derives a machine's heading from the line between the oldest and the newest position of a short
 * track. Update filters a position, compares its step with the newest one, mirrors the track on a
 * reversal and passes the position to Append, which also weighs the reported gear against the
 * travel direction. The track, the direction state and the low-accuracy index describe one
 * another, so they change together, and UpdateHeading has to follow each change of the track.
 * Construction restores the three from the settings and destruction writes them back.
 */
#include "gnc/OrientationEstimator.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "SharedLib/text/StringFormat.h"
#include "gnc/Engine.h"
#include "settings/AppSettings.h"
#include "settings/KeyID.h"
#include "settings/PositionBuffer.h"

namespace GNC {

namespace {

// Logged for a refused track and for a refused index alike. The tests search the log for this
// exact text, so change both together.
constexpr const char* kRestoreFailed = "OrientationEstimator: Failed to restore from registry due conflicting entries";

// The invalid coordinate needs its own test, since a marker value can be a finite number.
bool IsPosition(const C3DCoord& p) {
  return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z) && !IsCoordInvalid(p);
}

// A reference that is not a finite number counts as absent.
double Reference(double value, int* dropped) {
  // An absent reference is ordinary input and is not counted; only a value that is not finite
  // raises the counter.
  if (value == kNoValue) return kNoValue;
  if (std::isfinite(value)) return value;
  ++*dropped;
  return kNoValue;
}

// Left squared so that it compares directly with the squared limits, without a square root. Height
// plays no part.
double HorizontalDistance2(const C3DCoord& a, const C3DCoord& b) {
  return (a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y);
}

}  // namespace

// Members are initialised in the order the class declares them, and the squared interval and the
// track's capacity are computed from members set before them. The interval count is a number in
// spite of its prefix and becomes the maximum track length.
CMachineAttitudeEstimator::CMachineAttitudeEstimator(CEngine* engine)
    : m_pEngine(engine),
      m_nMaximumTrackLength(engine->GetApplicationParameters().m_bOrientationIntervalCount),
      m_dIntervalLength(engine->GetApplicationParameters().m_dOrientationIntervalLength),
      m_dIntervalLength2(m_dIntervalLength * m_dIntervalLength),
      m_dLowAccuracyInterval2(engine->GetApplicationParameters().m_dLowAccuracyOrientationIntervalLength *
                              engine->GetApplicationParameters().m_dLowAccuracyOrientationIntervalLength),
      m_dMaximumStep2(engine->GetApplicationParameters().m_dMaxOrientationIntervalLength *
                      engine->GetApplicationParameters().m_dMaxOrientationIntervalLength),
      // One more than the length: a position is appended before the oldest is dropped.
      m_track(static_cast<size_t>(m_nMaximumTrackLength) + 1) {}

CMachineAttitudeEstimator::~CMachineAttitudeEstimator() = default;

COrientationEstimator::COrientationEstimator(CEngine* engine, bool gearDirectionKnown)
    : COrientationEstimator(engine, gearDirectionKnown, store::GetAppSettings()) {}

// The store is kept by reference and written by the destructor, so it must outlive the estimator.
COrientationEstimator::COrientationEstimator(CEngine* engine, bool gearDirectionKnown, store::CAppSettings& store)
    : CMachineAttitudeEstimator(engine), m_store(store), m_bGearDirectionKnown(gearDirectionKnown) {
  const CApplicationParameters& parameters = engine->GetApplicationParameters();
  // Set before Restore, which reads it to choose the direction of a track with fewer than two
  // positions.
  m_bDirectionLocked = !gearDirectionKnown && parameters.m_bDirectionLocked != 0;
  m_nConflictsAllowed = parameters.m_nGearDirConflictsAllowed;
  Restore();
}

COrientationEstimator::~COrientationEstimator() {
  if (!m_bEnabled) return;
  // All three entries must be found before any is written, so that a new track is never saved
  // beside an old direction or index.
  store::CKeyID<std::string> track;
  store::CKeyID<int> forwards, index;
  if (!track.Find(m_store, kTrackKey) || !forwards.Find(m_store, kForwardsKey) ||
      !index.Find(m_store, kLowAccuracyIndexKey)) {
    m_pEngine->Log(CEngine::eLogWarning, "OrientationEstimator: the track is not saved, its settings are not declared");
    return;
  }
  store::CChangeSet changes;
  track.SetValue(EncodePositionBuffer(m_track), &changes);
  // An unknown direction is stored as 1 too. For a track of fewer than two positions Restore does
  // not look at this entry.
  forwards.SetValue(m_nDirectionState == eReverse ? 0 : 1, &changes);
  index.SetValue(m_nLowAccuracyIndex, &changes);
  changes.Commit();
}

// An entry that is not found is no conflict: without a track the estimator starts empty, and
// without an index it starts at 0. RefuseRestore is for contents that break the rules.
void COrientationEstimator::Restore() {
  store::CKeyID<std::string> trackKey;
  store::CKeyID<int> forwardsKey, indexKey;
  std::vector<C3DCoord> points;
  std::string reason;
  bool whole = true;
  if (trackKey.Find(m_store, kTrackKey))
    whole = DecodePositionBuffer(trackKey.GetValue(), static_cast<size_t>(m_nMaximumTrackLength), &points, &reason);
  // A stored track with a step beyond the maximum was not made by this estimator's rules.
  for (size_t i = 1; whole && i < points.size(); ++i)
    if (HorizontalDistance2(points[i - 1], points[i]) > m_dMaximumStep2) whole = false;
  if (!whole) {
    RefuseRestore();
    return;
  }
  // Pushed directly rather than through Append, so restoring counts no gear conflicts. The
  // references are not stored; m_lastReferences keeps its initial values until the next accepted
  // position.
  for (const C3DCoord& p : points) m_track.push_back(p);
  if (m_track.size() < 2)
    m_nDirectionState = m_bDirectionLocked ? eForwards : eUnknown;
  else
    m_nDirectionState = forwardsKey.Find(m_store, kForwardsKey) && forwardsKey.GetValue() == 0 ? eReverse : eForwards;
  m_nLowAccuracyIndex = indexKey.Find(m_store, kLowAccuracyIndexKey) ? indexKey.GetValue() : 0;
  // The index counts from 1, with 0 for none, so the track's size is still valid: three positions
  // allow 0 to 3, and 4 is refused.
  if (m_nLowAccuracyIndex < 0 || m_nLowAccuracyIndex > static_cast<int>(m_track.size())) {
    RefuseRestore();
    return;
  }
  UpdateHeading();
}

void COrientationEstimator::RefuseRestore() {
  m_pEngine->Log(CEngine::eLogWarning, kRestoreFailed);
  // The positions may already be in the track when the index turns out to be wrong, hence the
  // clearing here.
  m_track.clear();
  m_nLowAccuracyIndex = 0;
  m_nDirectionState = eUnknown;
  UpdateHeading();
}

int COrientationEstimator::Update(const C3DCoord& position, const CTrackReferences& references, bool accurate) {
  if (!m_bEnabled) return eUpdateIgnored;
  if (!IsPosition(position)) {
    ++m_nDroppedInputs;
    return eUpdateDropped;
  }
  const CTrackReferences now{Reference(references.m_dFirst, &m_nDroppedInputs),
                             Reference(references.m_dSecond, &m_nDroppedInputs),
                             Reference(references.m_dThird, &m_nDroppedInputs)};
  // There is no earlier position to measure a step from, so the first one is taken without a
  // spacing check.
  if (m_track.empty()) {
    Append(position, now, accurate);
    UpdateHeading();
    return eUpdateAccepted;
  }
  const C3DCoord& newest = m_track.back();
  // References that changed since the last accepted position widen the spacing. With an interval
  // of 1 m, a slope change of 0.05 rad asks for 1.2 m.
  const double spacing = TrackRequiredSpacing(m_dIntervalLength, m_lastReferences, now);
  switch (ClassifyTrackStep(newest, position, spacing, accurate, m_dLowAccuracyInterval2, m_dMaximumStep2)) {
    case ETrackStep::eTooClose:
    case ETrackStep::eTooSteep: return eUpdateIgnored;
    case ETrackStep::eLongStep: {
      // The old track and the new position do not belong to one drive.
      std::string text;
      // Built before the track is cleared, because newest refers to an element inside it.
      AssignFormattedString(&text, "OrientationEstimator: track restarted after a step of %.2f m",
                            std::sqrt(HorizontalDistance2(newest, position)));
      m_pEngine->Log(CEngine::eLogWarning, text);
      ++m_nRestarts;
      // The direction state is left as it was; only the positions and their index start again.
      m_track.clear();
      m_nLowAccuracyIndex = 0;
      Append(position, now, accurate);
      UpdateHeading();
      return eUpdateRestarted;
    }
    case ETrackStep::eAccept: break;
  }
  // A turn needs a previous step, hence two positions. The angle is taken at the newest position,
  // between the step that led to it and the step that leaves it.
  if (m_track.size() >= 2 && TrackTurnAngle(m_track[m_track.size() - 2], newest, position) >= kHalfPi &&
      !m_bDirectionLocked) {
    // Reflects the older positions through the newest, so the line from oldest to newest follows
    // the new travel direction at once: 0, 1, 2 along y becomes 4, 3, 2.
    MirrorTrack(m_track);
    if (m_nDirectionState != eUnknown) m_nDirectionState = m_nDirectionState == eForwards ? eReverse : eForwards;
  }
  // Comes after the reversal, so that the gear is compared with the direction this step has just
  // given.
  Append(position, now, accurate);
  // The spare place in the buffer matters here: without it push_back would overwrite the oldest
  // position unseen, and the index would not move along.
  if (m_track.size() > static_cast<size_t>(m_nMaximumTrackLength)) {
    m_track.pop_front();
    // Follows its position one place towards the front, and ends at 0 once that position has
    // dropped out.
    m_nLowAccuracyIndex = std::max(m_nLowAccuracyIndex - 1, 0);
  }
  // After Append, so that a gear direction adopted on the second position is not replaced by
  // forwards.
  if (m_nDirectionState == eUnknown && m_track.size() > 1) m_nDirectionState = eForwards;
  UpdateHeading();
  return eUpdateAccepted;
}

void COrientationEstimator::Append(const C3DCoord& position, const CTrackReferences& references, bool accurate) {
  m_track.push_back(position);
  m_lastReferences = references;
  // The number, counted from 1, of the latest low-accuracy position.
  if (!accurate) m_nLowAccuracyIndex = static_cast<int>(m_track.size());
  const bool gearKnown = m_bGearDirectionKnown && (m_nGearDirection == eForwards || m_nGearDirection == eReverse);
  if (!gearKnown) return;
  if (m_nGearDirection == m_nDirectionState) {
    m_nGearConflicts = 0;
    return;
  }
  // A gear that contradicts the track wins after more conflicts than allowed, or at once on the
  // second position of a track.
  ++m_nGearConflicts;
  // With 2 conflicts allowed, the third in a row changes the direction; one agreeing position in
  // between sets the count back to 0.
  if (m_nGearConflicts > m_nConflictsAllowed || m_track.size() == 2) {
    m_nDirectionState = m_nGearDirection;
    m_nGearConflicts = 0;
  }
}

// A track that returns to its starting point has positions but no direction, which the comparison
// of both ends catches.
bool COrientationEstimator::IsValid() const {
  if (!m_bEnabled || m_track.size() < 3) return false;
  const C3DCoord& newest = m_track.back();
  const C3DCoord& oldest = m_track.front();
  return std::fabs(newest.x - oldest.x) > 1e-9 || std::fabs(newest.y - oldest.y) > 1e-9;
}

void COrientationEstimator::SetGearDirection(int direction) {
  // The known flag is tested too, so that after ClearGearDirection the same direction can be set
  // again. A new direction acts at the next accepted position, in Append.
  if (m_bGearDirectionKnown && direction == m_nGearDirection) return;
  m_bGearDirectionKnown = true;
  m_nGearDirection = direction;
}

void COrientationEstimator::UpdateHeading() {
  if (!IsValid()) {
    m_dHeadingAzimuth = 0.0;
    m_headingVector = GetInvalidCoord();
    return;
  }
  TrackHeading(m_track.front(), m_track.back(), &m_headingVector, &m_dHeadingAzimuth);
}

}  // namespace GNC
