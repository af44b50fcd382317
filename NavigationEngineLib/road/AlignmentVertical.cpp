/*
 * Computes the derived slots of the vertical elements, validates a whole road and reads elevations
 * from the result. alignment_ValidateRoad runs the horizontal checks and then ValidateVertical,
 * which calls alignment_ComputeVertical from front to back because an element copies the curve end
 * its predecessor has just computed. Applications and templates follow, as they need the
 * horizontal extents. alignment_ElevationAtStation reads the derived slots without computing them,
 * so the road has to be validated before elevations are requested.
 */
#include "NavigationEngineLib/road/AlignmentVertical.h"

#include <algorithm>
#include <cmath>

#include "NavigationEngineLib/road/AlignmentGeometry.h"
#include "NavigationEngineLib/road/AlignmentVerticalSlots.h"
#include "SharedLib/numeric/Numeric.h"

namespace {

bool Usable(double value) { return value != kNoValue && std::isfinite(value); }

// Grade angle in radians, positive uphill, or kNoValue when alignment_Azimuth finds no direction.
double GradeAngle(double dStation, double dElevation) {
  return alignment_Azimuth(dElevation, dStation) == kNoValue ? kNoValue : std::atan2(dElevation, dStation);
}

int ValidateVertical(ALIGNMENT_ROAD* road, ALIGNMENT_ERROR* error) {
  std::vector<ALIGNMENT_NODE>& nodes = road->lists[1];
  if (nodes.size() < 2) {
    alignment_SetError(error, 5, "%s", "");
    return 0;
  }
  for (size_t i = 0; i < nodes.size(); ++i) {
    if (!alignment_ComputeVertical(nodes, i, error)) return 0;
  }
  if (nodes.back().type != eAlignmentVerticalPoint) {
    alignment_SetError(error, 16, "alignment_ValidateList: Last vertical element is not a vertical point");
    return 0;
  }
  if (nodes.front().type != eAlignmentVerticalStart) {
    alignment_SetError(error, 16, "alignment_ValidateList: No vertical header");
    return 0;
  }
  // The first record's r[2] receives the station of the last point, which alignment_ValidateRoad
  // copies to verticalEnd.
  nodes.front().record.r[2] = nodes.back().record.r[0];
  return 1;
}

}  // namespace

