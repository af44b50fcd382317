/*
 * Finds the attitude of the machine on the day from three strike points and expresses its target,
 * mould and mast geometry in a level machine frame. FitThreePoints, built on AngleAboutAxis and
 * RotationAboutAxis, gives the transform from installation space to daily space. Solve repeats
 * that fit, because the target centres depend on the attitude and the attitude on the centres. It
 * then fits the mould, takes it back to minimum sideshift and builds the axes from two mould
 * points. A failed step ends in a null result.
 */
#include "Kavren/kerb/CalibrationMeasureupSolver.h"

#include <cmath>

#include "Kavren/kerb/CoordText.h"
#include "Kavren/kerb/SideshiftSolver.h"
#include "Kavren/kerb/TargetCentre.h"
#include "SharedLib/numeric/Geometry.h"
#include "SharedLib/time/VirtualTick.h"
#include "SharedLib/trace/Trace.h"
#include "SharedLib/trace/TraceText.h"

namespace {

TraceHandle Level(LONG level) { return TraceHandle{GetDefaultTraceCategory(), level}; }

constexpr int kMaximumIterations = 20;
// Limit on the root of the summed squares of the sixteen element changes and the sideshift change.
// Rotation elements and lengths are mixed unscaled, so changing the length unit changes how strict
// it is.
constexpr double kConvergedChange = 1e-8;

// The tolerance is on the squared length: a length of 1.000001 squares to about 1.000002 and is
// refused.
bool IsUnit(const C3DCoord& d) { return std::fabs(Dot(d, d) - 1.0) <= 1e-9; }

// The sideshift error block, one log entry.
void LogSideshiftFailure(double minDistance, double maxDistance, double length, double strikeDistance, int iteration) {
  TraceText text(GetDefaultTraceCategory(), eTraceError);
  AppendTraceLine(text, "Calibration Measureup Solver : Unable to solve for sideshift");
  AppendTraceLine(text, "Sideshift parameters were:");
  AppendTraceLine(text, "    Min distance = %.15lg", minDistance);
  AppendTraceLine(text, "    Max distance = %.15lg", maxDistance);
  AppendTraceLine(text, "    Sideshift length = %.15lg", length);
  AppendTraceLine(text, "    Distance between strikes = %.15lg", strikeDistance);
  // Iteration 0 stands for the solve from the raw strikes, ahead of the loop, which counts from 1.
  if (iteration == 0) {
    AppendTraceLine(text, "    Iteration = initial guess");
  } else {
    AppendTraceLine(text, "    Iteration = %d", iteration);
  }
  FlushTraceText(text);
}

}  // namespace

