/*
 * Checks a road's horizontal alignment, its template and superelevation applications and its
 * template definitions, completing the records as it goes. alignment_ValidateHorizontal chains the
 * elements end to start and stores the station extents in the first record.
 * alignment_ValidateApplications reads those extents back, so it has to run after the horizontal
 * pass. alignment_MatchTemplateApplications then turns template names into indices into
 * road->templates. Each check stops at its first failure, reports it through alignment_SetError
 * and returns 0, possibly leaving records partly updated.
 */
#include <algorithm>
#include <cmath>

#include "NavigationEngineLib/road/AlignmentGeometry.h"
#include "NavigationEngineLib/road/AlignmentVertical.h"
#include "SharedLib/numeric/Numeric.h"

namespace {

bool IsArcType(int32_t type) { return type >= eAlignmentArcDeflectionLength && type <= eAlignmentArcRadiusDeflection; }
bool Usable(double value) { return value != kNoValue && std::isfinite(value); }

const char* Label(int32_t type) {
  if (type == eAlignmentHorizontalStart) return "Horizontal header";
  if (type == eAlignmentStraight) return "Horizontal straight";
  if (IsArcType(type)) return "Horizontal arc";
  return "";
}

// Goes through alignment_GetArcParameters because the arc types lay out their record slots
// differently; the other outputs are discarded.
double ArcRadius(const ALIGNMENT_NODE& node) {
  int32_t direction;
  double radius, length, deflection;
  alignment_GetArcParameters(node.type, node.record, &direction, &radius, &length, &deflection);
  return radius;
}

// Kinds for compound-spiral detection: 0 start, point or straight, 1 spiral, 2 arc; -1 left out.
int CompoundKind(const ALIGNMENT_NODE& node) {
  if (node.type == eAlignmentSpiral) return 1;
  if (IsArcType(node.type)) return 2;
  // Written as a negated comparison so that a NaN length is left out too. Leaving out a
  // zero-length straight lets the sequence arc, spiral, zero straight, arc still count as a
  // compound spiral.
  if (node.type == eAlignmentStraight && !(node.record.r[0] > 0)) return -1;
  return 0;
}

// The radii, lengths and deflections the geometry divides by must be finite and non-zero; a
// zero-length element is removed later and is not checked.
bool GeometryUsable(const ALIGNMENT_NODE& node) {
  const double length = alignment_GetElementLength(node.type, node.record);
  if (node.type == eAlignmentStraight) return Usable(length);
  if (IsArcType(node.type)) {
    int32_t direction;
    double radius, arcLength, deflection;
    alignment_GetArcParameters(node.type, node.record, &direction, &radius, &arcLength, &deflection);
    if (Usable(arcLength) && arcLength == 0) return true;
    return Usable(radius) && radius > 0 && Usable(arcLength) && arcLength > 0 && Usable(deflection) && deflection > 0;
  }
  if (node.type == eAlignmentSpiral) {
    if (!Usable(length) || length < 0) return false;
    if (length == 0) return true;
    const double r1 = node.record.r[1];
    const double r2 = node.record.r[2];
    if (!Usable(r1) || r1 <= 0) return false;
    // kNoValue is accepted as the second radius. Otherwise it must be strictly larger than the
    // first, so a spiral of non-zero length between arcs of equal radius is refused.
    return r2 == kNoValue || (Usable(r2) && r2 > r1);
  }
  return true;
}

// Each type is tested on its own slot. The comparison is exact, so a tiny but non-zero length
// keeps its element in the list.
bool ZeroLength(const ALIGNMENT_NODE& node) {
  const double* r = node.record.r;
  switch (node.type) {
    case eAlignmentStraight:
    case eAlignmentSpiral: return r[0] == 0;
    case eAlignmentArcDeflectionLength: return r[2] == 0;
    case eAlignmentArcRadiusLength:
    case eAlignmentArcRadiusDeflection: return r[1] == 0;
    default: return false;
  }
}

}  // namespace

