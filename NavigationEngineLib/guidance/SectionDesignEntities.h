#pragma once
// CSectionDesignEntities: the record the cross-section and profile views draw, built by the
// navigation processor for one machine position and published read-only. Section coordinates
// are (distance along the section from its centre, elevation) in metres. The section runs along
// m_dDirection (an azimuth in radians, clockwise from +y; 1e308 until set); m_dOriginalDirection
// keeps the direction before the last change so that a section built along the blade can be
// turned back to the machine's own direction.
//
// The empty record (default constructed: the empty flag set, time stamp 0) stands for nothing
// to draw. Once published a record is never changed while anyone but its maker holds it; a
// maker may recycle a record that only it still holds for a later position.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "SharedLib/numeric/Coord.h"
#include "SharedLib/numeric/Numeric.h"
#include "host/win/WinTypes.h"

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

// A half-line in the section plane, from a start, at an angle (0 towards growing distance, pi
// backwards, positive angles rise), for a length (1e308 unbounded).
struct CSectionRay {
  double m_dStart = 0;
  double m_dStartElevation = 0;
  double m_dAngle = 0;
  int m_nSideSlopeMode = 0;  // the road side-slope mode the ray was drawn with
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
  static constexpr int kExcavatorPairs = 5;

  // The empty record.
  CSectionDesignEntities() = default;
  // A record for the position of that tick.
  explicit CSectionDesignEntities(DWORD timeStamp) : m_bEmpty(false), m_nTimeStamp(timeStamp) {}
  virtual ~CSectionDesignEntities() = default;

  // Adds d to every distance (points, rays, the selected line and points); with the header also
  // to the tips and excavator pairs, and moves the centre back by d along the direction, so that
  // the distances stay measured from it.
  void ShiftSection(double d, bool header);
  // Turns the section to the direction a with the lateral factor b: with delta = old direction
  // - a, (x, y) -> (x cos delta, x b sin delta + y). A factor of 1e308 only sets the direction.
  void RotateSection(double a, double b);

  // Makes the record what CSectionDesignEntities(timeStamp) makes, keeping the buffers of its
  // polylines for the ones AddPolyline adds next, so that a record reused position after
  // position stops allocating once its polylines have reached their sizes.
  void Recycle(DWORD timeStamp);
  // A new, empty polyline at the end of m_Polylines, on the buffers of a recycled one if any.
  CSectionPolyline& AddPolyline();

  bool m_bEmpty = true;
  // Set by the engine that fills the record: 0 a surface cut, 1 a plane design.
  int m_nKind = 0;
  double m_dLeftTip[2] = {kNoValue, kNoValue};
  double m_dRightTip[2] = {kNoValue, kNoValue};
  double m_dHeading = kNoValue;
  double m_dDesignAzimuth = kNoValue;
  double m_dMachinePitch = kNoValue;
  double m_adExcavatorPairs[kExcavatorPairs][2] = {
      {kNoValue, kNoValue}, {kNoValue, kNoValue}, {kNoValue, kNoValue}, {kNoValue, kNoValue}, {kNoValue, kNoValue}};
  int32_t m_nExcavatorValue = 0;
  std::vector<CSectionPolyline> m_Polylines;
  std::optional<std::vector<CSectionPoint>> m_pSelectedPoints;
  std::optional<CSectionPolyline> m_pSelectedLine;
  int m_nVerticalResult = 0;
  // Set by an engine whose section faces the design's own direction (the road's, cut square to
  // its alignment); the blade projection's sign follows it.
  bool m_bFacingDesign = false;
  // Plan position of the section centre.
  C3DCoord m_Centre{kNoValue, kNoValue, kNoValue};
  DWORD m_nTimeStamp = 0;
  double m_dScale = 1.0;
  double m_dDirection = kNoValue;
  double m_dOriginalDirection = kNoValue;

 private:
  // The polylines of earlier positions, emptied, with their buffers.
  std::vector<CSectionPolyline> m_vecSparePolylines;
};
