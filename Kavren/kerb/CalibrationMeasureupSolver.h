#pragma once
// CCalibrationMeasureupSolver: the kerb-and-gutter machine's measure-up. The machine is measured
// once at installation (installation space), every day with the total station (daily space), and
// its mould is described in mould space. The solver fits the installation geometry onto the
// daily measurements (refining the target centres and the rear mast's sideshift until the fit
// stops changing), fits the mould onto its daily points, and expresses what the positioning
// needs in one machine frame (CCalibrationMeasureupSolution). Metres; 1e308 is absent.
//
// Runs synchronously on the caller's thread and keeps nothing between calls but its input.

#include <memory>

#include "Kavren/messages/CalibrationMeasureupSolution.h"
#include "SharedLib/numeric/Transform.h"

struct CCalibrationMeasureupInput {
  C3DCoord m_frontMastDirection;   // unit, installation space
  C3DCoord m_rearMastDirection;    // unit, installation space
  C3DCoord m_frontTarget;          // front target centre, installation space
  C3DCoord m_rearTopAtMinimum;     // rear mast top at minimum sideshift
  C3DCoord m_rearTopAtMaximum;     // rear mast top at maximum sideshift
  C3DCoord m_rearTargetAtMinimum;  // rear target centre at minimum sideshift
  C3DCoord m_installationBodyPoint;
  bool m_bHasSideshift = false;
  // Mould space: the current mould's three reference points, its exit and its back point.
  C3DCoord m_moldPoint1, m_moldPoint2, m_moldPoint3, m_moldExit, m_moldBackPoint;
  // Daily space.
  C3DCoord m_dailyMoldPoint1, m_dailyMoldPoint2, m_dailyMoldPoint3;
  C3DCoord m_dailyFrontStrike, m_dailyBodyPoint, m_dailyRearStrike;
};

class CCalibrationMeasureupSolver {
 public:
  CCalibrationMeasureupInput m_input;

  // A fresh solution, or empty when the measurements do not make one (logged, except for mast
  // directions that are not unit vectors and a mould whose exit and back point coincide in plan).
  std::shared_ptr<CCalibrationMeasureupSolution> Solve() const;
};

// The geometry the solver is made of.
namespace measureup {

// The rotation by the angle (negated when reverse) about the unit axis; 16 absent values for an
// absent angle.
Transform4 RotationAboutAxis(const C3DCoord& axis, double angle, bool reverse);
// The angle about the unit axis n whose negative turns the plane of (n, u) into that of (n, v);
// 1e308 when there is none.
double AngleAboutAxis(const C3DCoord& n, const C3DCoord& u, const C3DCoord& v);
// T with T P0 = Q0 exactly, the edge P0P1 along Q0Q1 and the planes of the three points agreeing;
// false when the points do not fix it.
bool FitThreePoints(const C3DCoord q[3], const C3DCoord p[3], Transform4* transform);
// The largest |T Pi - Qi|.
double FitError(const Transform4& transform, const C3DCoord q[3], const C3DCoord p[3]);
// The sum over the 16 elements of (A - B)^2.
double TransformDifferenceSquared(const Transform4& a, const Transform4& b);

}  // namespace measureup
