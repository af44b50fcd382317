/*
 * Computes the cross section of a road at one station and answers elevation and vertex queries on
 * it. alignment_ComputeCrossSection must run first: for both sides it finds the templates before
 * and after the station, then the superelevation slope and widening, then the shared centre
 * adjustment, and only then the vertices, because each stage reads what the previous ones left in
 * the section. The query functions only read the finished section. The superelevation brackets
 * kept in the section persist between calls, so successive stations in one interval skip the list
 * search.
 */
#include "NavigationEngineLib/road/AlignmentCrossSection.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "SharedLib/numeric/Numeric.h"

namespace {

// Reports a failure code to the road's callback, and does nothing when the road or its callback is
// absent. Callers still have to return 0 themselves.
void Raise(const ALIGNMENT_ROAD* road, uint16_t code) {
  if (road != nullptr && road->callback != nullptr) road->callback(code);
}

// Linear interpolation by station; equal stations give the first value.
double Lerp(double x1, double y1, double x2, double y2, double x) {
  // Callers rely on this exact test: a bracket with no later value repeats the earlier one at the
  // same station, which gives a constant here instead of a division by zero.
  if (x1 == x2) return y1;
  return y1 + (y2 - y1) / (x2 - x1) * (x - x1);
}

// The last application of a list at or before the station, or -1.
int32_t Governing(const ALIGNMENT_ROAD* road, ALIGNMENT_CURSOR* cursor, int list, double station) {
  const std::vector<ALIGNMENT_NODE>& nodes = road->lists[list];
  // The binary search needs the list in ascending order of station, slot 0. With applications at
  // 0, 100 and 200, station 100 gives index 1 and station -5 gives -1; of several at one station
  // the last governs.
  const auto after = std::upper_bound(nodes.begin(), nodes.end(), station,
                                      [](double s, const ALIGNMENT_NODE& node) { return s < node.record.r[0]; });
  const int32_t index = static_cast<int32_t>(after - nodes.begin()) - 1;
  if (index >= 0 && cursor->position[list] != index) {
    cursor->position[list] = index;
    // The cached geometry belongs to the previous cursor position, so any move has to drop it.
    cursor->valid = false;
  }
  return index;
}

bool HasTemplate(const ALIGNMENT_NODE& node) { return alignment_SlotInt(node.record, 1) == 0; }

// Resolves the template index in slot 2. An index outside the road's template list gives null,
// which callers treat the same as an application without a template.
const TEMPLATE_DEFINITION* Bound(const ALIGNMENT_ROAD* road, const ALIGNMENT_NODE& node) {
  const int32_t index = alignment_SlotInt(node.record, 2);
  if (index < 0 || static_cast<size_t>(index) >= road->templates.size()) return nullptr;
  return &road->templates[static_cast<size_t>(index)];
}

// Fills templates A and B of one side; false leaves the side without a template.
bool BracketTemplates(const ALIGNMENT_ROAD* road, ALIGNMENT_CURSOR* cursor, ALIGNMENT_CROSS_SECTION* section, int side,
                      double s) {
  const int list = 2 + side;
  const int32_t a = Governing(road, cursor, list, s);
  if (a < 0) return false;
  const std::vector<ALIGNMENT_NODE>& nodes = road->lists[list];
  const ALIGNMENT_NODE& nodeA = nodes[static_cast<size_t>(a)];
  const TEMPLATE_DEFINITION* definitionA = HasTemplate(nodeA) ? Bound(road, nodeA) : nullptr;
  if (definitionA == nullptr) return false;
  section->templateA[side] = *definitionA;
  section->stationA[side] = nodeA.record.r[0];
  // B starts as a copy of A at the same station, so past the last application every interpolation
  // returns A's values unchanged.
  section->templateB[side] = *definitionA;
  section->stationB[side] = nodeA.record.r[0];
  if (static_cast<size_t>(a) + 1 < nodes.size()) {
    const ALIGNMENT_NODE& nodeB = nodes[static_cast<size_t>(a) + 1];
    const TEMPLATE_DEFINITION* definitionB = HasTemplate(nodeB) ? Bound(road, nodeB) : nullptr;
    if (definitionB != nullptr) section->templateB[side] = *definitionB;
    // The station is taken even when the next application has no template. The shape then stays
    // that of A up to there, while the station still marks the template change that BracketSuper
    // looks for.
    section->stationB[side] = nodeB.record.r[0];
  }
  return true;
}

// Brackets one side's slope and widening; 0 fails, 1 fills the bracket, 2 means no superelevation.
int BracketSuper(const ALIGNMENT_ROAD* road, ALIGNMENT_CURSOR* cursor, ALIGNMENT_CROSS_SECTION* section, int side,
                 double s) {
  CROSS_SECTION_SUPER_BRACKET& b = section->bracket[side];
  // The bracket also depends on the template stations, because a template change can cut the
  // superelevation short. It is therefore reused only while those match and the station lies in
  // the half-open range from b.from to b.to.
  const bool sameTemplates = b.templatePresent == section->templatePresent[side] &&
                             b.templateStationA == section->stationA[side] &&
                             b.templateStationB == section->stationB[side];
  if (b.valid && sameTemplates && s >= b.from && s < b.to) return 1;
  // Cleared before the search so that the early returns below cannot leave an outdated bracket
  // marked as usable.
  b.valid = false;
  const std::vector<ALIGNMENT_NODE>& nodes = road->lists[4];
  const int32_t g = Governing(road, cursor, 4, s);
  if (g < 0) return 2;
  for (const ALIGNMENT_NODE& node : nodes) {
    if (node.type != eAlignmentSuperelevation) {
      Raise(road, 0x304);
      return 0;
    }
  }
  // A superelevation record holds the station in slot 0, left and right slope in slots 1 and 2,
  // left and right widening in slots 3 and 4, and the pivot in slot 5.
  const int slopeSlot = 1 + side;
  const int wideningSlot = 3 + side;
  int32_t slopeAt = -1;
  int32_t wideningAt = -1;
  // Slope and widening are searched separately because an application may give only one of them.
  // If the one at station 0 gives both and the one at 50 only a widening, station 60 takes its
  // slope from index 0 and its widening from index 1. Both must be found, or the section fails.
  for (int32_t i = g; i >= 0 && (slopeAt < 0 || wideningAt < 0); --i) {
    const double* r = nodes[static_cast<size_t>(i)].record.r;
    if (slopeAt < 0 && r[slopeSlot] != kNoValue) slopeAt = i;
    if (wideningAt < 0 && r[wideningSlot] != kNoValue) wideningAt = i;
  }
  if (slopeAt < 0 || wideningAt < 0) {
    Raise(road, 0x304);
    return 0;
  }
  const double* slopeRecord = nodes[static_cast<size_t>(slopeAt)].record.r;
  const double* wideningRecord = nodes[static_cast<size_t>(wideningAt)].record.r;
  b.slopeBefore = slopeRecord[slopeSlot];
  b.slopeBeforeStation = slopeRecord[0];
  b.wideningBefore = wideningRecord[wideningSlot];
  b.wideningBeforeStation = wideningRecord[0];
  // The earlier of the two sources supplies the pivot, index 0 in a case where the slope comes
  // from 0 and the widening from 1.
  b.pivotIndex = std::min(slopeAt, wideningAt);
  b.pivot = alignment_SlotInt(nodes[static_cast<size_t>(b.pivotIndex)].record, 5);
  // With no later value the after half equals the before half, so slope or widening is held
  // constant to the end of the road.
  b.slopeAfter = b.slopeBefore;
  b.slopeAfterStation = b.slopeBeforeStation;
  b.wideningAfter = b.wideningBefore;
  b.wideningAfterStation = b.wideningBeforeStation;
  bool slopeFound = false;
  bool wideningFound = false;
  for (size_t i = static_cast<size_t>(g) + 1; i < nodes.size() && (!slopeFound || !wideningFound); ++i) {
    const double* r = nodes[i].record.r;
    if (!slopeFound && r[slopeSlot] != kNoValue) {
      b.slopeAfter = r[slopeSlot];
      b.slopeAfterStation = r[0];
      slopeFound = true;
    }
    if (!wideningFound && r[wideningSlot] != kNoValue) {
      b.wideningAfter = r[wideningSlot];
      b.wideningAfterStation = r[0];
      wideningFound = true;
    }
  }
  // The superelevation is held up to a change of template.
  if (section->templatePresent[side] && section->stationB[side] != section->stationA[side] &&
      section->stationB[side] != 0 && slopeFound && section->stationB[side] < b.slopeAfterStation) {
    // With a slope at 100, the next at 200 and a template change at 150, the slope from 100 is
    // held until 150 instead of moving towards the one at 200. The widening is held along with it,
    // although only the slope's station is compared.
    b.slopeAfter = b.slopeBefore;
    b.slopeAfterStation = b.slopeBeforeStation;
    b.wideningAfter = b.wideningBefore;
    b.wideningAfterStation = b.wideningBeforeStation;
  }
  b.from = nodes[static_cast<size_t>(g)].record.r[0];
  b.to = static_cast<size_t>(g) + 1 < nodes.size() ? nodes[static_cast<size_t>(g) + 1].record.r[0] : kNoValue;
  // The range must also end at the next template station, since the template bracket changes there
  // even if the governing superelevation does not.
  if (section->templatePresent[side] && section->stationB[side] > s) b.to = std::min(b.to, section->stationB[side]);
  b.templatePresent = section->templatePresent[side];
  b.templateStationA = section->stationA[side];
  b.templateStationB = section->stationB[side];
  b.valid = true;
  return 1;
}

// The rotation of the superelevated elements from the template's own slope to the side's slope.
double Rotation(const TEMPLATE_DEFINITION& definition, double sideSlope) {
  if (definition.name.empty() || definition.referenceSlope == kNoValue || std::fabs(sideSlope) > kHalfPi + 0.00001) {
    return 0;
  }
  // Grades are subtracted as tangents, not as angles: a side grade of 0.06 on a template grade of
  // 0.02 gives the angle whose tangent is 0.04.
  return std::atan(std::tan(sideSlope) - std::tan(definition.referenceSlope));
}

// Gives the centre elevation that offsets the rotation about a pivot at one side. It applies only
// when both sides have superelevation; pivot 0 uses the left side, 2 the right, and other values
// leave the centre at 0.
double CentreAdjustment(const ALIGNMENT_CROSS_SECTION* section, double s) {
  if (!section->superPresent[0] || !section->superPresent[1]) return 0;
  // When the two sides' earlier values come from different applications, the earlier of the two
  // gives the pivot (each side keeps the pivot of the application that completed its values).
  const CROSS_SECTION_SUPER_BRACKET& left = section->bracket[0];
  const CROSS_SECTION_SUPER_BRACKET& right = section->bracket[1];
  // Equal indices mean both sides refer to the same application and so share one pivot, which
  // makes the choice of left harmless.
  const int32_t pivot = right.pivotIndex < left.pivotIndex ? right.pivot : left.pivot;
  if (pivot != 0 && pivot != 2) return 0;
  const int side = pivot == 0 ? 0 : 1;
  if (!section->templatePresent[side]) return 0;
  auto adjustment = [&](const TEMPLATE_DEFINITION& definition) {
    const double m = Rotation(definition, section->superSlope[side]);
    // The rise over the superelevated width, including its widening, is negated. BuildVertices
    // starts from this value and adds the rotation back going outwards.
    return -alignment_RiseForSlope(m, definition.superelevatedWidth) -
           alignment_RiseForSlope(m, definition.widenedCount * section->superWidening[side]);
  };
  // Each template has its own reference slope and width, so the adjustment is worked out for A and
  // B separately and then interpolated by station, as the vertices are.
  return Lerp(section->stationA[side], adjustment(section->templateA[side]), section->stationB[side],
              adjustment(section->templateB[side]), s);
}

// Template elements are steps from the previous vertex, so offset and elevation accumulate
// outwards from the centre adjustment. Each step is computed for A and for B, with widening and
// rotation applied, and then interpolated between their stations.
void BuildVertices(ALIGNMENT_CROSS_SECTION* section, int side, double s) {
  CROSS_SECTION_SIDE& out = section->sides[side];
  const TEMPLATE_DEFINITION& a = section->templateA[side];
  const TEMPLATE_DEFINITION& b = section->templateB[side];
  const double sa = section->stationA[side];
  const double sb = section->stationB[side];
  const bool atA = alignment_StationsEqual(s, sa);
  // When one template has more elements, the other contributes zero steps. If only B has a third
  // element, 1.5 wide, then halfway between the stations that step is 0.75 wide, so it grows
  // gradually. Exactly at A only A's own elements are produced.
  const size_t count = atA ? a.elements.size() : std::max(a.elements.size(), b.elements.size());
  double offset = 0;
  double elevation = section->centreAdjustment;
  out.vertices.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    double h[2] = {};
    double v[2] = {};
    const TEMPLATE_DEFINITION* definitions[2] = {&a, &b};
    for (int k = 0; k < 2; ++k) {
      const TEMPLATE_DEFINITION& definition = *definitions[k];
      if (i >= definition.elements.size()) continue;
      const TEMPLATE_ELEMENT& element = definition.elements[i];
      h[k] = std::fabs(element.horizontal);
      v[k] = element.vertical;
      if (section->superPresent[side]) {
        // Widening goes first because the rotation below acts on the widened width; the added
        // width also follows the element's own slope.
        if (element.widening != 0) {
          h[k] += section->superWidening[side];
          v[k] += section->superWidening[side] * std::tan(element.slope);
        }
        if (element.superelevated != 0) {
          v[k] += alignment_RiseForSlope(Rotation(definition, section->superSlope[side]), h[k]);
        }
      }
    }
    const bool interpolate = sa < s && !atA;
    offset += interpolate ? Lerp(sa, h[0], sb, h[1], s) : h[0];
    elevation += interpolate ? Lerp(sa, v[0], sb, v[1], s) : v[0];
    const TEMPLATE_ELEMENT& source = i < a.elements.size() ? a.elements[i] : b.elements[i];
    CROSS_SECTION_VERTEX vertex;
    // Numbers and offsets carry the side in their sign: left vertices are -1, -2 and so on
    // outwards, right ones 1, 2 and so on. Both vectors are stored from the centre outwards.
    vertex.number = side == 0 ? -static_cast<int32_t>(i + 1) : static_cast<int32_t>(i + 1);
    vertex.offset = side == 0 ? -offset : offset;
    vertex.elevation = elevation;
    vertex.name = source.name;
    vertex.code = source.code;
    out.vertices.push_back(std::move(vertex));
  }
  out.outerOffset = out.vertices.empty() ? 0 : out.vertices.back().offset;
  out.sideSlopePresent = a.sideSlopePresent;
  out.sideSlopeDefined = a.sideSlopeDefined;
  out.cutSlope = a.cutSlope;
  out.fillSlope = a.fillSlope;
  out.ditchWidth = a.ditchWidth;
  // Cut and fill slopes are interpolated by tangent, so 0.5 and 0.25 give 0.375 halfway. A value
  // absent in either template leaves that of A in place.
  if (b.sideSlopePresent && !atA) {
    auto angle = [&](double from, double to) {
      if (from == kNoValue || to == kNoValue) return from;
      return std::atan(Lerp(sa, std::tan(from), sb, std::tan(to), s));
    };
    out.cutSlope = angle(a.cutSlope, b.cutSlope);
    out.fillSlope = angle(a.fillSlope, b.fillSlope);
    if (a.ditchWidth != kNoValue && b.ditchWidth != kNoValue)
      out.ditchWidth = Lerp(sa, a.ditchWidth, sb, b.ditchWidth, s);
  }
}

