/*
 * Stateless rules for a track of positions that the caller holds. The required spacing is worked
 * out first and handed to ClassifyTrackStep as a plain length, while the other two limits arrive
 * already squared, so no square root is needed.
 */
#include "SharedLib/numeric/PositionTrack.h"

#include <algorithm>
#include <cmath>

namespace {

bool Has(double v) { return v != kNoValue; }
// A reference missing from either sample counts as no change.
double Change(double now, double last) { return Has(now) && Has(last) ? std::fabs(now - last) : 0.0; }

}  // namespace

double TrackRequiredSpacing(double interval, const CTrackReferences& last, const CTrackReferences& now) {
  // With an interval of 1, a second slope going from 0.1 to 0.2 and a third value changing by
  // 0.05, the result is 1 + 4 * 0.15 = 1.6.
  const double slope = Has(now.m_dSecond) && Has(last.m_dSecond) ? std::fabs(now.m_dSecond - last.m_dSecond)
                                                                 : Change(now.m_dFirst, last.m_dFirst);
  return interval + 4 * (slope + Change(now.m_dThird, last.m_dThird));
}

ETrackStep ClassifyTrackStep(const C3DCoord& newest, const C3DCoord& position, double spacing, bool accurate,
                             double lowAccuracyInterval2, double maximumStep2) {
  const double dx = position.x - newest.x, dy = position.y - newest.y, dz = position.z - newest.z;
  const double d2 = dx * dx + dy * dy;
  double required = spacing * spacing;
  if (!accurate) required = std::max(required, lowAccuracyInterval2);
  // A step of no horizontal length is never a step, even with a spacing of 0.
  if (required > d2 || d2 == 0) return ETrackStep::eTooClose;
  if (d2 > maximumStep2) return ETrackStep::eLongStep;
  // The division is defined because a d2 of 0 has already returned.
  if (dz * dz / d2 >= 1) return ETrackStep::eTooSteep;  // 45 degrees or steeper
  return ETrackStep::eAccept;
}

double TrackTurnAngle(const C3DCoord& older, const C3DCoord& newest, const C3DCoord& position) {
  const double track = std::atan2(newest.x - older.x, newest.y - older.y);
  const double step = std::atan2(position.x - newest.x, position.y - newest.y);
  // Azimuths of 3.0 and -3.0 differ by 6.0, which wraps to about -0.28, a small turn across the
  // seam.
  return std::fabs(WrapAngle(track - step, -kPi));
}

void TrackHeading(const C3DCoord& oldest, const C3DCoord& newest, C3DCoord* direction, double* azimuth) {
  C3DCoord v{newest.x - oldest.x, newest.y - oldest.y, 0.0};
  v.Normalise();
  *direction = v;
  *azimuth = NormaliseAngle(kHalfPi - std::atan2(v.y, v.x));
}