// Fills the derived slots of one element from its own inputs and its neighbours. The previous
// element must already be computed, while the next one needs only its IP station and elevation. A
// call that fails may have written some slots already.
int alignment_ComputeVertical(std::vector<ALIGNMENT_NODE>& vertical, size_t index, ALIGNMENT_ERROR* error) {
  ALIGNMENT_RECORD& rec = vertical[index].record;
  double* r = rec.r;
  const int32_t type = vertical[index].type;
  ALIGNMENT_RECORD none;
  none.r[0] = none.r[1] = kNoValue;
  const ALIGNMENT_NODE* previous = index > 0 ? &vertical[index - 1] : nullptr;
  const double* prev = previous != nullptr ? previous->record.r : none.r;
  const double* next = index + 1 < vertical.size() ? vertical[index + 1].record.r : none.r;
  if (!Usable(r[0])) {
    alignment_SetError(error, 16, "alignment_ComputeVertical: Null IP Chainage");
    return 0;
  }
  if (!Usable(r[1])) {
    alignment_SetError(error, 16, "alignment_ComputeVertical: Null IP Elevation");
    return 0;
  }
  // Grades divide by the station steps between intersection points.
  if ((previous != nullptr && Usable(prev[0]) && !(r[0] > prev[0])) || (Usable(next[0]) && !(next[0] > r[0]))) {
    alignment_SetError(error, 16, "alignment_ComputeVertical: Vertical IP stations do not increase at station %.15lg",
                       r[0]);
    return 0;
  }
  const CVerticalSlots slots = alignment_VerticalSlots(type);
  // Copies the station and elevation at which the previous element's curve ends; for a start or a
  // point these are its own r[0] and r[1]. They mark where the tangent leading into this element
  // begins.
  auto copyPrevious = [&] {
    const int evc = previous == nullptr ? 0 : alignment_VerticalSlots(previous->type).m_nEVC;
    r[slots.m_nPrevious] = previous != nullptr ? prev[evc] : kNoValue;
    r[slots.m_nPrevious + 1] = previous != nullptr ? prev[evc + 1] : kNoValue;
  };
  const bool previousComplete = previous != nullptr && Usable(prev[0]) && Usable(prev[1]);
  switch (type) {
    case eAlignmentVerticalStart:
      if (!Usable(next[0])) {
        alignment_SetError(error, 6, "Vertical start element at %.15lg", r[0]);
        return 0;
      }
      return 1;
    case eAlignmentVerticalPoint: copyPrevious(); return 1;
    case eAlignmentSymmetricParabola: {
      if (!previousComplete) {
        alignment_SetError(
            error, 16, "aligment_ComputeVertical: Bad previous element for vertical parabola at station %.15lg", r[0]);
        return 0;
      }
      // The curve is r[6] + d * (r[4] + r[3] * d) with d measured from the BVC, so r[3] is half
      // the rate of grade change. Start (0, 100), IP (100, 102), length 100 and next point (200,
      // 100) give h = 50, g1 = 0.02 and BVC (50, 101), then g2 = -0.02 and r[3] = -0.04 / 200 =
      // -0.0002.
      const double h = r[2] / 2;
      const double g1 = (r[1] - prev[1]) / (r[0] - prev[0]);
      r[4] = g1;
      r[5] = r[0] - h;
      r[6] = r[1] - h * g1;
      r[7] = r[0] + h;
      if (!Usable(next[0])) {
        alignment_SetError(error, 6, "Vertical parabola element at station %.15lg", r[0]);
        return 0;
      }
      if (!Usable(next[1])) {
        alignment_SetError(error, 16,
                           "aligment_ComputeVertical: Null next element IP elevation for vertical parabola at station "
                           "%.15lg",
                           r[0]);
        return 0;
      }
      const double g2 = (next[1] - r[1]) / (next[0] - r[0]);
      r[8] = r[1] + h * g2;
      r[3] = h != 0 ? (g2 - g1) / (4 * h) : 0;
      r[11] = kNoValue;
      // The grade is zero at d = -g1 / (2 * r[3]), which is the lowest point in a sag. The numbers
      // above give station 50 + 50 = 100. r[11] stays kNoValue when that point is off the curve or
      // the grade is constant.
      if (r[3] != 0) {
        const double high = r[5] - g1 / (2 * r[3]);
        if (high >= r[5] && high <= r[7]) r[11] = high;
      }
      break;
    }
    case eAlignmentAsymmetricParabola: {
      if (!previousComplete) {
        alignment_SetError(
            error, 16,
            "aligment_ComputeVertical: Bad previous element for vertical asymmetric parabola at station %.15lg", r[0]);
        return 0;
      }
      const double l1 = r[2], l2 = r[3];
      if (!(l1 > 0 && l2 > 0)) {
        alignment_SetError(
            error, 16,
            "aligment_ComputeVertical: Negative entry or exit length for vertical asymmetric parabola at "
            "station %.15lg",
            r[0]);
        return 0;
      }
      r[4] = r[0] - l1;
      r[5] = alignment_Interpolate(prev[0], prev[1], r[0], r[1], r[4]);
      if (r[5] == kNoValue) {
        alignment_SetError(error, 16,
                           "alignment_ComputeVertical: Null start elevation for asymmetric parabola at station %.15lg",
                           r[0]);
        return 0;
      }
      r[6] = r[0] + l2;
      r[7] = alignment_Interpolate(r[0], r[1], next[0], next[1], r[6]);
      if (r[7] == kNoValue) {
        alignment_SetError(
            error, 16,
            "alignment_ComputeVertical: Null next element end elevation for asymmetric parabola at station %.15lg",
            r[0]);
        return 0;
      }
      r[10] = (r[1] - r[5]) / (r[0] - r[4]);
      r[11] = (r[7] - r[1]) / (r[6] - r[0]);
      // The grade change is split in inverse proportion to the lengths, which makes both parabolas
      // share slope and height at the IP station. With 40 in at +2 % and 60 out at -3 %, r[12] =
      // -0.05, r[13] = -0.05 * 60 / 100 = -0.03 and r[14] = -0.02, so the grade there is -0.01
      // from either side.
      r[12] = r[11] - r[10];
      r[13] = r[12] * l2 / (l1 + l2);
      r[14] = l1 * r[12] / (l1 + l2);
      break;
    }
    case eAlignmentVerticalArc: {
      if (!previousComplete) {
        alignment_SetError(error, 16, "Bad previous element for vertical arc at station %.15lg", r[0]);
        return 0;
      }
      const double a1 = GradeAngle(r[0] - prev[0], r[1] - prev[1]);
      if (!Usable(next[0])) {
        alignment_SetError(error, 6, "Vertical arc element at station %.15lg", r[0]);
        return 0;
      }
      if (!Usable(next[1])) {
        alignment_SetError(error, 16, "aligment_ComputeVertical: Bad next element for vertical arc at station %.15lg",
                           r[0]);
        return 0;
      }
      const double a2 = GradeAngle(next[0] - r[0], next[1] - r[1]);
      if (a1 == a2) {
        alignment_SetError(error, 7, "Vertical arc element at station %.15lg", r[0]);
        return 0;
      }
      const double radius = r[2];
      // Tangent length from the IP to either end of the arc, equal to radius * tan(|a2 - a1| / 2).
      const double t = std::fabs(radius / std::tan((kPi - (a2 - a1)) / 2));
      r[3] = r[0] - t * std::cos(a1);
      r[4] = r[1] - t * std::sin(a1);
      r[5] = r[0] + t * std::cos(a2);
      r[6] = r[1] + t * std::sin(a2);
      // The centre lies sqrt(t * t + radius * radius) from the IP on the bisector of the tangents,
      // so its station offset is that distance times the sine of the mean grade angle. It falls on
      // the side of the flatter grade: +3 % in and -1 % out with radius 2000 put it about 20 past
      // the IP.
      const double shift = std::sqrt(t * t + radius * radius) * std::fabs(std::sin((a1 + a2) / 2));
      r[7] = std::fabs(a2) > std::fabs(a1) ? r[0] - shift : r[0] + shift;
      r[8] = a1 >= a2 ? r[4] - radius * std::cos(a1) : r[4] + radius * std::cos(a1);
      r[11] = r[7];
      break;
    }
    default: alignment_SetError(error, 16, "alignment_ComputeVertical: Unknown vertical element"); return 0;
  }
  // Starts and points have returned by now, so this concerns curves. The copy must precede the
  // comparison that reads it. With 0.001 of slack, a curve may not begin before the previous one
  // ends or end beyond the next IP: length 100 at IP 30 would begin at -20 and is refused after a
  // start at 0.
  copyPrevious();
  if (r[slots.m_nPrevious] - 0.001 > r[slots.m_nBVC]) {
    alignment_SetError(error, 8, "Start of vertical element at station %.15lg", r[0]);
    return 0;
  }
  if (next[0] + 0.001 < r[slots.m_nEVC]) {
    alignment_SetError(error, 8, "End of vertical element at station %.15lg", r[0]);
    return 0;
  }
  return 1;
}