namespace measureup {

// The axis must have unit length, as nothing here normalises it. A quarter turn about (0,0,1)
// gives At(1,0) = 1 and At(0,1) = -1, which takes X to Y when the matrix multiplies a column
// vector.
Transform4 RotationAboutAxis(const C3DCoord& axis, double angle, bool reverse) {
  Transform4 t = IdentityMatrix4();
  // Tested before the sign change, since a negated kNoValue would no longer compare equal to it.
  if (angle == kNoValue) return NoSolutionTransform();
  if (reverse) angle = -angle;
  const double c = std::cos(angle), s = std::sin(angle), k = 1.0 - c;
  const double x = axis.x, y = axis.y, z = axis.z;
  // An absent axis component makes the elements it enters absent.
  auto of = [](std::initializer_list<double> used, double value) {
    for (double u : used)
      if (u == kNoValue) return kNoValue;
    return value;
  };
  t.At(0, 0) = of({x}, c + x * x * k);
  t.At(0, 1) = of({x, y, z}, x * y * k - z * s);
  t.At(0, 2) = of({x, y, z}, x * z * k + y * s);
  t.At(1, 0) = of({x, y, z}, x * y * k + z * s);
  t.At(1, 1) = of({y}, c + y * y * k);
  t.At(1, 2) = of({x, y, z}, y * z * k - x * s);
  t.At(2, 0) = of({x, y, z}, x * z * k - y * s);
  t.At(2, 1) = of({x, y, z}, y * z * k + x * s);
  t.At(2, 2) = of({z}, c + z * z * k);
  return t;
}

// Signed turn about the unit axis n that brings v round to u, with the parts along n ignored. For
// n = Z, v = X, u = Y: w = Y, f = 1, k = X, g = 0, so the result is +pi/2. Swapping u and v
// changes the sign. A v along n has no direction about it and gives kNoValue.
double AngleAboutAxis(const C3DCoord& n, const C3DCoord& u, const C3DCoord& v) {
  C3DCoord w = Cross(n, v);
  if (Length(w) < 1e-9) return kNoValue;
  w.Normalise();
  const double f = Dot(w, u);
  C3DCoord k = Cross(w, n);
  if (!k.Normalise()) return kNoValue;
  const double g = Dot(k, u);
  return std::atan2(f, g);
}

// Takes p to q by a rigid move, not a least-squares one, so the order of the points matters. Point
// 0 lands exactly, point 1 fixes the direction of the first edge, and point 2 fixes just the turn
// about that edge. If the p edge is 2.00 long and the q edge 2.01, point 1 ends 0.01 short. The
// output is written on success alone.
bool FitThreePoints(const C3DCoord q[3], const C3DCoord p[3], Transform4* transform) {
  const C3DCoord a = p[1] - p[0], b = p[2] - p[0];
  const C3DCoord u = q[1] - q[0], v = q[2] - q[0];
  Transform4 t = IdentityMatrix4();
  C3DCoord n = Cross(a, u);
  const double nLength = Length(n);
  if (nLength >= 1e-9) {
    n = n * (1.0 / nLength);
    t = RotationAboutAxis(n, -AngleAboutAxis(n, a, u), false);
  }
  // The third point must go through the first turn before its angle about the edge is measured, or
  // the second turn would start from the wrong position.
  const C3DCoord bTurned = RotateByTransform(t, b);
  const double uLength = Length(u);
  if (uLength < 1e-9) return false;
  const C3DCoord uUnit = u * (1.0 / uLength);
  const double angle = AngleAboutAxis(uUnit, bTurned, v);
  // Collinear points leave the turn about the first edge open: no fit.
  if (angle == kNoValue) return false;
  // The first turn stands on the right so that it acts first; the matrix has no translation yet.
  t = MultiplyTransforms(RotationAboutAxis(uUnit, -angle, false), t);
  if (HasNoValueElement(t)) return false;
  const C3DCoord moved = RotateByTransform(t, p[0]);
  SetTransformColumn(&t, 3, q[0] - moved, 1.0);
  *transform = t;
  return true;
}

// Since the fit puts point 0 on its partner, the error comes from points 1 and 2 and shows how far
// the two triangles differ in shape.
double FitError(const Transform4& transform, const C3DCoord q[3], const C3DCoord p[3]) {
  double largest = 0;
  for (int i = 0; i < 3; ++i) largest = std::fmax(largest, Distance(TransformPoint(transform, p[i]), q[i]));
  return largest;
}

double TransformDifferenceSquared(const Transform4& a, const Transform4& b) {
  double sum = 0;
  for (int i = 0; i < 16; ++i) sum += (a.m_ad[i] - b.m_ad[i]) * (a.m_ad[i] - b.m_ad[i]);
  return sum;
}

}  // namespace measureup