// The vertices in iteration order, the centre as a vertex at offset 0 with the centre adjustment.
std::vector<CROSS_SECTION_VERTEX*> InOrder(ALIGNMENT_CROSS_SECTION* section, CROSS_SECTION_VERTEX* centre) {
  std::vector<CROSS_SECTION_VERTEX*> order;
  std::vector<CROSS_SECTION_VERTEX>& left = section->sides[0].vertices;
  // The left side is stored from the centre outwards, so it is walked backwards to give one run
  // from the left edge to the right edge. The pointers refer into the section's vectors and are
  // valid only while those are not resized.
  for (auto it = left.rbegin(); it != left.rend(); ++it) order.push_back(&*it);
  order.push_back(centre);
  for (CROSS_SECTION_VERTEX& vertex : section->sides[1].vertices) order.push_back(&vertex);
  return order;
}

// Replaces the elevation of code 6 vertices with one on the straight line between the nearest
// vertices of other codes, across the centre if necessary. Between offset 0 at elevation 0 and
// offset 5 at -0.10, a vertex at offset 2 gets -0.04. Both sides must already be built.
void InterpolateCodedVertices(ALIGNMENT_CROSS_SECTION* section) {
  CROSS_SECTION_VERTEX centre;
  centre.elevation = section->centreAdjustment;
  const std::vector<CROSS_SECTION_VERTEX*> order = InOrder(section, &centre);
  for (size_t i = 0; i < order.size(); ++i) {
    if (order[i]->code != 6) continue;
    size_t before = i;
    while (before > 0 && order[before]->code == 6) --before;
    size_t after = i;
    while (after + 1 < order.size() && order[after]->code == 6) ++after;
    // A run of code 6 reaching the edge has no anchor on that side, so its vertices keep their
    // accumulated elevation.
    if (order[before]->code == 6 || order[after]->code == 6) continue;
    order[i]->elevation = Lerp(order[before]->offset, order[before]->elevation, order[after]->offset,
                               order[after]->elevation, order[i]->offset);
  }
}

}  // namespace

