#pragma once
// CSectionDesignEntities: what the cross-section and profile records share. The section runs
// along m_dDirection (an azimuth in radians, clockwise from +y; 1e308 until set);
// m_dOriginalDirection keeps the direction before the last change so that a section built along
// the blade can be turned back to the machine's own direction.
//
// Section coordinates are (horizontal distance along the section from its centre, elevation) in
// metres. The engines add the design's lines to m_Polylines; each polyline holds its points and
// rays (half-lines such as a plane's extension beyond the last point).

#include <cstdint>
#include <string>
#include <vector>

#include "SharedLib/numeric/Coord.h"
#include "SharedLib/numeric/Numeric.h"

struct CSectionPoint {
  // The identifier of a point that belongs to no element, and the colour of the points the
  // engines and the processor add.
  static constexpr int32_t kNoElement = 0x7FFFFFFF;
  static constexpr int32_t kDesignColour = 18;

  double m_dAlong = 0;
  double m_dHeight = 0;
  int32_t m_nIdentifier = 0;
  std::string m_strLabel;
  int32_t m_nValue = 0;
  int32_t m_nColour = 0;
};

// A half-line in the section plane: angle 0 points to growing distance, pi backwards, positive
// angles rise. A length of 1e308 is unbounded.
struct CSectionRay {
  double m_dStartAlong = 0;
  double m_dStartHeight = 0;
  double m_dAngle = 0;
  int32_t m_nSideSlopeMode = 0;
  double m_dLength = kNoValue;
};

struct CSectionPolyline {
  // A design point: no element, no label, the design colour.
  void AddDesignPoint(double along, double height, std::string label = std::string()) {
    m_vecPoints.push_back(
        {along, height, CSectionPoint::kNoElement, std::move(label), 0, CSectionPoint::kDesignColour});
  }
  void AddRay(double along, double height, double angle, double length = kNoValue) {
    m_vecRays.push_back({along, height, angle, 0, length});
  }

  std::vector<CSectionPoint> m_vecPoints;
  std::vector<CSectionRay> m_vecRays;
};

class CSectionDesignEntities {
 public:
  virtual ~CSectionDesignEntities() = default;

  // Set by the engine that fills the record: 0 a surface cut, 1 a plane design.
  int m_nKind = 0;
  std::vector<CSectionPolyline> m_Polylines;
  // Plan position of the section centre (z = 0).
  C3DCoord m_Centre;
  // Set by an engine whose section faces the design's own direction (the road's, cut square to
  // its alignment); the blade projection's sign follows it.
  bool m_bFacingDesign = false;
  double m_dDirection = kNoValue;
  double m_dOriginalDirection = kNoValue;
};