// Works in two passes. The first sets the radii and the direction flag of spirals between two
// arcs; it has to come first because GeometryUsable checks those radii in the second. The second
// carries azimuth, station and end point from one element into the next. Zero-length elements are
// erased at the end, so indices and references into lists[0] taken before the call may no longer
// fit.
int alignment_ValidateHorizontal(ALIGNMENT_ROAD* road, ALIGNMENT_ERROR* error, double worldMax, double worldMin) {
  if (road == nullptr) {
    alignment_SetError(error, 16, "Null road pointer");
    return 0;
  }
  std::vector<ALIGNMENT_NODE>& nodes = road->lists[0];
  if (nodes.size() < 2) {
    alignment_SetError(error, 4, "%s", "");
    return 0;
  }
  // A spiral between two arcs runs from the smaller radius to the larger; it is an entry spiral
  // when the first arc is the wider one.
  int kinds[3] = {-1, -1, -1};
  size_t indices[3] = {0, 0, 0};
  for (size_t i = 0; i < nodes.size(); ++i) {
    const int kind = CompoundKind(nodes[i]);
    if (kind < 0) continue;
    kinds[0] = kinds[1], kinds[1] = kinds[2], kinds[2] = kind;
    indices[0] = indices[1], indices[1] = indices[2], indices[2] = i;
    if (kinds[0] == 2 && kinds[1] == 1 && kinds[2] == 2) {
      ALIGNMENT_RECORD& spiral = nodes[indices[1]].record;
      const double first = ArcRadius(nodes[indices[0]]);
      const double second = ArcRadius(nodes[indices[2]]);
      // Arcs of 300 then 500 give r[1] = 300, r[2] = 500 and flag 0; arcs of 500 then 300 give the
      // same radii but flag 1. The other integer of slot 3 is read and written back so that it
      // survives.
      spiral.r[1] = std::min(first, second);
      spiral.r[2] = std::max(first, second);
      alignment_SetSlotInts(spiral, 3, alignment_SlotInt(spiral, 3), first > second ? 1 : 0);
    }
  }
  double azimuth = 0, station = 0, point[3] = {0, 0, 0};
  for (size_t i = 0; i < nodes.size(); ++i) {
    ALIGNMENT_NODE& node = nodes[i];
    ALIGNMENT_VIEW view;
    const bool viewed = alignment_GetElementFields(node.type, &node.record, &view) != 0;
    // The first element supplies the start values, so nothing is written into it. A straight keeps
    // its own azimuth, while the other kinds take the one reached at the end of the previous
    // element.
    if (i > 0 && viewed && view.startPoint != nullptr) {
      *view.startStation = station;
      std::copy(point, point + 3, view.startPoint);
      if (view.kind != eViewStraight) *view.startAzimuth = azimuth;
    }
    if (!GeometryUsable(node)) {
      alignment_SetError(error, 16,
                         "alignment_ValidateList: %s at station %.15lg has an unusable radius, length or deflection",
                         node.type == eAlignmentSpiral ? "Horizontal spiral" : Label(node.type), station);
      return 0;
    }
    const double length = alignment_GetElementLength(node.type, node.record);
    // Preset so that the message below prints defined values if no end point is computed. The
    // bounds test is negated as a whole, which makes a NaN coordinate fail as well.
    double end[3] = {kNoValue, kNoValue, kNoValue};
    if (!alignment_PointOnElement(node.type, node.record, length, &azimuth, &station, end) ||
        !(end[0] > worldMin && end[0] < worldMax && end[1] > worldMin && end[1] < worldMax)) {
      alignment_SetError(error, 15, "alignment_ValidateList: %s with NE end coordinates (%.15lg, %.15lg)",
                         Label(node.type), end[0], end[1]);
      return 0;
    }
    std::copy(end, end + 3, point);
  }
  nodes.front().record.r[6] = station;
  // Starting at begin() + 1 keeps the first record out of the erase. Zero-length elements have
  // already taken part in the chaining by now.
  nodes.erase(std::remove_if(nodes.begin() + 1, nodes.end(), ZeroLength), nodes.end());
  if (nodes.size() <= 1) {
    alignment_SetError(error, 16,
                       "alignment_ValidateList: Horizontal alignment cannot be composed entirely of zero length "
                       "elements");
    return 0;
  }
  road->horizontalStart = nodes.front().record.r[1];
  road->horizontalEnd = nodes.front().record.r[6];
  return 1;
}