// The caller owns the new section and releases it with alignment_FreeCrossSection. On a failed
// allocation the pointer is set to null and 0 is returned.
int alignment_CreateCrossSection(ALIGNMENT_CROSS_SECTION** section) {
  if (section == nullptr) return 0;
  *section = new (std::nothrow) ALIGNMENT_CROSS_SECTION;
  return *section != nullptr ? 1 : 0;
}

void alignment_FreeCrossSection(ALIGNMENT_CROSS_SECTION* section) { delete section; }

// Returns 1 even where no template governs, leaving that side without vertices. Failures return 0
// and may leave the section partly filled; the callback receives 0x303 for a bad argument, 0x304
// for unusable superelevation data and 0x301 for lack of memory. A null road has no callback to
// inform.
int alignment_ComputeCrossSection(const ALIGNMENT_ROAD* road, ALIGNMENT_CURSOR* cursor,
                                  ALIGNMENT_CROSS_SECTION* section, double station) {
  if (road == nullptr) return 0;
  if (cursor == nullptr || section == nullptr || station == kNoValue) {
    Raise(road, 0x303);
    return 0;
  }
  const double s = station;
  section->station = s;
  section->centreAdjustment = 0;
  try {
    for (int side = 0; side < 2; ++side) {
      // Results of the previous station are cleared here, but the superelevation brackets are
      // kept, as they are the cache that BracketSuper checks.
      section->sides[side] = CROSS_SECTION_SIDE{};
      section->superPresent[side] = false;
      section->superSlope[side] = 0;
      section->superWidening[side] = 0;
      section->templatePresent[side] = BracketTemplates(road, cursor, section, side, s);
    }
    for (int side = 0; side < 2; ++side) {
      if (road->lists[2 + side].empty()) continue;
      const int bracketed = BracketSuper(road, cursor, section, side, s);
      if (bracketed == 0) return 0;
      // The station lies before the first superelevation application, so this side keeps its
      // template's own slopes.
      if (bracketed == 2) continue;
      const CROSS_SECTION_SUPER_BRACKET& b = section->bracket[side];
      section->superPresent[side] = true;
      section->superSlope[side] = std::atan(
          Lerp(b.slopeBeforeStation, std::tan(b.slopeBefore), b.slopeAfterStation, std::tan(b.slopeAfter), s));
      section->superWidening[side] =
          Lerp(b.wideningBeforeStation, b.wideningBefore, b.wideningAfterStation, b.wideningAfter, s);
    }
    section->centreAdjustment = CentreAdjustment(section, s);
    for (int side = 0; side < 2; ++side) {
      if (section->templatePresent[side]) BuildVertices(section, side, s);
    }
    // Runs last because anchors may lie on the opposite side of the centre.
    InterpolateCodedVertices(section);
  } catch (const std::bad_alloc&) {
    Raise(road, 0x301);
    return 0;
  }
  return 1;
}

