#include <algorithm>
#include <cmath>
#include <vector>

#include "NavigationEngineLib/road/AlignmentCrossSection.h"
#include "SharedLib/numeric/Numeric.h"

// The layer a vertical distance from the finished surface of a cross-section. Points are
// (offset, elevation); the layer line is a ray and every template segment it may meet is bounded.

namespace {

constexpr double kCentreTolerance = 0.0005;

struct LayerPoint {
  CROSS_SECTION_VERTEX vertex;
  bool centre = false;
};

bool Meets(const double* start, const double* through, const double* a, const double* b, bool bounded, double* out) {
  return alignment_IntersectLines(start, through, a, b, bounded, out) != 0;
}

// Mode 0, one side: the layer line through the innermost vertex clear of the centre, ended on the
// template beyond it or on the side slope. True when the side keeps a layer end.
bool LayerSideMode0(ALIGNMENT_CROSS_SECTION* section, int sideIndex, double t, int side, int32_t code,
                    double widthLimit) {
  CROSS_SECTION_SIDE& out = section->sides[sideIndex];
  std::vector<CROSS_SECTION_VERTEX>& vertices = out.vertices;
  size_t first = 0;
  while (first < vertices.size() && std::fabs(vertices[first].offset) < kCentreTolerance) ++first;
  if (first == vertices.size()) return false;  // every vertex at the centre: left alone
  const double direction = sideIndex == 0 ? -1 : 1;
  double start[2] = {0, section->centreAdjustment};  // already moved by t
  if (first > 0) {
    vertices[first - 1].elevation += t;
    start[0] = vertices[first - 1].offset;
    start[1] = vertices[first - 1].elevation;
  }
  const double through[2] = {vertices[first].offset, vertices[first].elevation + t};
  double hit[2] = {};
  size_t keepFrom = vertices.size();  // the first vertex beyond the met segment
  bool met = false;
  for (size_t i = first; i + 1 < vertices.size() && !met; ++i) {
    const double a[2] = {vertices[i].offset, vertices[i].elevation};
    const double b[2] = {vertices[i + 1].offset, vertices[i + 1].elevation};
    if (Meets(start, through, a, b, true, hit)) {
      met = true;
      keepFrom = i + 1;
    }
  }
  bool onSlope = false;
  if (!met && out.sideSlopePresent && out.sideSlopeDefined) {
    const CROSS_SECTION_VERTEX& last = vertices.back();
    const double edge[2] = {last.offset, last.elevation};
    const double ditch = out.ditchWidth == kNoValue ? 0 : out.ditchWidth;
    if (side == 0) {
      const double ditchEnd[2] = {last.offset + direction * ditch, last.elevation};
      if (ditch > 0 && Meets(start, through, edge, ditchEnd, true, hit)) {
        met = onSlope = true;
        out.ditchWidth = std::fabs(ditchEnd[0] - hit[0]);  // the ditch still ends where it did
      } else if (out.cutSlope != kNoValue) {
        const double up[2] = {ditchEnd[0] + direction, ditchEnd[1] + alignment_RiseForSlope(out.cutSlope, 1)};
        if (up[1] != kNoValue && Meets(start, through, ditchEnd, up, false, hit)) {
          met = onSlope = true;
          out.ditchWidth = 0;
        }
      }
    } else if (out.fillSlope != kNoValue) {
      const double down[2] = {edge[0] + direction, edge[1] + alignment_RiseForSlope(-out.fillSlope, 1)};
      if (down[1] != kNoValue && Meets(start, through, edge, down, false, hit)) met = onSlope = true;
    }
  }
  if (!met || std::fabs(hit[0]) >= widthLimit) {
    vertices.clear();
    out.sideSlopePresent = out.sideSlopeDefined = false;
    out.outerOffset = 0;
    return false;
  }
  vertices[first].offset = hit[0];
  vertices[first].elevation = hit[1];
  vertices[first].code = code;
  if (onSlope) keepFrom = vertices.size();
  vertices.erase(vertices.begin() + static_cast<std::ptrdiff_t>(first) + 1,
                 vertices.begin() + static_cast<std::ptrdiff_t>(std::max(keepFrom, first + 1)));
  if (side == 0) {
    out.fillSlope = kNoValue;
  } else {
    out.cutSlope = kNoValue;
  }
  out.outerOffset = vertices.back().offset;
  return true;
}

// The section in iteration order with the centre as a point of its own.
std::vector<LayerPoint> InOrder(const ALIGNMENT_CROSS_SECTION* section, size_t* centre) {
  std::vector<LayerPoint> points;
  const std::vector<CROSS_SECTION_VERTEX>& left = section->sides[0].vertices;
  for (auto it = left.rbegin(); it != left.rend(); ++it) points.push_back({*it, false});
  *centre = points.size();
  LayerPoint middle;
  middle.centre = true;
  middle.vertex.elevation = section->centreAdjustment;
  points.push_back(middle);
  for (const CROSS_SECTION_VERTEX& vertex : section->sides[1].vertices) points.push_back({vertex, false});
  return points;
}

// The index of the first point with the code in iteration order, or the centre's.
size_t FindCode(const std::vector<LayerPoint>& points, size_t centre, int32_t code) {
  for (size_t i = 0; i < points.size(); ++i) {
    if (!points[i].centre && points[i].vertex.code == code) return i;
  }
  return centre;
}

struct LayerEnd {
  CROSS_SECTION_VERTEX vertex;
  // Points beyond the end that stay: indices below `keep` on the left, from `keep` on the right.
  size_t keep = 0;
};

// Follows the layer line (through `on` with slope `slope`) outwards from points[from] in the
// direction (-1 left, +1 right) and ends it on the first template segment it meets, passing
// over interpolated vertices. Without a meeting, the start point itself moves onto the line.
LayerEnd FollowOutwards(const std::vector<LayerPoint>& points, size_t from, int direction, const double* on,
                        double slope, int32_t code) {
  const auto lineAt = [&](double offset) { return on[1] + slope * (offset - on[0]); };
  const double start[2] = {points[from].vertex.offset, lineAt(points[from].vertex.offset)};
  const double through[2] = {start[0] + direction, lineAt(start[0] + direction)};
  LayerEnd end;
  size_t inner = from;
  for (;;) {
    long next = static_cast<long>(inner) + direction;
    while (next >= 0 && next < static_cast<long>(points.size()) && !points[static_cast<size_t>(next)].centre &&
           points[static_cast<size_t>(next)].vertex.code == 6) {
      next += direction;
    }
    if (next < 0 || next >= static_cast<long>(points.size())) break;
    const CROSS_SECTION_VERTEX& a = points[inner].vertex;
    const CROSS_SECTION_VERTEX& b = points[static_cast<size_t>(next)].vertex;
    const double pa[2] = {a.offset, a.elevation};
    const double pb[2] = {b.offset, b.elevation};
    double hit[2];
    if (Meets(start, through, pa, pb, true, hit)) {
      // The inner vertex of the met segment moves to the meeting point; a centre stays and a new
      // vertex takes its place.
      end.vertex = points[inner].centre ? CROSS_SECTION_VERTEX{} : points[inner].vertex;
      end.vertex.offset = hit[0];
      end.vertex.elevation = hit[1];
      end.vertex.code = code;
      end.keep = direction < 0 ? static_cast<size_t>(next) + 1 : static_cast<size_t>(next);
      return end;
    }
    inner = static_cast<size_t>(next);
  }
  end.vertex = points[from].centre ? CROSS_SECTION_VERTEX{} : points[from].vertex;
  end.vertex.offset = start[0];
  end.vertex.elevation = start[1];
  end.vertex.code = code;
  end.keep = direction < 0 ? 0 : points.size();
  return end;
}

double SlopeBetween(const CROSS_SECTION_VERTEX& a, const CROSS_SECTION_VERTEX& b) {
  if (a.offset == b.offset) return 0;
  return (b.elevation - a.elevation) / (b.offset - a.offset);
}

// Rebuilds both sides from the two layer ends and what stays beyond them; the left end heads the
// left side and the right end the right side.
void Rebuild(ALIGNMENT_CROSS_SECTION* section, const std::vector<LayerPoint>& points, const LayerEnd& left,
             const LayerEnd& right, double centreElevation) {
  std::vector<CROSS_SECTION_VERTEX> sides[2];
  sides[0].push_back(left.vertex);
  for (size_t i = left.keep; i-- > 0;) {
    if (!points[i].centre) sides[0].push_back(points[i].vertex);
  }
  sides[1].push_back(right.vertex);
  for (size_t i = right.keep; i < points.size(); ++i) {
    if (!points[i].centre) sides[1].push_back(points[i].vertex);
  }
  for (int side = 0; side < 2; ++side) {
    for (size_t i = 0; i < sides[side].size(); ++i) {
      sides[side][i].number = side == 0 ? -static_cast<int32_t>(i + 1) : static_cast<int32_t>(i + 1);
    }
    section->sides[side].outerOffset = sides[side].back().offset;
    section->sides[side].vertices = std::move(sides[side]);
  }
  section->centreAdjustment = centreElevation;
}

int LayerMode1(ALIGNMENT_CROSS_SECTION* section, double t, int32_t leftCode, int32_t rightCode) {
  size_t centre = 0;
  const std::vector<LayerPoint> points = InOrder(section, &centre);
  const size_t l = FindCode(points, centre, 1);
  const size_t r = FindCode(points, centre, 2);
  if (l == centre && r == centre) return 0;
  const double slope = SlopeBetween(points[l].vertex, points[r].vertex);
  const double on[2] = {points[l].vertex.offset, points[l].vertex.elevation + t};
  // Outwards from "L" is away from "R".
  const int fromL = l <= r ? -1 : 1;
  const LayerEnd endL = FollowOutwards(points, l, fromL, on, slope, leftCode);
  const LayerEnd endR = FollowOutwards(points, r, -fromL, on, slope, rightCode);
  const double centreElevation = on[1] + slope * (0 - on[0]);
  if (fromL < 0) {
    Rebuild(section, points, endL, endR, centreElevation);
  } else {
    Rebuild(section, points, endR, endL, centreElevation);
  }
  return 3;
}

int LayerMode2(ALIGNMENT_CROSS_SECTION* section, double t, int32_t leftCode, int32_t rightCode) {
  size_t centre = 0;
  const std::vector<LayerPoint> points = InOrder(section, &centre);
  const size_t lc = FindCode(points, centre, 3);
  const size_t c = FindCode(points, centre, 4);
  const size_t rc = FindCode(points, centre, 5);
  if (!(lc < c && c < rc)) return 0;
  const double on[2] = {points[c].vertex.offset, points[c].vertex.elevation + t};
  const double leftSlope = SlopeBetween(points[lc].vertex, points[c].vertex);
  const double rightSlope = SlopeBetween(points[c].vertex, points[rc].vertex);
  const LayerEnd endL = FollowOutwards(points, lc, -1, on, leftSlope, leftCode);
  const LayerEnd endR = FollowOutwards(points, rc, 1, on, rightSlope, rightCode);
  const double slope = c > centre ? leftSlope : rightSlope;  // the line on whose side the centre lies
  Rebuild(section, points, endL, endR, on[1] + slope * (0 - on[0]));
  return 3;
}

}  // namespace

int alignment_ApplyLayerOffset(const ALIGNMENT_ROAD* road, ALIGNMENT_CROSS_SECTION* section, double offset, int side,
                               int32_t leftCode, int32_t rightCode, double widthLimit) {
  if (road == nullptr || section == nullptr || offset == kNoValue || !std::isfinite(offset)) return 0;
  int result = 0;
  switch (road->codeNamingMode) {
    case 1: result = LayerMode1(section, offset, leftCode, rightCode); break;
    case 2: result = LayerMode2(section, offset, leftCode, rightCode); break;
    default:
      section->centreAdjustment += offset;
      if (LayerSideMode0(section, 0, offset, side, leftCode, widthLimit)) result |= 1;
      if (LayerSideMode0(section, 1, offset, side, rightCode, widthLimit)) result |= 2;
      break;
  }
  if (result == 0) section->centreAdjustment = kNoValue;
  return result;
}
