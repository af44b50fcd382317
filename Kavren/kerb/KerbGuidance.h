#pragma once
// Small guidance helpers of the kerb-and-gutter machine: the cross-slope pair of a guidance
// result's element at its station, and the reversed-heading test. Cross-slope values are the
// design's angles in radians, as every guidable element holds them; 1e38 (single precision) is
// absent.

#include <utility>

#include "NavigationEngineLib/guidance/lines/GuidableLine.h"

namespace kavren {

// The element's (left, right) cross slopes at the result's place: interpolated between the
// element's start and end values where both are present, otherwise the end value. Both 1e38
// without an element.
std::pair<float, float> CrossSlopesAt(const CGuidableElementLocation& result);
// The tangent of a cross slope in radians (rise over run); 1e308 for an absent value.
double CrossSlopeTangent(float radians);
// True when both are present and (heading - direction) in [0, 2 pi) lies strictly between
// pi/2 and 3 pi/2.
bool IsHeadingReversed(double heading, double direction);

}  // namespace kavren