int alignment_ElevationAtOffset(const ALIGNMENT_CROSS_SECTION* section, double offset,
                                CROSS_SECTION_ELEVATION* result) {
  if (section == nullptr || result == nullptr || offset == kNoValue) return 0;
  *result = CROSS_SECTION_ELEVATION{};
  // Outputs start as absent, so on a return of 0 the caller finds no elevation. On the template
  // only the elevation is set; beyond its edge only the cut and fill values are.
  result->elevation = kNoValue;
  result->cutElevation = kNoValue;
  result->fillElevation = kNoValue;
  const std::vector<CROSS_SECTION_VERTEX>& left = section->sides[0].vertices;
  const std::vector<CROSS_SECTION_VERTEX>& right = section->sides[1].vertices;
  if (std::fabs(offset) < 0.0000001) {
    // A vertex at the centre carries the centre adjustment in its own elevation.
    if (!left.empty() && std::fabs(left.front().offset) < 0.0000001) {
      result->elevation = left.front().elevation;
    } else if (!right.empty() && std::fabs(right.front().offset) < 0.0000001) {
      result->elevation = right.front().elevation;
    } else {
      result->elevation = section->centreAdjustment;
    }
    return 1;
  }
  const CROSS_SECTION_SIDE& side = section->sides[offset < 0 ? 0 : 1];
  const double distance = std::fabs(offset);
  if (!side.vertices.empty() && distance <= std::fabs(side.outerOffset)) {
    double previousOffset = 0;
    double previousElevation = section->centreAdjustment;
    for (const CROSS_SECTION_VERTEX& vertex : side.vertices) {
      const double vertexOffset = std::fabs(vertex.offset);
      // The strict lower bound decides vertical steps. With vertices at offsets 3, 3 and 5,
      // distance 3 takes the first vertex's elevation, and anything just beyond interpolates from
      // the second.
      if (previousOffset < distance && distance <= vertexOffset) {
        result->elevation = Lerp(previousOffset, previousElevation, vertexOffset, vertex.elevation, distance);
      }
      previousOffset = vertexOffset;
      previousElevation = vertex.elevation;
    }
    return result->elevation != kNoValue ? 1 : 0;
  }
  if (!side.sideSlopePresent) return 0;
  // Set before the next test, so a return of 0 with this flag still tells the caller that the
  // offset lies beyond the edge on a side whose slope is not defined.
  result->beyondEdge = true;
  if (!side.sideSlopeDefined) return 0;
  const double x = side.vertices.empty() ? 0 : side.vertices.back().offset;
  const double z = side.vertices.empty() ? section->centreAdjustment : side.vertices.back().elevation;
  const double d = std::fabs(offset - x);
  const double ditch = side.ditchWidth == kNoValue ? 0 : side.ditchWidth;
  result->pastEdge = d;
  result->pastDitch = d - ditch;
  // In cut the ground stays level across the ditch and the slope starts at its far side; in fill
  // the slope starts at the edge. With the edge at 5, a ditch of 1 and offset 8, cut is measured
  // over 2 and fill over 3.
  result->cutElevation = d - ditch < 0 ? z : z + alignment_RiseForSlope(side.cutSlope, d - ditch);
  result->fillElevation = z + alignment_RiseForSlope(-side.fillSlope, d);
  return 1;
}

