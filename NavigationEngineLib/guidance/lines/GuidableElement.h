#pragma once
// The pieces of a guidable line: the start point, straight segments, gaps, smoothed (cubic)
// segments, circular arcs and full circles. Elements form a chain; each stores only its own end
// point and takes its start from the previous element, so neighbours always join exactly.
//
// Points are integer points (0.0001 m units); distances and offsets are doubles in integer units.
// Directions are azimuths in radians: 0 along +y, increasing clockwise, pi/2 - atan2(dy, dx) of a
// vector. The no-value marker is 1e308 (doubles) and 1e38 (the 32-bit float cross slopes); every
// operation that cannot give a value returns the marker, never a NaN or an infinity.
//
// Ownership: elements are owned by their line and deleted by it; a finished chain is never
// changed, so any number of threads may call the const operations at once.

#include <cstdint>
#include <string>
#include <utility>

#include "SharedLib/numeric/IntegerPoint.h"
#include "SharedLib/numeric/IntegerRect.h"

class CCrossSectionBuilder;
class CPlanViewPolyline;
class CSectionCutLine;
struct CDesignBoundaryParameters;

// Where a point lies against an element.
enum EElementLocation : int {
  eBeforeStart = 0,
  eAfterEnd = 1,
  eAlongside = 2,
  eNotComputed = 3,
};

using GuidableCrossSlopes = std::pair<float, float>;  // left, right; 1e38 = none

class CGuidableElement {
 public:
  static constexpr int32_t kCutLineIdentifier = 2147483644;

  // Links previous.next to this element when there is a previous one.
  explicit CGuidableElement(CGuidableElement* previous);
  CGuidableElement(const CGuidableElement&) = delete;
  CGuidableElement& operator=(const CGuidableElement&) = delete;
  virtual ~CGuidableElement() = default;

  virtual CIntegerPoint GetEndPoint() const = 0;
  virtual double GetDirectionAtPoint(const CIntegerPoint& point) const;
  virtual double GetDirectionAt(double parameter) const = 0;
  virtual double GetCurvatureAt(double parameter) const = 0;
  virtual void GetPointAt(CIntegerPoint& point, double parameter) const = 0;
  virtual bool IsOnRight(const CIntegerPoint& point) const = 0;
  virtual void CollectSegments(CSectionCutLine& cutLine) const = 0;
  // The distance from the point to the element (to the nearer end when the point lies beyond it).
  virtual double Locate(const CIntegerPoint& point, double& parameter, double& offset,
                        EElementLocation& code) const = 0;
  virtual double GetStartStation() const;
  virtual double GetEndStation() const;
  double GetStationLength() const;
  double GetStationAt(double parameter) const;
  virtual GuidableCrossSlopes GetStartCrossSlopes() const;
  virtual GuidableCrossSlopes GetEndCrossSlopes() const;
  virtual bool IsGap() const { return false; }
  virtual bool IsPointElement() const { return false; }
  // The element's run-time type name: its kind, and with attribute layers the layers' template
  // names around it, innermost first ("CGuidableElementWithElevation<CGuidableArc>").
  virtual std::string GetClassName() const = 0;
  virtual double GetLength() const = 0;
  virtual double GetParameterAt(const CIntegerPoint& point) const;
  virtual double GetStartElevation() const;
  virtual double GetEndElevation() const;

  // The corridor of a 3D line (DesignBoundary.h): only straight segments with the design-boundary
  // layer have a piece of it; every other element adds nothing and continues no cut.
  virtual void BuildDesignBoundary(const CDesignBoundaryParameters&) {}
  virtual void AppendLeftBoundary(CPlanViewPolyline&) const {}
  virtual void AppendRightBoundaryReversed(CPlanViewPolyline&) const {}
  virtual void AddCrossSection(CCrossSectionBuilder&) const {}
  // True when the section also crosses the piece's start (end) cap inside the half-width.
  virtual bool ContinueCrossSectionBackward(CCrossSectionBuilder&) const { return false; }
  virtual bool ContinueCrossSectionForward(CCrossSectionBuilder&) const { return false; }

  // The previous element's end point; a start point's own point.
  CIntegerPoint GetStartPoint() const { return m_pPrevious ? m_pPrevious->GetEndPoint() : GetEndPoint(); }
  CGuidableElement* GetNext() const { return m_pNext; }
  CGuidableElement* GetPrevious() const { return m_pPrevious; }
  const CIntegerRect& GetBounds() const { return m_bounds; }

 protected:
  CIntegerRect m_bounds;

 private:
  CGuidableElement* m_pNext = nullptr;
  CGuidableElement* m_pPrevious;
};

// The head of a chain: the start vertex of the first element, which answers direction, curvature
// and side for the element after it.
class CStartPoint : public CGuidableElement {
 public:
  std::string GetClassName() const override { return "CStartPoint"; }
  explicit CStartPoint(const CIntegerPoint& point) : CGuidableElement(nullptr), m_point(point) {}

  CIntegerPoint GetEndPoint() const override { return m_point; }
  double GetDirectionAt(double parameter) const override;
  double GetCurvatureAt(double parameter) const override;
  void GetPointAt(CIntegerPoint& point, double) const override { point = m_point; }
  bool IsOnRight(const CIntegerPoint& point) const override;
  void CollectSegments(CSectionCutLine&) const override {}
  double Locate(const CIntegerPoint& point, double& parameter, double& offset, EElementLocation& code) const override;
  bool IsPointElement() const override { return true; }
  double GetLength() const override { return 1e308; }
  double GetStartElevation() const override { return GetEndElevation(); }

 protected:
  CIntegerPoint m_point;
};

