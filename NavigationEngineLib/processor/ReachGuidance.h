#pragma once
// Reach guidance of an excavator: how far the bucket's focus point must reach, horizontally, to
// meet the design slope through the 2D bench (vertical methods 13 and 14) or the 2D profile
// (methods 0 to 6 and 15). Runs on the navigation processor's thread for positions usable for
// guidance; metres, 1e308 when there is no reach.

#include <memory>

#include "NavigationEngineLib/processor/NavigationProcessorServices.h"
#include "SharedLib/numeric/Coord.h"

class CMachinePosition;
class CNavigationEngine;
class CReachGuidanceParameters;

struct CReachGuidanceInputs {
  CNavigationEngine* m_pEngine = nullptr;  // a loaded engine, or null
  const CVerticalGuidanceValues* m_pValues = nullptr;
  bool m_bFullRotationGuidance = false;
};

// The record of the position, or null when the method publishes none for it.
std::shared_ptr<CReachGuidanceParameters> ComputeReachGuidance(const CReachGuidanceInputs& inputs,
                                                               const CMachinePosition& position);

// The horizontal reach of a bucket point offset by q from a point of the slope plane with the
// unit normal n, turned by the angle s (the machine's orientation): the cut (height of the point
// above the plane) over the gradient towards the point. 1e308 when the gradient is 0 or unknown.
// Logs the cut and the reach at the information level.
double ComputeReachToSlope(const C3DCoord& normal, const C3DCoord& q, double s);