// Searches from the left edge to the right edge, so the leftmost of several matches is returned.
// The centre is not a stored vertex and cannot be found. The pointer refers into the section and
// does not survive the next computation on it.
const CROSS_SECTION_VERTEX* alignment_FindVertexByCode(const ALIGNMENT_CROSS_SECTION* section, int32_t code) {
  if (section == nullptr) return nullptr;
  const std::vector<CROSS_SECTION_VERTEX>& left = section->sides[0].vertices;
  for (auto it = left.rbegin(); it != left.rend(); ++it) {
    if (it->code == code) return &*it;
  }
  for (const CROSS_SECTION_VERTEX& vertex : section->sides[1].vertices) {
    if (vertex.code == code) return &vertex;
  }
  return nullptr;
}

int alignment_MoveVertex(const ALIGNMENT_CROSS_SECTION* section, CROSS_SECTION_POSITION* position, int move) {
  if (section == nullptr || position == nullptr) return 0;
  const int32_t leftCount = static_cast<int32_t>(section->sides[0].vertices.size());
  const int32_t rightCount = static_cast<int32_t>(section->sides[1].vertices.size());
  // Positions map to one rank: left vertices are negative, the centre is 0 and right vertices are
  // positive. Stepping is then plain addition; with three left vertices, the first position is
  // rank -3, which is side 0, index 2.
  const int32_t rank = position->atCentre ? 0 : (position->side == 0 ? -(position->index + 1) : position->index + 1);
  int32_t next = rank;
  switch (move) {
    case 0: next = -leftCount; break;
    case 1: next = rank - 1; break;
    case 2: next = rank + 1; break;
    case 3: next = rightCount; break;
    default: return 0;
  }
  // Stepping past either edge returns 0 and leaves the position as it was.
  if (next < -leftCount || next > rightCount) return 0;
  position->atCentre = next == 0;
  position->side = next < 0 ? 0 : 1;
  position->index = next == 0 ? 0 : std::abs(next) - 1;
  return 1;
}

