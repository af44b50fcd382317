#pragma once
// The corridor of a 3D guidance line: a band of half-width w either side of its straight
// segments, with mitred corners, outlined in the plan view (left side forwards, right side
// backwards) and cut across at the machine for the cross-section view.
//
// World coordinates are metres; directions azimuths in radians (0 along +y, clockwise), the
// direction a giving the unit vector (sin a, cos a). Only straight segments with both elevations
// have a corridor piece; every other element adds nothing.

#include <vector>

#include "NavigationEngineLib/guidance/CrossSectionDesignEntities.h"
#include "SharedLib/numeric/Coord.h"
#include "SharedLib/numeric/IntegerSpace.h"

class CGuidableElement;
class CPlanViewPolyline;

struct CDesignBoundaryParameters {
  CIntegerSpace m_space;
  double m_dHalfWidth = 0;
  double m_dMitreLimitRadius = 0;
};

// The state of one cross-section cut: the section line through (x0, y0) in direction theta, the
// profile collected so far, and the target that receives it.
class CCrossSectionBuilder {
 public:
  static constexpr int32_t kPointIdentifier = 2147483647;
  static constexpr int32_t kPointColour = 18;

  CCrossSectionBuilder(CCrossSectionDesignEntities& target, double x0, double y0, double halfWidth);

  // Adds the point where the edge strictly crosses the section line; true when it was added
  // within the half-width.
  bool Cross(const C3DCoord& p1, const C3DCoord& p2);
  // Clips the profile's ends to the half-width and hands a profile with points to the target.
  void Finish();
  const SectionProfile& GetProfile() const { return m_vecProfile; }
  void ReverseProfile();

 private:
  double Across(const C3DCoord& p) const;
  double Along(const C3DCoord& p) const;

  CCrossSectionDesignEntities* m_pTarget;
  SectionProfile m_vecProfile;
  double m_dX0;
  double m_dY0;
  double m_dZ0 = 0;
  double m_dCos;
  double m_dSin;
  double m_dHalfWidth;
};

// The corridor piece of one straight segment: its left and right boundary points in the
// direction of travel, two each once built.
class CSegmentDesignBoundary {
 public:
  // Keeps the points it had when either elevation of the segment is missing.
  void Build(const CGuidableElement& segment, const CDesignBoundaryParameters& parameters);
  void AppendLeft(CPlanViewPolyline& polyline) const;
  void AppendRightReversed(CPlanViewPolyline& polyline) const;
  void EdgeCrossings(CCrossSectionBuilder& builder) const;
  // Right first to left first; the last left to the last right. False without points.
  bool CrossStartCap(CCrossSectionBuilder& builder) const;
  bool CrossEndCap(CCrossSectionBuilder& builder) const;

  const std::vector<C3DCoord>& GetLeft() const { return m_vecLeft; }
  const std::vector<C3DCoord>& GetRight() const { return m_vecRight; }

 private:
  std::vector<C3DCoord> m_vecLeft;
  std::vector<C3DCoord> m_vecRight;
};

// The cut through the corridor at the tracked segment, walking on to the neighbours whose caps
// the section crosses inside the half-width, then finished.
void AddSegmentCrossSection(const CGuidableElement& segment, const CSegmentDesignBoundary& boundary,
                            CCrossSectionBuilder& builder);
