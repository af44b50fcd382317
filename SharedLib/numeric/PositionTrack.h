#pragma once
// The rules of a heading track: a short list of past positions spaced at least an interval
// apart, whose oldest-to-newest direction gives the travel direction. The heading estimators of
// the position calculators and of the blade control engine keep their own tracks and decide
// themselves what a long step does; these are the rules they share. Lengths in metres, angles in
// radians; a reference value of 1e308 is absent.

#include <cstddef>

#include "SharedLib/numeric/Coord.h"

// The angle-like values that the spacing grows with: a turn of the blade or the machine between
// two positions makes the antenna move without the machine travelling.
struct CTrackReferences {
  double m_dFirst = kNoValue;   // the blade cross slope
  double m_dSecond = kNoValue;  // a second slope; when both samples have it, the first is ignored
  double m_dThird = kNoValue;   // the blade rotation, added to either
};

enum class ETrackStep { eAccept, eTooClose, eLongStep, eTooSteep };

// The interval the new position needs from the newest one: 4 m more per radian of reference
// change since the last accepted position.
double TrackRequiredSpacing(double interval, const CTrackReferences& last, const CTrackReferences& now);
// What a step from newest to position is, tested in this order: shorter than the spacing (or,
// for an inaccurate position, than the low-accuracy interval), longer than the maximum step,
// rising at least as much as it runs, else acceptable. Squared lengths.
ETrackStep ClassifyTrackStep(const C3DCoord& newest, const C3DCoord& position, double spacing, bool accurate,
                             double lowAccuracyInterval2, double maximumStep2);
// The turn from the track's last step (older to newest) to the new step, in [0, pi].
double TrackTurnAngle(const C3DCoord& older, const C3DCoord& newest, const C3DCoord& position);

// Mirrors every position but the newest through the newest one: after a reversal the track
// points the way the machine now travels.
template <class Track>
void MirrorTrack(Track& track) {
  if (track.empty()) return;
  const C3DCoord newest = track.back();
  for (size_t i = 0; i + 1 < track.size(); ++i) track[i] = newest * 2 - track[i];
}

// The horizontal unit vector from the oldest to the newest position and its azimuth (clockwise
// from +y, in [0, 2 pi)); the positions must be apart in x or y.
void TrackHeading(const C3DCoord& oldest, const C3DCoord& newest, C3DCoord* direction, double* azimuth);
