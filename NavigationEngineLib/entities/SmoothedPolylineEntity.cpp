#include "NavigationEngineLib/entities/SmoothedPolylineEntity.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "NavigationEngineLib/entities/ForegroundArtist.h"
#include "NavigationEngineLib/guidance/SectionCutLine.h"
#include "NavigationEngineLib/storage/SimpleStream.h"
#include "SharedLib/numeric/Numeric.h"

namespace {

int32_t ReadInt32(const uint8_t* p) {
  return static_cast<int32_t>(uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24);
}

template <typename T>
T ReadLittleEndian(const uint8_t* p) {
  T value;
  std::memcpy(&value, p, sizeof value);  // the host is little-endian, as the files are
  return value;
}

}  // namespace

// The crossing of the cut line with the curved segment p0 -> p1 of pair (a, b), found in chord
// coordinates by false position on the difference between the curve and the cut line.
void IntersectSmoothedSegment(CSectionCutLine& cutLine, int32_t identifier, const CIntegerPoint& p0,
                              const CIntegerPoint& p1, double a, double b) {
  const double dx = static_cast<double>(int64_t{p1.x} - p0.x), dy = static_cast<double>(int64_t{p1.y} - p0.y);
  const double lengthSquared = dx * dx + dy * dy;
  if (lengthSquared == 0) return;
  auto local = [&](const CIntegerPoint& q) {
    const double wx = static_cast<double>(int64_t{q.x} - p0.x), wy = static_cast<double>(int64_t{q.y} - p0.y);
    return std::pair{(wx * dx + wy * dy) / lengthSquared, (dx * wy - dy * wx) / lengthSquared};
  };
  // Plain variables rather than structured bindings: the root finder's lambda captures them.
  const std::pair<double, double> start = local(cutLine.GetEnd1());
  const std::pair<double, double> end = local(cutLine.GetEnd2());
  const double us = start.first, vs = start.second;
  const double ue = end.first, ve = end.second;
  double u = 0;
  if (ue == us) {
    if (us < 0 || us > 1) return;
    const double f = SmoothedSegmentOffset(a, b, us);
    if (f < std::min(vs, ve) || f > std::max(vs, ve)) return;
    u = us;
  } else {
    if (ve == vs) return;
    const double m = (ve - vs) / (ue - us);
    const double u0 = us - vs / m;
    if (!(u0 >= 0 && u0 <= 1)) return;
    auto g = [&](double x) { return (a + b) * x * x * x - (2 * a + b) * x * x + (a - m) * x - (vs - us * m); };
    const double tolerance = 1 / std::sqrt(lengthSquared);
    double lo = 0, glo = g(0), hi = 1, ghi = g(1);
    bool found = false;
    for (int step = 1; step <= 15 && !found; ++step) {
      u = lo + glo / (glo - ghi) * (hi - lo);
      const double gu = g(u);
      if (step < 15 && std::fabs(gu) <= tolerance) {
        found = true;
      } else if ((gu < 0) == (glo < 0)) {
        lo = u;
        glo = gu;
      } else {
        hi = u;
        ghi = gu;
      }
    }
    if (!found) return;
    if (u < std::min(us, ue) || u > std::max(us, ue)) return;
  }
  const double length = std::sqrt((us - ue) * (us - ue) + (vs - ve) * (vs - ve));
  const double f = SmoothedSegmentOffset(a, b, u);
  cutLine.AddIntersection(std::sqrt((us - u) * (us - u) + (vs - f) * (vs - f)) / length, identifier);
}

double SmoothedSegmentOffset(double a, double b, double u) { return a * u - (2 * a + b) * u * u + (a + b) * u * u * u; }

double SolveSmoothedOffset(double a, double b, double u, double v, double& t, bool keep) {
  if (std::fabs(v) < 1e-8) {
    t = u;
  } else if (std::fabs(a + b) < 1e-8) {
    t = (u + a * v) / (2 * a * v + 1);
  } else {
    // The parameter whose curve normal, drawn from the chord point at t, meets the point.
    const double r = 2 * b + 4 * a + 1 / v;
    const double q = -3 * (a + b);
    const double disc = r * r + 4 * q * (a + u / v);
    if (disc < 0) return kNoValue;
    t = v < 0 ? (-r - std::sqrt(disc)) / (2 * q) : (std::sqrt(disc) - r) / (2 * q);
  }
  if (t < 0) {
    if (!keep) t = 0;
    return std::sqrt(u * u + v * v);
  }
  if (t > 1) {
    if (!keep) t = 1;
    return std::sqrt((u - 1) * (u - 1) + v * v);
  }
  const double d = std::sqrt((u - t) * (u - t) + v * v);
  const double f = SmoothedSegmentOffset(a, b, t);
  return v > 0 ? d - f : d + f;
}

CSmoothedPolylineEntity::CSmoothedPolylineEntity(int n) : CPolylineEntity(n) {
  if (n > 1) m_vecSmoothing.resize(static_cast<size_t>(n - 1), EntitySmoothingPair{0.0f, 0.0f});
}

void CSmoothedPolylineEntity::Draw(CForegroundArtist& artist, CDC* dc) {
  if (GetPointCount() == 0) return;
  SelectOwnPen(artist, dc);
  artist.DrawSmoothedPolylineEntity(dc, *this);
}