class CGuidableLineSegment : public CGuidableElement {
 public:
  std::string GetClassName() const override { return "CGuidableLineSegment"; }
  CGuidableLineSegment(CGuidableElement* previous, const CIntegerPoint& end);

  CIntegerPoint GetEndPoint() const override { return m_end; }
  double GetDirectionAt(double parameter) const override;
  double GetCurvatureAt(double) const override { return 0.0; }
  void GetPointAt(CIntegerPoint& point, double parameter) const override;
  bool IsOnRight(const CIntegerPoint& point) const override;
  void CollectSegments(CSectionCutLine& cutLine) const override;
  double Locate(const CIntegerPoint& point, double& parameter, double& offset, EElementLocation& code) const override;
  double GetLength() const override;

 private:
  CIntegerPoint m_end;
};

// A straight piece between two members that do not meet; it carries no guidance.
class CNonGuidableGap : public CGuidableLineSegment {
 public:
  std::string GetClassName() const override { return "CNonGuidableGap"; }
  using CGuidableLineSegment::CGuidableLineSegment;

  double GetDirectionAt(double) const override { return 1e308; }
  void GetPointAt(CIntegerPoint&, double) const override {}
  bool IsOnRight(const CIntegerPoint&) const override { return false; }
  void CollectSegments(CSectionCutLine&) const override {}
  double Locate(const CIntegerPoint& point, double& parameter, double& offset, EElementLocation& code) const override;
  bool IsGap() const override { return true; }
};

// The cubic v = h(u) = a u - (2a + b) u^2 + (a + b) u^3 over the chord (u along it from 0 to 1,
// v to the left of it, both in chord lengths): h(0) = h(1) = 0, h'(0) = a, h'(1) = b. Side and
// curvature are the chord's; Locate is negative between the chord and the curve, so the side
// rule of the line still puts such a point on the correct side of the curve.
class CGuidableSmoothedLineSegment : public CGuidableLineSegment {
 public:
  std::string GetClassName() const override { return "CGuidableSmoothedLineSegment"; }
  CGuidableSmoothedLineSegment(CGuidableElement* previous, const CIntegerPoint& end, double a, double b);

  double GetDirectionAt(double parameter) const override;
  void GetPointAt(CIntegerPoint& point, double parameter) const override;
  void CollectSegments(CSectionCutLine& cutLine) const override;
  double Locate(const CIntegerPoint& point, double& parameter, double& offset, EElementLocation& code) const override;
  double GetLength() const override { return m_dChordLength; }

  double GetStartCoefficient() const { return m_dA; }
  double GetEndCoefficient() const { return m_dB; }

 private:
  double m_dA;
  double m_dB;
  double m_dSquaredChordLength;
  double m_dChordLength;
};

// A circular arc from the previous element's end to its own end about a centre, clockwise unless
// built counter-clockwise. Its radius is the start's distance from the centre; the creator
// (CreateGuidableArc) builds a straight segment instead when radius or sweep is 0.
class CGuidableArc : public CGuidableElement {
 public:
  std::string GetClassName() const override { return "CGuidableArc"; }
  CGuidableArc(CGuidableElement* previous, const CIntegerPoint& end, const CIntegerPoint& centre, bool clockwise);

  CIntegerPoint GetEndPoint() const override { return m_end; }
  double GetDirectionAtPoint(const CIntegerPoint& point) const override;
  // Only the two ends have a direction; any other parameter gives 1e308.
  double GetDirectionAt(double parameter) const override;
  double GetCurvatureAt(double) const override;
  void GetPointAt(CIntegerPoint& point, double parameter) const override;
  bool IsOnRight(const CIntegerPoint& point) const override;
  void CollectSegments(CSectionCutLine& cutLine) const override;
  // The parameter is 1e308: arcs give none.
  double Locate(const CIntegerPoint& point, double& parameter, double& offset, EElementLocation& code) const override;
  double GetLength() const override { return m_dRadius * m_dSweep; }
  double GetParameterAt(const CIntegerPoint& point) const override;

  const CIntegerPoint& GetCentre() const { return m_centre; }
  bool IsClockwise() const { return m_bClockwise; }
  double GetRadius() const { return m_dRadius; }
  double GetSweep() const { return m_dSweep; }
  // 2 when the pseudo-angle lies within the arc, else 1 when it is nearer the end, 0 the start.
  EElementLocation SpanTest(double pseudoAngle) const;

 private:
  CIntegerPoint m_end;
  CIntegerPoint m_centre;
  bool m_bClockwise;
  double m_dSquaredRadius;
  double m_dRadius;
  double m_dStartPseudoAngle;
  double m_dEndPseudoAngle;
  double m_dSweep;
};

// A full circle, clockwise, as the only element of a circle line; its point is the centre and its
// bounding rectangle stays empty. Parameters run counter-clockwise from +x as a fraction of a turn.
class CGuidableCircle : public CStartPoint {
 public:
  std::string GetClassName() const override { return "CGuidableCircle"; }
  CGuidableCircle(const CIntegerPoint& centre, const CIntegerPoint& pointOnCircle);

  double GetDirectionAt(double parameter) const override;
  double GetCurvatureAt(double) const override;
  void GetPointAt(CIntegerPoint& point, double parameter) const override;
  bool IsOnRight(const CIntegerPoint& point) const override;
  void CollectSegments(CSectionCutLine& cutLine) const override;
  double Locate(const CIntegerPoint& point, double& parameter, double& offset, EElementLocation& code) const override;
  double GetLength() const override;

  double GetRadius() const { return m_dRadius; }

 private:
  double m_dRadius;
};