std::shared_ptr<CCalibrationMeasureupSolution> CCalibrationMeasureupSolver::Solve() const {
  using namespace measureup;
  const CCalibrationMeasureupInput& in = m_input;
  // Refused without a log entry. The mast length computed at the end is a dot product with the
  // rear direction, which is a length only if that direction is a unit vector.
  if (!IsUnit(in.m_frontMastDirection) || !IsUnit(in.m_rearMastDirection)) return nullptr;
  WriteTraceIfEnabled(Level(eTraceInfo), "Starting calibration measureup solver");
  const DWORD start = GetCurrentTickCount();

  CSideshiftSolver sideshiftSolver;
  C3DCoord shiftUnit{0, 0, 0};
  double sideshift = 0;
  double minDistance = 0, maxDistance = 0, shiftLength = 0;
  if (in.m_bHasSideshift) {
    // Full travel of the rear mast, read at its top and applied to the rear target. A front target
    // at (0,0,0), a rear one at (3,0,0) and s = (0,4,0) give the solver distances 3 and 5 and
    // length 4.
    const C3DCoord s = in.m_rearTopAtMaximum - in.m_rearTopAtMinimum;
    minDistance = Distance(in.m_frontTarget, in.m_rearTargetAtMinimum);
    maxDistance = Distance(in.m_frontTarget, in.m_rearTargetAtMinimum + s);
    shiftLength = Length(s);
    sideshiftSolver.SetUpSideshift(minDistance, maxDistance, shiftLength);
    // With no travel the direction stays zero, which avoids a division by zero and leaves the rear
    // target in place.
    if (shiftLength > 0) shiftUnit = s * (1.0 / shiftLength);
    const double strikes = Distance(in.m_dailyFrontStrike, in.m_dailyRearStrike);
    // First guess: the strikes stand in for the target centres, which need an attitude not yet
    // known.
    sideshift = sideshiftSolver.SolveSideshift(strikes);
    if (sideshift == kNoValue) {
      LogSideshiftFailure(minDistance, maxDistance, shiftLength, strikes, 0);
      return nullptr;
    }
  }

  // The order front, rear, body must match that of q. Only the rear point moves with the
  // sideshift.
  auto installationPoints = [&](double shift, C3DCoord p[3]) {
    p[0] = in.m_frontTarget;
    p[1] = in.m_rearTargetAtMinimum + shiftUnit * shift;
    p[2] = in.m_installationBodyPoint;
  };
  C3DCoord q[3] = {in.m_dailyFrontStrike, in.m_dailyRearStrike, in.m_dailyBodyPoint};
  C3DCoord p[3];
  installationPoints(sideshift, p);
  Transform4 t;
  if (!FitThreePoints(q, p, &t)) {
    WriteTraceIfEnabled(Level(eTraceError),
                        "Calibration Measureup Solver : Unable to find matching basis for initial iteration");
    return nullptr;
  }

  double installationError = 0;
  bool converged = false;
  // At least one refinement runs before convergence can be accepted, and a twentieth round that
  // converges still counts.
  for (int iteration = 1; iteration <= kMaximumIterations && !converged; ++iteration) {
    // The centres are worked out afresh from the raw strikes in each round, so corrections do not
    // add up. The mast directions are in installation space and are turned by the previous round's
    // fit.
    const C3DCoord front = TargetCentre(in.m_dailyFrontStrike, RotateByTransform(t, in.m_frontMastDirection));
    const C3DCoord rear = TargetCentre(in.m_dailyRearStrike, RotateByTransform(t, in.m_rearMastDirection));
    double sideshiftChange2 = 0;
    if (in.m_bHasSideshift) {
      const double centres = Distance(front, rear);
      const double next = sideshiftSolver.SolveSideshift(centres);
      if (next == kNoValue) {
        LogSideshiftFailure(minDistance, maxDistance, shiftLength, centres, iteration);
        return nullptr;
      }
      sideshiftChange2 = (next - sideshift) * (next - sideshift);
      sideshift = next;
    }
    // The body point q[2] keeps its measured value throughout.
    q[0] = front;
    q[1] = rear;
    installationPoints(sideshift, p);
    Transform4 next;
    if (!FitThreePoints(q, p, &next)) {
      WriteTraceIfEnabled(Level(eTraceError),
                          "Calibration Measureup Solver : Unable to find matching basis for iteration %d", iteration);
      return nullptr;
    }
    // A squared transform change of 9e-18 and a squared sideshift change of 16e-18 give 5e-9,
    // which is converged.
    const double change = std::sqrt(TransformDifferenceSquared(next, t) + sideshiftChange2);
    installationError = FitError(next, q, p);
    t = next;
    WriteTraceIfEnabled(Level(eTraceInfo), "Iteration %d, change magnitude = %.15lg, error = %.15lg", iteration, change,
                        installationError);
    converged = change < kConvergedChange;
  }
  if (!converged) {
    WriteTraceIfEnabled(Level(eTraceError), "Calibration Measureup Solver : Iteration did not converge");
    return nullptr;
  }
  WriteTraceIfEnabled(Level(eTraceInfo), "Calculated sideshift = %.15lg", sideshift);

  const C3DCoord moldDaily[3] = {in.m_dailyMoldPoint1, in.m_dailyMoldPoint2, in.m_dailyMoldPoint3};
  const C3DCoord moldSpace[3] = {in.m_moldPoint1, in.m_moldPoint2, in.m_moldPoint3};
  Transform4 m;
  if (!FitThreePoints(moldDaily, moldSpace, &m)) {
    WriteTraceIfEnabled(
        Level(eTraceError),
        "Calibration Measureup Solver : Unable to find matching basis for mold to daily transformation");
    return nullptr;
  }
  // Taken before the mould is moved back to minimum sideshift, because after that it no longer
  // lies on the measured daily points.
  const double moldError = FitError(m, moldDaily, moldSpace);
  if (in.m_bHasSideshift) {
    // The mould moves with the rear mast: take it at minimum sideshift.
    const C3DCoord shift = RotateByTransform(t, shiftUnit * sideshift);
    SetTransformColumn(&m, 3, GetTransformColumn(m, 3) - shift, 1.0);
  }

  const C3DCoord exit = TransformPoint(m, in.m_moldExit);
  const C3DCoord back = TransformPoint(m, in.m_moldBackPoint);
  // Machine Y is the level direction from the mould exit to the back point. If one is straight
  // above the other there is no heading, and the result is null.
  C3DCoord y{back.x - exit.x, back.y - exit.y, 0};
  if (!y.Normalise()) return nullptr;
  C3DCoord x;
  if (!SolveUnitVectorForDot(y, 0.0, 0.0, false, &x)) {
    WriteTraceIfEnabled(Level(eTraceError),
                        "Calibration Measureup Solver : Unable to find vector with slope 0.0 perpendicular to %s",
                        KerbCoordText(y).c_str());
    return nullptr;
  }
  x = x * -1.0;  // the solve gives the level vector on the left of Y; the machine's X is on its right
  // With Y = (0,1,0) and X = (1,0,0) this gives (0,0,1), so Z points up.
  C3DCoord z = Cross(x, y);
  if (!z.Normalise()) {
    WriteTraceIfEnabled(Level(eTraceError),
                        "Calibration Measureup Solver : Machine space vectors X:%s and Y:%s are colinear",
                        KerbCoordText(x).c_str(), KerbCoordText(y).c_str());
    return nullptr;
  }

  WriteTraceIfEnabled(
      Level(eTraceInfo),
      "Calibration Measureup Solver : Error of mold space to daily space transformation matrix = %.15lg", moldError);
  WriteTraceIfEnabled(
      Level(eTraceInfo),
      "Calibration Measureup Solver : Error of daily space to installation space transformation matrix = "
      "%.15lg",
      installationError);
  WriteTraceIfEnabled(Level(eTraceInfo),
                      "We have achieved normality, anything you still cannot deal with is therefore your own problem.");

  auto result = std::make_shared<CCalibrationMeasureupSolution>();
  const C3DCoord origin = TransformPoint(t, in.m_rearTargetAtMinimum);
  // Projects a daily-space vector on the machine axes without moving it, so positions need the
  // origin subtracted first while directions go in as they are. With Y along daily (1,0,0), X is
  // (0,-1,0) and the offset (2,1,0) becomes (-1,2,0).
  auto machine = [&](const C3DCoord& w) { return C3DCoord{Dot(x, w), Dot(y, w), Dot(z, w)}; };
  result->m_frontTarget = machine(TransformPoint(t, in.m_frontTarget) - origin);
  result->m_moldExit = machine(exit - origin);
  result->m_moldBackPoint = machine(back - origin);
  result->m_sideshiftDirection = in.m_bHasSideshift ? machine(RotateByTransform(t, shiftUnit)) : C3DCoord{0, 0, 0};
  result->m_dSideshift = in.m_bHasSideshift ? sideshift : 0.0;
  result->m_rearMastDirection = machine(RotateByTransform(t, in.m_rearMastDirection));
  result->m_frontMastDirection = machine(RotateByTransform(t, in.m_frontMastDirection));
  // Signed distance along the rear mast from the rear target at minimum sideshift, the origin
  // here, to the foot of the perpendicular from the mould exit.
  result->m_dRearMastLength = Dot(result->m_moldExit, result->m_rearMastDirection);
  result->m_dInstallationFitError = installationError;
  result->m_dMoldFitError = moldError;
  // Row layout, with the translation in the last row, unlike Transform4, which holds it in column
  // 3. This frame's origin is the mould exit at minimum sideshift, not the rear target the points
  // above are measured from.
  const C3DCoord rows[4] = {x, y, z, exit};
  for (int r = 0; r < 4; ++r) {
    result->m_adMachineFrame[r][0] = rows[r].x;
    result->m_adMachineFrame[r][1] = rows[r].y;
    result->m_adMachineFrame[r][2] = rows[r].z;
    result->m_adMachineFrame[r][3] = r == 3 ? 1.0 : 0.0;
  }
  // The subtraction is unsigned, so the duration stays right if the tick count wraps during the
  // solve.
  WriteTraceIfEnabled(Level(eTraceInfo), "Calibration Measureup Solver : Completed in %dms",
                      static_cast<int>(GetCurrentTickCount() - start));
  return result;
}
