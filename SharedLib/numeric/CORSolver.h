#pragma once
// The centre of rotation of an excavator's house, found from the positions of a sensor on the
// house while the operator swings it: a plane fitted through the positions, a circle fitted in
// that plane, and a three-state machine (NoGuidance, Converging, Guidance) that decides when the
// fit is good enough to guide with and keeps checking it while guiding. Derived solvers set the
// thresholds from their settings, supply the radius-error filter, report progress and state
// changes, and feed positions. One thread uses a solver; it has no lock.

#include <memory>
#include <vector>

#include <boost/circular_buffer.hpp>

#include "SharedLib/numeric/CircleFit.h"
#include "SharedLib/numeric/Coord.h"
#include "SharedLib/numeric/LowPassFilter.h"

// dz = a dx + b dy + c relative to the origin; absent when a, b, c are 1e308.
struct CirclePlane {
  double m_dA = kNoValue;
  double m_dB = kNoValue;
  double m_dC = kNoValue;
  C3DCoord m_origin;
};

// The buffered positions, oldest first. A ring that keeps its storage: once it has grown to the
// buffer limit, adding a position and dropping the oldest allocate nothing.
using CORPointBuffer = boost::circular_buffer<C3DCoord>;

// The least-squares plane through the points (relative to the oldest); absent below 3 points
// or for a singular system.
CirclePlane FitPlaneToPoints(const CORPointBuffer& points);

class CCORSolver {
 public:
  enum EState { eNoGuidance = 0, eConverging = 1, eGuidance = 2 };

  explicit CCORSolver(double expectedRadius);
  virtual ~CCORSolver() = default;

  virtual void Reset();
  virtual void AddPosition(const C3DCoord& position);
  // Fraction 0 to 1 of the swing collected so far.
  virtual void ReportProgress(double /*fraction*/) {}
  virtual void SetState(int state) { m_nState = state; }

  // A measured normal fixes the plane's tilt instead of fitting it; a normal with a 1e308
  // component switches back to fitting.
  void SetPlaneNormal(const C3DCoord& normal);
  // Replaces the points, fits them and enters Guidance (when there is at least one).
  void LoadPoints(const std::vector<C3DCoord>& points);

  C3DCoord GetCentre() const { return m_centre; }
  C3DCoord GetCentreWithOffset() const;
  bool HasPoints() const { return !m_points.empty(); }
  const char* GetStateName() const;

  // The radius the fit is checked against (the mast's distance from the centre in the
  // measure-up); 1e308 while it is not known.
  void SetMeasuredRadius(double radius) { m_dExpectedRadius = radius; }
  double GetMeasuredRadius() const { return m_dExpectedRadius; }

  int GetState() const { return m_nState; }
  double GetResidual() const { return m_dResidual; }
  double GetCoverage() const { return m_dCoverage; }
  double GetRadiusError() const { return m_dRadiusError; }
  double GetFilteredRadiusError() const { return m_dFilteredRadiusError; }
  double GetFittedRadius() const { return m_circle.m_dRadius; }
  const CirclePlane& GetPlane() const { return m_plane; }
  const CORPointBuffer& GetPoints() const { return m_points; }
  C3DCoord GetLastPosition() const { return m_lastPosition; }
  void SetHeightOffset(double offset) { m_dHeightOffset = offset; }

 protected:
  void Fit(bool withCoverage);
  // For a derived solver that corrects the buffered points in place before a fit.
  CORPointBuffer& GetMutablePoints() { return m_points; }
  double GetHeightOffset() const { return m_dHeightOffset; }

  // Thresholds, set by the derived solver (metres, radians, counts).
  double m_dNoGuidanceSpacing = 0;
  double m_dConvergingSpacing = 0;
  double m_dGuidanceSpacing = 0;
  double m_dRadiusTolerance = 0;      // to enter and stay in Converging
  double m_dRadiusAccuracyLimit = 0;  // fitted radius against the expected one
  double m_dFilteredErrorLimit = 0;   // to stay in Guidance
  int m_nMinimumFitCount = 0;
  int m_nMinimumGuidanceCount = 0;
  double m_dRequiredCoverage = 0;
  int m_nMaximumPoints = 0;

  std::unique_ptr<LowPassFilter> m_pRadiusErrorFilter;

 private:
  void AddInNoGuidance(const C3DCoord& position);
  void AddInConverging(const C3DCoord& position);
  void AddInGuidance(const C3DCoord& position);
  // Appends unless the position is within the spacing of the newest point; false when ignored.
  bool AppendSpaced(const C3DCoord& position, double spacing);

  int m_nState = eNoGuidance;
  C3DCoord m_lastPosition;
  bool m_bFitPlane = true;
  double m_dHeightOffset = 0;
  CirclePlane m_plane;
  FittedCircle m_circle;
  double m_dResidual = kNoValue;
  C3DCoord m_centre;
  double m_dCoverage = kNoValue;
  double m_dExpectedRadius;
  double m_dRadiusError = kNoValue;
  double m_dFilteredRadiusError = kNoValue;
  CORPointBuffer m_points;  // oldest first
  // Scratch of the fit, kept so that a fit allocates nothing once they have grown: the points in
  // the plane and their directions about the centre.
  std::vector<Point2D> m_flat;
  std::vector<double> m_directions;
};