// Solves for t along the ray and u along the segment using cross products. A ray from (0,0)
// through (1,0) and a segment from (2,-1) to (2,1) give det 2, t 2 and u 0.5, hence (2,0).
int alignment_IntersectLines(const double* rayStart, const double* rayThrough, const double* segmentStart,
                             const double* segmentEnd, bool bounded, double* intersection) {
  const double d1x = rayThrough[0] - rayStart[0];
  const double d1y = rayThrough[1] - rayStart[1];
  const double d2x = segmentEnd[0] - segmentStart[0];
  const double d2y = segmentEnd[1] - segmentStart[1];
  const double det = d1x * d2y - d1y * d2x;
  // Parallel, coincident and zero-length lines all end here. The determinant is not scaled by
  // length, so two very short inputs can also count as parallel.
  if (std::fabs(det) <= 1e-10) return 0;
  const double wx = segmentStart[0] - rayStart[0];
  const double wy = segmentStart[1] - rayStart[1];
  const double t = (wx * d2y - wy * d2x) / det;
  const double u = (wx * d1y - wy * d1x) / det;
  // Neither line extends behind its start. The ray has no far limit, and the segment ends at its
  // second point only when bounded is set. The output is not written on failure.
  if (t < -0.0000001 || u < -0.0000001 || (bounded && u > 1.0000001)) return 0;
  intersection[0] = rayStart[0] + t * d1x;
  intersection[1] = rayStart[1] + t * d1y;
  return 1;
}
