#pragma once
// The cross-section of a triangulated surface: the surface points along the section line (the
// section's direction, halfWidth to either side of the centre), walked out from the triangle
// under the centre to each end: every edge crossing, then the end point where the surface
// reaches it. They become one section polyline from the left end to the right, at signed
// offsets (left negative) from the centre; points without an elevation are left out. The walk
// stops where the surface does.

#include <cstdint>

#include "SharedLib/numeric/Coord.h"

class CSectionDesignEntities;
class CTINModel;

class CTINTriangle;

// `start` a triangle number of a whole model.
void AddTINSectionPolyline(const CTINModel& model, uint32_t start, CSectionDesignEntities& section,
                           const C3DCoord& centre, double halfWidth);
// `start` a triangle object of a paged tile; the walk crosses into linked tiles.
void AddTINSectionPolyline(const CTINModel& model, const CTINTriangle* start, CSectionDesignEntities& section,
                           const C3DCoord& centre, double halfWidth);
