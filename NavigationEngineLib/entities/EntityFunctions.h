#pragma once
// Small functions over entities and profiles that the run screen and the views call: points of
// arc and line entities, a sideways copy of a guidable entity list and the 2D profile's active
// segment. None keeps state.

#include <cstdint>
#include <deque>
#include <memory>

#include "NavigationEngineLib/entities/GuidableGraphicalEntityList.h"
#include "NavigationEngineLib/guidance/2DHexProfile.h"
#include "SharedLib/numeric/IntegerPoint.h"

class CArcEntity;
class CLineEntity;

// The i-th point of an arc entity's point array (start, end, centre); the no-value point for an
// index outside it.
CIntegerPoint GetArcPoint(const CArcEntity& arc, int i);
// The first or last point of a line entity in travel order: exchanged when it is reversed.
CIntegerPoint GetLineStart(const CLineEntity& line);
CIntegerPoint GetLineEnd(const CLineEntity& line);
// A copy of a guidable entity list moved sideways by `distance` integer units (to the right of
// travel for a positive distance); the copy owns its entities.
std::unique_ptr<CGuidableGraphicalEntityList> OffsetCopy(const CGuidableGraphicalEntityList& list, int32_t distance);

// The 2D profile's active segment: for an active index (its cursor) k of 1 or more, segment k
// (from vertex k - 1 to vertex k, counting from 1); the end (no segment) for 0 or less, and for
// an index past the last segment. The at-start flag is not consulted.
std::deque<CProfileVector>::const_iterator GetActiveSegment(const C2DHexProfile& profile);
