#pragma once
// How points are placed on a cross-section or profile: section coordinates are (distance along
// the section from its centre, elevation) in metres; the section runs along an azimuth
// (radians, clockwise from +y).

#include <optional>
#include <utility>

#include "SharedLib/numeric/Coord.h"

// Half a degree short of nothing: a blade turned further than this (5 degrees) from the section
// direction is sectioned along the blade itself and turned back.
constexpr double kSectionAlongBladeLimit = 0.087266462599715;

// The direction a cross section is built along: the tip-to-tip azimuth of the blade when it
// differs from `direction` by more than 5 degrees, else nothing (keep `direction`).
std::optional<double> GetBladeSectionDirection(double direction, const C3DCoord& leftTip, const C3DCoord& rightTip);

// The sign rule of the projection: distances grow towards the section direction, except on a
// design that faces the machine (`facingDesign`) when the heading is reversed against the
// design azimuth. Unknown (1e308) azimuth or heading keep the rule's default.
bool IsSectionTowards(bool facingDesign, double designAzimuth, double heading);

// The point in section coordinates against the centre, with the lateral slope `slope` (the
// tangent of the machine pitch; 1e308 leaves elevations as they are). A point on the centre
// maps to (0, its own elevation).
std::pair<double, double> ProjectToSection(const C3DCoord& point, const C3DCoord& centre, double direction,
                                           bool towards, double slope);
