#pragma once
// How the engines add their design lines to a section polyline: points of no element, in the
// colour of design points, and rays from them.

#include <string>
#include <utility>

#include "NavigationEngineLib/guidance/SectionDesignEntities.h"

inline void AddDesignPoint(CSectionPolyline& polyline, double along, double height, std::string label = {}) {
  polyline.m_vecPoints.push_back(
      {along, height, CSectionPoint::kNoElement, std::move(label), 0, CSectionPoint::kProcessorPoint});
}

// A ray of side-slope mode 0 (the plane designs'); 1e308 long is unbounded.
inline void AddRay(CSectionPolyline& polyline, double along, double height, double angle, double length = kNoValue) {
  polyline.m_vecRays.push_back({along, height, angle, 0, length});
}