int alignment_ValidateRoad(ALIGNMENT_ROAD* road, ALIGNMENT_ERROR* error, double worldMax, double worldMin) {
  if (road == nullptr) {
    alignment_SetError(error, 16, "Null road pointer");
    return 0;
  }
  if (!alignment_ValidateHorizontal(road, error, worldMax, worldMin) || !ValidateVertical(road, error)) return 0;
  for (int list = 2; list <= 4; ++list) {
    if (!alignment_ValidateApplications(road, list, error)) return 0;
  }
  road->verticalStart = road->lists[1].front().record.r[0];
  road->verticalEnd = road->lists[1].front().record.r[2];
  return alignment_ValidateTemplates(road, error) && alignment_MatchTemplateApplications(road, 2, error) &&
                 alignment_MatchTemplateApplications(road, 3, error)
             ? 1
             : 0;
}

int alignment_ElevationAtStation(const ALIGNMENT_ROAD* road, ALIGNMENT_CURSOR* cursor, double station,
                                 double* elevation) {
  *elevation = kNoValue;
  if (station == kNoValue || !alignment_FindElementAtStation(road, cursor, 1, station)) return 0;
  const ALIGNMENT_NODE& node = road->lists[1][cursor->position[1]];
  const double* r = node.record.r;
  const CVerticalSlots slots = alignment_VerticalSlots(node.type);
  const double s = station;
  const double bvc = r[slots.m_nBVC];
  // The tangent leading into a curve belongs to that curve's element and runs from the previous
  // EVC to its own BVC.
  if (node.type != eAlignmentVerticalStart && node.type != eAlignmentVerticalPoint && s <= bvc) {
    *elevation = alignment_Interpolate(r[slots.m_nPrevious], r[slots.m_nPrevious + 1], bvc, r[slots.m_nBVC + 1], s);
  } else if (node.type == eAlignmentVerticalArc) {
    // A centre above the IP means a sag, which follows the lower half of the circle; a crest
    // follows the upper half.
    const double radius = r[2];
    // Rounding near the tangent points must not take the root of a negative number.
    const double rise = std::sqrt(std::max(0.0, radius * radius - (s - r[7]) * (s - r[7])));
    *elevation = r[8] > r[1] ? r[8] - rise : r[8] + rise;
  } else if (node.type == eAlignmentSymmetricParabola) {
    const double d = s - bvc;
    *elevation = r[6] + d * (r[4] + r[3] * d);
  } else if (node.type == eAlignmentAsymmetricParabola) {
    if (s <= r[0]) {
      const double d = s - bvc;
      *elevation = r[5] + d * (r[10] + d * (r[13] / 2) / r[2]);
    } else {
      // Measured back from the EVC, so e is negative on the exit half. In the 40/60 case station
      // 100 gives e = -60 and 100.2 - 60 * (-0.03 + 0.01) = 101.4, the height the entry half
      // reaches there.
      const double e = s - r[6];
      *elevation = r[7] + e * (r[11] + e * (r[14] / 2) / r[3]);
    }
  } else if (node.type == eAlignmentVerticalPoint) {
    *elevation = alignment_Interpolate(r[2], r[3], r[0], r[1], s);
  }
  return *elevation != kNoValue ? 1 : 0;
}