int64_t CSmoothedPolylineEntity::GetSquaredDistance(const CIntegerPoint& p) const {
  // Beyond this a distance's square leaves 64 bits; it saturates just below "no distance".
  constexpr double kLargestRoot = 3037000499.0;
  int64_t best = kNoDistance;
  const size_t segments = std::min(m_vecPoints.size() > 0 ? m_vecPoints.size() - 1 : 0, m_vecSmoothing.size());
  for (size_t i = 0; i < segments; ++i) {
    const CIntegerPoint& p0 = m_vecPoints[i];
    const CIntegerPoint& p1 = m_vecPoints[i + 1];
    const double dx = static_cast<double>(int64_t{p1.x} - p0.x), dy = static_cast<double>(int64_t{p1.y} - p0.y);
    const double lengthSquared = dx * dx + dy * dy;
    if (lengthSquared == 0) continue;
    const double wx = static_cast<double>(int64_t{p.x} - p0.x), wy = static_cast<double>(int64_t{p.y} - p0.y);
    const double u = (wx * dx + wy * dy) / lengthSquared;
    const double v = (dx * wy - dy * wx) / lengthSquared;
    double t = 0;
    const double k = SolveSmoothedOffset(m_vecSmoothing[i].first, m_vecSmoothing[i].second, u, v, t, false);
    // A pair read from a file may be huge or not finite: such a distance never reaches an integer.
    if (k == kNoValue || !std::isfinite(k)) continue;
    const double distance = std::fabs(k) * std::sqrt(lengthSquared);
    if (!std::isfinite(distance)) continue;
    if (distance >= kLargestRoot) {
      best = std::min(best, kNoDistance - 1);
      continue;
    }
    const int64_t whole = static_cast<int64_t>(distance);
    best = std::min(best, whole * whole);
  }
  return best;
}

CGraphicalEntity* CSmoothedPolylineEntity::CreateOffsetCopy(const CEntityOffset& offset, double startDirection,
                                                            double endDirection) const {
  auto* copy = new CSmoothedPolylineEntity;
  copy->m_vecPoints = m_vecPoints;
  copy->m_vecSmoothing = m_vecSmoothing;
  if (IsReversed()) {
    copy->ReversePoints(0, copy->GetPointCount() - 1);
    // Travelled backwards, a segment leaves its chord with the slope it met it with.
    std::reverse(copy->m_vecSmoothing.begin(), copy->m_vecSmoothing.end());
    for (EntitySmoothingPair& pair : copy->m_vecSmoothing) std::swap(pair.first, pair.second);
  }
  copy->OffsetVertices(offset.m_nHorizontalOffset, startDirection, endDirection);
  copy->UpdateExtent();
  return copy;
}

LWKReadError::ERR CSmoothedPolylineEntity::ReadRecord(const EntityAbortCallback& abort, CSimpleStream& stream) {
  uint8_t header[21];  // width, colour code, unused, extent (bytes 3-18), vertex count (19-20)
  if (!stream.Read(header, sizeof header)) return LWKReadError::eFileInvalid;
  const int n = header[19] | header[20] << 8;
  m_vecSmoothing.clear();
  // A smoothed polyline has at least one vertex; none would leave it -1 segments.
  if (n == 0) {
    ReadPoints(abort, stream, 0, GetStationing(), GetElevations(), GetCrossSlopeList());  // empties the lists
    return LWKReadError::eFileInvalid;
  }
  // Each vertex from the second on carries the smoothing pair of the segment before it.
  auto pairs = [this](int index, CSimpleStream& s) {
    if (index == 0) return true;
    uint8_t buffer[8];
    if (!s.Read(buffer, sizeof buffer)) return false;
    m_vecSmoothing.emplace_back(ReadLittleEndian<float>(buffer), ReadLittleEndian<float>(buffer + 4));
    return true;
  };
  if (const auto status = ReadPoints(abort, stream, n, GetStationing(), GetElevations(), GetCrossSlopeList(), pairs,
                                     sizeof(EntitySmoothingPair));
      status != LWKReadError::eNoError)
    return status;
  SetColour(ColourFromFileCode(header[1]));
  SetLineWidth(header[0]);
  // The record's rectangle covers the curves; it is widened to every vertex, so that a bad
  // rectangle cannot hide the entity from searches.
  const CIntegerRect stored = CIntegerRect::FromCorners({ReadInt32(header + 3), ReadInt32(header + 7)},
                                                        {ReadInt32(header + 11), ReadInt32(header + 15)});
  m_extent = ExtentOfRecord(stored, "CSmoothedPolylineEntity");
  return LWKReadError::eNoError;
}

void CSmoothedPolylineEntity::CollectSegments(CSectionCutLine& cutLine) const {
  if (!m_extent.Overlaps(cutLine.GetExtents())) return;
  for (size_t i = 1; i < m_vecPoints.size() && i - 1 < m_vecSmoothing.size(); ++i)
    IntersectSmoothedSegment(cutLine, GetID(), m_vecPoints[i - 1], m_vecPoints[i], m_vecSmoothing[i - 1].first,
                             m_vecSmoothing[i - 1].second);
}