// An empty list is valid, and the range and order checks are skipped when the horizontal list has
// no header, no extents or no elements. Template stations are snapped to the extents and changed
// in place; superelevation stations are only compared, with a tolerance. Neighbours at equal
// stations pass the order check in both cases.
int alignment_ValidateApplications(ALIGNMENT_ROAD* road, int list, ALIGNMENT_ERROR* error) {
  std::vector<ALIGNMENT_NODE>& nodes = road->lists[list];
  if (nodes.empty()) return 1;
  const bool templates = list != 4;
  auto wrongType = [&](const ALIGNMENT_NODE& node) {
    return templates ? node.type != eAlignmentLeftTemplate && node.type != eAlignmentRightTemplate
                     : node.type != eAlignmentSuperelevation;
  };
  if (wrongType(nodes.front())) {
    alignment_SetError(error, 16,
                       templates ? "alignment_ValidateList: Invalid template application record"
                                 : "alignment_ValidateList: Expecting a super-elevation application");
    return 0;
  }
  const std::vector<ALIGNMENT_NODE>& horizontal = road->lists[0];
  if (horizontal.empty() || horizontal.front().type != eAlignmentHorizontalStart) return 1;
  const double start = horizontal.front().record.r[1];
  const double end = horizontal.front().record.r[6];
  if (start == kNoValue || end == kNoValue || horizontal.size() < 2) return 1;
  const auto withinRange = [&](double station) {
    if (station >= start - 0.002 && station <= end + 0.002) return true;
    alignment_SetError(error, 11,
                       "Superelevation application (at station %.15lg) must be between stations %.15lg and %.15lg",
                       station, start, end);
    return false;
  };
  for (size_t i = 0; i < nodes.size(); ++i) {
    double& station = nodes[i].record.r[0];
    if (templates) {
      // With extents 0 to 1000, a station of -0.0015 becomes 0 and 1000.001 becomes 1000, while
      // -0.003 stays as it is and is refused below. Snapping first lets the range test be exact.
      if (std::fabs(station - start) <= 0.002) {
        station = start;
      } else if (std::fabs(station - end) <= 0.002) {
        station = end;
      }
      if (!(station >= start && station <= end)) {
        alignment_SetError(error, 10,
                           "Template application (at station %.15lg) must lie between station%s %.15lg and %.15lg",
                           station, i == 0 ? "" : "s", start, end);
        return 0;
      }
      if (i > 0 && station < nodes[i - 1].record.r[0]) {
        alignment_SetError(error, 13,
                           "Application of template (at station %.15lg) must be at a greater station than the previous "
                           "template application station (%.15lg)",
                           station, nodes[i - 1].record.r[0]);
        return 0;
      }
      // Template entries after the first get no type check here;
      // alignment_MatchTemplateApplications refuses a wrong type later.
      continue;
    }
    if (i > 0 && wrongType(nodes[i])) {
      alignment_SetError(error, 16, "alignment_ValidateList: expecting a superelevation application record");
      return 0;
    }
    // Only the first and the last superelevation need a range test, because stations in
    // non-decreasing order between them cannot fall outside.
    if (i == 0) {
      if (!withinRange(station)) return 0;
      continue;
    }
    const double* previous = nodes[i - 1].record.r;
    const double* current = nodes[i].record.r;
    if (station < previous[0]) {
      alignment_SetError(error, 14,
                         "Superelevation application (at station %.15lg) should be greater than previous "
                         "superelevation application station (%.15lg)",
                         station, previous[0]);
      return 0;
    }
    if (alignment_StationsEqual(station, previous[0])) {
      // Two superelevations at one station must describe the same section: both slopes within a
      // hundredth of an arc-second, about 4.85e-8 rad, and the same integer in slot 5. When all
      // four slopes are zero, slot 5 is not compared.
      const double arcSecondHundredth = kPi / 180 / 3600 / 100;
      const bool allFlat = previous[1] == 0 && previous[2] == 0 && current[1] == 0 && current[2] == 0;
      const bool agree = std::fabs(previous[1] - current[1]) < arcSecondHundredth &&
                         std::fabs(previous[2] - current[2]) < arcSecondHundredth &&
                         alignment_SlotInt(nodes[i - 1].record, 5) == alignment_SlotInt(nodes[i].record, 5);
      if (!allFlat && !agree) {
        alignment_SetError(error, 12, "Station %.15lg", previous[0]);
        return 0;
      }
    }
  }
  // The last application's range is checked once the order of every one has been.
  if (!templates && !withinRange(nodes.back().record.r[0])) return 0;
  return 1;
}

int alignment_ValidateTemplates(const ALIGNMENT_ROAD* road, ALIGNMENT_ERROR* error) {
  for (const TEMPLATE_DEFINITION& definition : road->templates) {
    if (definition.elements.empty() && !definition.sideSlopePresent) {
      alignment_SetError(error, 16, "Illegal definition of null template (no elements or sideslopes).");
      return 0;
    }
  }
  return 1;
}

// Binds by exact name, and the first definition wins if names repeat. The stored index is a
// position in road->templates, so reordering or erasing definitions makes it stale until this runs
// again.
int alignment_MatchTemplateApplications(ALIGNMENT_ROAD* road, int list, ALIGNMENT_ERROR* error) {
  for (ALIGNMENT_NODE& node : road->lists[list]) {
    if (node.type != eAlignmentLeftTemplate && node.type != eAlignmentRightTemplate) {
      alignment_SetError(error, 16, "Expecting template application");
      return 0;
    }
    // 0xffff marks an unbound application. It is written before the search so that an application
    // without a template, or one with no match, does not keep an earlier index.
    alignment_SetSlotInts(node.record, 2, 0xffff, 0);
    if (alignment_SlotInt(node.record, 1) != 0) continue;  // an application without a template
    if (road->templates.empty()) {
      alignment_SetError(error, 9, "No template headers");
      return 0;
    }
    const auto match =
        std::find_if(road->templates.begin(), road->templates.end(),
                     [&](const TEMPLATE_DEFINITION& definition) { return definition.name == node.record.name; });
    if (match == road->templates.end()) {
      alignment_SetError(error, 9, "No matching template definitions for template '%.16s'", node.record.name.c_str());
      return 0;
    }
    alignment_SetSlotInts(node.record, 2, static_cast<int32_t>(match - road->templates.begin()), 0);
  }
  return 1;
}
