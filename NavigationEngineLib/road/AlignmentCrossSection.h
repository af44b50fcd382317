#pragma once
// Cross-sections of a road: the templates applied on each side at a station, rotated by the
// superelevation and widened, with the side slopes beyond the edges. Elevations are relative to
// the design elevation of the centre line.

#include <cstdint>
#include <string>
#include <vector>

#include "NavigationEngineLib/road/Alignment.h"

struct CROSS_SECTION_VERTEX {
  int32_t number = 0;  // right 1, 2, ...; left -1, -2, ... outwards
  double offset = 0;   // negative on the left
  double elevation = 0;
  std::string name;
  int32_t code = 0;
};

struct CROSS_SECTION_SIDE {
  std::vector<CROSS_SECTION_VERTEX> vertices;  // innermost first
  double outerOffset = 0;
  bool sideSlopePresent = false;
  bool sideSlopeDefined = false;
  double cutSlope = 0;
  double fillSlope = 0;
  double ditchWidth = 0;
};

// The superelevation values bracketing a station on one side.
struct CROSS_SECTION_SUPER_BRACKET {
  double slopeBefore = 0, slopeBeforeStation = 0, slopeAfter = 0, slopeAfterStation = 0;
  double wideningBefore = 0, wideningBeforeStation = 0, wideningAfter = 0, wideningAfterStation = 0;
  int32_t pivot = 1;
  int32_t pivotIndex = -1;  // the application the pivot came from
  bool valid = false;
  double from = 0, to = 0;  // the bracket is kept while from <= station < to
  // The template bracket the hold at a template change was decided on; the superelevation bracket
  // is kept only while the side's templates are the same, so that its answer at a station does not
  // depend on the station asked before.
  bool templatePresent = false;
  double templateStationA = 0, templateStationB = 0;
};

// Sides 0 left, 1 right.
struct ALIGNMENT_CROSS_SECTION {
  CROSS_SECTION_SIDE sides[2];
  double station = 0;
  double centreAdjustment = 0;
  bool templatePresent[2] = {};
  TEMPLATE_DEFINITION templateA[2], templateB[2];
  double stationA[2] = {}, stationB[2] = {};
  bool superPresent[2] = {};
  CROSS_SECTION_SUPER_BRACKET bracket[2];
  double superSlope[2] = {};
  double superWidening[2] = {};
};

struct CROSS_SECTION_ELEVATION {
  bool beyondEdge = false;
  double elevation = 0;
  double cutElevation = 0;
  double fillElevation = 0;
  double pastDitch = 0;
  double pastEdge = 0;
};

// A place in the iteration order: left outermost ... left innermost, centre, right innermost ...
// right outermost. Side 0 left, 1 right.
struct CROSS_SECTION_POSITION {
  int32_t side = 0;
  int32_t index = 0;
  bool atCentre = true;
};

int alignment_CreateCrossSection(ALIGNMENT_CROSS_SECTION** section);
void alignment_FreeCrossSection(ALIGNMENT_CROSS_SECTION* section);
int alignment_ComputeCrossSection(const ALIGNMENT_ROAD* road, ALIGNMENT_CURSOR* cursor,
                                  ALIGNMENT_CROSS_SECTION* section, double station);
int alignment_ElevationAtOffset(const ALIGNMENT_CROSS_SECTION* section, double offset, CROSS_SECTION_ELEVATION* result);
const CROSS_SECTION_VERTEX* alignment_FindVertexByCode(const ALIGNMENT_CROSS_SECTION* section, int32_t code);
// move: 0 left outermost (the centre when the left is empty), 1 one step left, 2 one step right,
// 3 right outermost. A move past an end fails and leaves the position.
int alignment_MoveVertex(const ALIGNMENT_CROSS_SECTION* section, CROSS_SECTION_POSITION* position, int move);
// Replaces the section by the layer a vertical distance `offset` from it (negative below), by the
// road's code-naming mode; the layer ends take the codes leftCode and rightCode. side 0 ends a
// mode-0 layer on the cut slope and ditch, any other value on the fill slope. Returns a side
// mask (1 left, 2 right; 3 in modes 1 and 2), 0 with the centre adjustment "no value" when no
// layer could be formed.
int alignment_ApplyLayerOffset(const ALIGNMENT_ROAD* road, ALIGNMENT_CROSS_SECTION* section, double offset, int side,
                               int32_t leftCode, int32_t rightCode, double widthLimit);
// Intersects the ray from rayStart through rayThrough with the line from segmentStart to
// segmentEnd (bounded to the segment when bounded); points are (offset, elevation).
int alignment_IntersectLines(const double* rayStart, const double* rayThrough, const double* segmentStart,
                             const double* segmentEnd, bool bounded, double* intersection);
