#pragma once
// The straight line of a cross-section through a point, and the places where entities and
// guidable elements cross it. A crossing is recorded as its parameter t along the line (0 at
// end 1, 1 at end 2) with the identifier of what crossed. Unless the line keeps every crossing,
// an identifier below 65000 keeps only its crossing nearest the line's centre (t = 0.5), so that
// an alignment crossing twice shows once; identifiers from 65000 up keep them all.

#include <cstdint>
#include <vector>

#include "SharedLib/numeric/IntegerPoint.h"
#include "SharedLib/numeric/IntegerRect.h"

class CSectionCutLine {
 public:
  struct CIntersection {
    double m_dT;
    int32_t m_nIdentifier;
  };

  static constexpr int32_t kFirstUnmergedIdentifier = 65000;

  // Centre in integer units, bearing in radians clockwise from grid north, half length in
  // metres; keepAll non-zero keeps every crossing.
  CSectionCutLine(int32_t centreX, int32_t centreY, double bearing, double halfLength, int keepAll);

  void IntersectSegment(int32_t identifier, const CIntegerPoint& a, const CIntegerPoint& b);
  // The radius comes squared; the angles are mathematical (atan2) when `mathematicalAngles` is
  // non-zero, else pseudo-angles, and a crossing counts when its direction from the centre lies
  // strictly between the start and end angles (through zero when start is not below end).
  void IntersectArc(int32_t identifier, const CIntegerPoint& centre, double squaredRadius, double startAngle,
                    double endAngle, int mathematicalAngles);
  void IntersectCircle(int32_t identifier, const CIntegerPoint& centre, double radius);
  void AddIntersection(double t, int32_t identifier);

  const std::vector<CIntersection>& GetIntersections() const { return m_vecIntersections; }
  const CIntegerPoint& GetEnd1() const { return m_end1; }
  const CIntegerPoint& GetEnd2() const { return m_end2; }
  const CIntegerRect& GetExtents() const { return m_extents; }

 private:
  // The parameters t in 0..1 where the line meets the circle (one when it touches).
  std::vector<double> CircleRoots(const CIntegerPoint& centre, double squaredRadius) const;

  std::vector<CIntersection> m_vecIntersections;
  CIntegerPoint m_end1;
  CIntegerPoint m_end2;
  CIntegerRect m_extents;
  int m_nKeepAll;
};
