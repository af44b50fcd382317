/*
 * Moves, turns and reuses the section record in place. ShiftSection and RotateSection rewrite the
 * stored distances and elevations of polylines, rays and selected items together, so that
 * everything drawn stays in one coordinate system. Both depend on m_dDirection: the shift uses it
 * to move the centre, the turn replaces it. Recycle empties a record but puts its polylines aside,
 * and AddPolyline hands their buffers out again.
 */
#include "NavigationEngineLib/guidance/SectionDesignEntities.h"

#include <cmath>
#include <numbers>

namespace {

// An absent value must stay exactly kNoValue, because absence is tested by equality.
void Shift(double& value, double d) {
  if (value != kNoValue) value += d;
}

void ShiftLine(CSectionPolyline& line, double d) {
  for (CSectionPoint& point : line.m_vecPoints) point.m_dAlong += d;
  for (CSectionRay& ray : line.m_vecRays) ray.m_dStart += d;
}

}  // namespace

void CSectionDesignEntities::Recycle(DWORD timeStamp) {
  for (CSectionPolyline& line : m_Polylines) {
    line.m_vecPoints.clear();
    line.m_vecRays.clear();
    // Clearing a vector keeps its capacity, so the polyline goes to the spares with its buffers
    // intact.
    m_vecSparePolylines.push_back(std::move(line));
  }
  m_Polylines.clear();
  m_bEmpty = false;
  m_nKind = 0;
  m_dLeftTip[0] = m_dLeftTip[1] = m_dRightTip[0] = m_dRightTip[1] = kNoValue;
  m_dHeading = m_dDesignAzimuth = m_dMachinePitch = kNoValue;
  for (auto& pair : m_adExcavatorPairs) pair[0] = pair[1] = kNoValue;
  m_nExcavatorValue = 0;
  m_pSelectedPoints.reset();
  m_pSelectedLine.reset();
  m_nVerticalResult = 0;
  m_bFacingDesign = false;
  m_Centre = {kNoValue, kNoValue, kNoValue};
  m_nTimeStamp = timeStamp;
  m_dScale = 1.0;
  m_dDirection = m_dOriginalDirection = kNoValue;
}

// The returned reference holds until the next call, since growing m_Polylines may move its
// elements.
CSectionPolyline& CSectionDesignEntities::AddPolyline() {
  if (m_vecSparePolylines.empty()) return m_Polylines.emplace_back();
  CSectionPolyline& line = m_Polylines.emplace_back(std::move(m_vecSparePolylines.back()));
  m_vecSparePolylines.pop_back();
  return line;
}

void CSectionDesignEntities::ShiftSection(double d, bool header) {
  for (CSectionPolyline& line : m_Polylines) ShiftLine(line, d);
  if (m_pSelectedLine) ShiftLine(*m_pSelectedLine, d);
  if (m_pSelectedPoints)
    for (CSectionPoint& point : *m_pSelectedPoints) point.m_dAlong += d;
  if (!header) return;
  Shift(m_dLeftTip[0], d);
  Shift(m_dRightTip[0], d);
  for (auto& pair : m_adExcavatorPairs) Shift(pair[0], d);
  // Every distance grew by d, so the point at distance 0 (the centre) is the one that lay at -d:
  // the centre moves back by d along the direction and stays consistent with the distances.
  if (m_dDirection != kNoValue && m_Centre.x != kNoValue) {
    // Subtracting pi reverses the direction: facing azimuth pi/2 with d = 2, x falls by 2 and y
    // stays.
    m_Centre.x += std::sin(m_dDirection - std::numbers::pi) * d;
    m_Centre.y += std::cos(m_dDirection - std::numbers::pi) * d;
  }
}

void CSectionDesignEntities::RotateSection(double a, double b) {
  const double old = m_dDirection;
  m_dDirection = a;
  // Without a factor or an earlier direction there is no turn to apply, so coordinates and
  // m_dScale keep their values.
  if (b == kNoValue || old == kNoValue) return;
  const double delta = old - a;
  const double c = std::cos(delta);
  const double s = std::sin(delta);
  const auto map = [&](double& x, double& y) {
    const double mappedX = x * c;
    // The height needs x from before the turn, hence the separate mappedX. With delta 60 degrees
    // and b = 0.1, (10, 5) becomes (5, 5.866).
    y = x * b * s + y;
    x = mappedX;
  };
  const auto mapLine = [&](CSectionPolyline& line) {
    for (CSectionPoint& point : line.m_vecPoints) map(point.m_dAlong, point.m_dHeight);
    for (CSectionRay& ray : line.m_vecRays) {
      // The ray's direction follows its end point one unit along it.
      double endX = ray.m_dStart + std::cos(ray.m_dAngle);
      double endY = ray.m_dStartElevation + std::sin(ray.m_dAngle);
      map(ray.m_dStart, ray.m_dStartElevation);
      map(endX, endY);
      double angle = std::atan2(endY - ray.m_dStartElevation, endX - ray.m_dStart);
      // atan2 gives negative angles for falling rays; a whole turn brings them into 0 to 2 pi.
      if (angle < 0) angle += 2 * std::numbers::pi;
      ray.m_dAngle = angle;
    }
  };
  for (CSectionPolyline& line : m_Polylines) mapLine(line);
  if (m_pSelectedLine) mapLine(*m_pSelectedLine);
  if (m_pSelectedPoints)
    for (CSectionPoint& point : *m_pSelectedPoints) map(point.m_dAlong, point.m_dHeight);
  m_dScale = c;
}
