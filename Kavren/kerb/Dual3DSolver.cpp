/*
 * Finds the machine's position and axes from two measured targets, a mean pitch and a mean cross
 * slope. Each of five passes places the target centres using the mast directions of the pass
 * before, solves the axes from the vector between the centres, and turns the mast directions with
 * the new axes. Heading, mould points, filters and the projected rear target are set only after
 * the final frame is accepted. SolveFromTargetVector and SolveFromHeading each set every basis
 * solver input that the other sets, so they can share one solver in any order.
 */
#include "Kavren/kerb/Dual3DSolver.h"

#include <cmath>

#include "Kavren/kerb/CoordText.h"
#include "Kavren/kerb/OrientationKalmanFilter.h"
#include "Kavren/kerb/SideshiftSolver.h"
#include "Kavren/kerb/TargetCentre.h"
#include "Kavren/kerb/TrackHeadingEstimator.h"
#include "Kavren/settings/PavingKeys.h"
#include "SharedLib/trace/Trace.h"
#include "gnc/BladeBasisSolver.h"

namespace {

TraceHandle Level(LONG level) { return TraceHandle{GetDefaultTraceCategory(), level}; }

constexpr double kDegrees = 180.0 / kPi;
// The count is fixed: the change between passes is logged but does not end the loop early.
constexpr int kIterations = 5;
// A solved frame must carry the machine's target vector onto the measured one within this
// distance (metres), and its axes must be unit and square to each other within this tolerance
// (about one degree, more than imposing the measured pitch or cross slope moves an axis on a
// sound set-up); anything further is a solve that did not settle.
constexpr double kMaximumTargetResidual = 0.05;
constexpr double kOrthonormalTolerance = 0.02;

// The absent value 1e308 is itself a finite double, so isfinite alone would let it through.
bool IsFiniteCoord(const C3DCoord& c) {
  return std::isfinite(c.x) && std::isfinite(c.y) && std::isfinite(c.z) && !IsCoordInvalid(c);
}

double Degrees(double radians) { return radians * kDegrees; }

// Keeps v's horizontal direction and gives it the elevation angle, normalised; v.z = 0 and not
// normalised when v has no horizontal length.
void ImposeElevation(C3DCoord* v, double angle) {
  // The negated comparison also takes this exit for NaN. For v = (3, 4, z) and tan(angle) = 0.1,
  // horizontal is 5 and z becomes 0.5 before normalising; afterwards z equals sin(angle).
  const double horizontal = std::hypot(v->x, v->y);
  if (!(horizontal > 1e-9)) {
    v->z = 0;
    return;
  }
  v->z = std::tan(angle) * horizontal;
  v->Normalise();
}

// The finiteness test must come first, because NaN fails both "greater than" tests below and would
// pass as a good axis. Handedness is not tested; the caller gets it by forming Z as Cross(X, Y).
bool IsOrthonormal(const CMachineFrame& f) {
  const C3DCoord* axes[3] = {&f.m_xAxis, &f.m_yAxis, &f.m_zAxis};
  for (int i = 0; i < 3; ++i) {
    if (!IsFiniteCoord(*axes[i])) return false;
    if (std::fabs(Length(*axes[i]) - 1.0) > kOrthonormalTolerance) return false;
    for (int j = i + 1; j < 3; ++j)
      if (std::fabs(Dot(*axes[i], *axes[j])) > kOrthonormalTolerance) return false;
  }
  return true;
}

// The azimuth of the forward axis, clockwise from north in [0, 2 pi).
double HeadingOf(const C3DCoord& y) {
  // The angle to north is the same for east and west, so the sign of y.x picks the side: (1, 0)
  // gives 90 degrees, (-1, 0) gives 360 - 90 = 270.
  const double angle = C3DCoord::AngleBetween(C3DCoord{y.x, y.y, 0}, C3DCoord{0, 1, 0});
  return y.x < 0 ? kTwoPi - angle : angle;
}

}  // namespace

// Uses the axes as matrix columns and leaves out the origin, so it suits directions and
// differences; positions go through ApplyFrame.
C3DCoord RotateByFrame(const CMachineFrame& frame, const C3DCoord& d) {
  return frame.m_xAxis * d.x + frame.m_yAxis * d.y + frame.m_zAxis * d.z;
}

C3DCoord ApplyFrame(const CMachineFrame& frame, const C3DCoord& point) {
  return frame.m_origin + RotateByFrame(frame, point);
}

// Solves world = R * machine. The vector leaves the turn about itself open, so one measured angle
// closes the problem: pitch normally, cross slope when turned. The caller uses turned to know
// which angle was left out and still has to be imposed.
bool SolveFromTargetVector(CBladeBasisSolver& solver, const C3DCoord& world, const C3DCoord& machine, double pitch,
                           double crossSlope, CBladeBasis* result, bool* turned) {
  *turned = std::fabs(machine.y) > std::fabs(machine.x);
  // A vector that runs more forward than sideways is described in axes turned a quarter, X' = Y
  // and Y' = -X, so that its larger plan component lies along X'. For example (0.5, 4, -0.1)
  // becomes (4, -0.5, -0.1). The constrained forward axis is then -X, hence the negated cross
  // slope.
  C3DCoord m = *turned ? C3DCoord{machine.y, -machine.x, machine.z} : machine;
  const double constraint = *turned ? -crossSlope : pitch;
  C3DCoord w = world;
  // The basis solver takes the solution whose forward axis is anticlockwise of the target vector
  // in plan, which holds when the vector points along +X; -w = R (-m) is the same problem.
  if (m.x < 0) {
    m = m * -1.0;
    w = w * -1.0;
  }
  solver.SetReference(m.x, m.y, m.z);
  solver.m_siteBaseline = w;
  solver.m_dBladePitch = constraint;
  // Cleared explicitly because a solver that has served SolveFromHeading still holds its machine
  // pitch and cross slope.
  solver.m_dMachinePitch = kNoValue;
  solver.m_dCrossSlope = kNoValue;
  solver.m_dRotation = kNoValue;
  // Only the solver's heading output uses the direction of travel; a horizontal vector square to
  // the target vector is never along the solved X axis, which lies near the target vector.
  solver.m_forward = {-w.y, w.x, 0};
  if (solver.Solve(result) != 0) {
    WriteTraceIfEnabled(Level(eTraceWarning), "Unable to solve for machine space axes");
    return false;
  }
  // Undoes the quarter turn: the solved X' is the machine's Y and the solved Y' is its -X. Both
  // old axes are copied first, since each assignment overwrites one the other needs.
  if (*turned) {
    const C3DCoord oldX = result->m_x, oldY = result->m_y;
    result->m_x = oldY * -1.0;
    result->m_y = oldX;
  }
  return true;
}

bool SolveFromHeading(CBladeBasisSolver& solver, const C3DCoord& heading, double pitch, double crossSlope,
                      CBladeBasis* result) {
  // There is no target vector here, so reference and baseline are made absent and the heading
  // takes their place, with both measured angles as constraints.
  solver.SetReference(kNoValue, kNoValue, kNoValue);
  solver.m_siteBaseline = GetInvalidCoord();
  solver.m_forward = heading;
  solver.m_dMachinePitch = pitch;
  solver.m_dCrossSlope = crossSlope;
  solver.m_dBladePitch = kNoValue;
  solver.m_dRotation = kNoValue;
  const int failed = solver.Solve(result);
  if (!IsFiniteCoord(result->m_x) || !IsFiniteCoord(result->m_y) || !IsFiniteCoord(result->m_z)) {
    WriteTraceIfEnabled(Level(eTraceWarning), "Invalid points found in solution");
  }
  if (failed != 0) {
    WriteTraceIfEnabled(Level(eTraceWarning), "Unable to solve for machine space axes");
    return false;
  }
  return true;
}

// The measure-up and the basis solver must be set in the context; the sideshift solver, filters,
// track heading and report callback may be null. On failure the machine frame has already been
// overwritten, while heading, points, sideshiftOut and filters are untouched, so the frame counts
// only when this returns true.
bool SolveInitialOrientation(const CInitialOrientationMeasurements& measured, CDual3DSolverContext& context,
                             C3DSolution* solution, double* sideshiftOut) {
  auto report = [&context](const char* event) {
    if (context.m_report) context.m_report(event);
  };
  kavren::CPavingKeys& keys = kavren::GetPavingKeys();
  const CCalibrationMeasureupSolution& mu = *context.m_pMeasureup;
  if (solution->m_frames.empty()) solution->m_frames.resize(1);
  CMachineFrame& frame = solution->m_frames[C3DSolution::kMachineFrame];
  frame = CMachineFrame{{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}};
  // The first pass takes both masts as vertical. With the 0.0415 m strike offset, a mast leaning 5
  // degrees along the line of sight moves its centre by about 3.6 mm, which the later passes take
  // up.
  C3DCoord upRear{0, 0, 1}, upFront{0, 0, 1};

  const double p = measured.m_pitch.GetMean(), s = measured.m_crossSlope.GetMean();
  WriteTraceIfEnabled(Level(eTraceInfo), "Starting dual 3D iterative solver ---");
  WriteTraceIfEnabled(Level(eTraceInfo), "Averaged Pitch & Slope = %.15lg, %.15lg (stddev: %.15lg, %.15lg)", Degrees(p),
                      Degrees(s), Degrees(std::sqrt(measured.m_pitch.GetVariance())),
                      Degrees(std::sqrt(measured.m_crossSlope.GetVariance())));
  bool enoughData =
      measured.m_pitch.m_dwCount > 0 && measured.m_crossSlope.m_dwCount > 0 && measured.m_yawGyro.m_dwCount > 0;
  // The cross slope gyro is needed only to reset this filter, so its samples are required only
  // when the filter exists.
  if (context.m_pCrossSlopeFilter) {
    WriteTraceIfEnabled(Level(eTraceInfo), "Averaged Slope gyro = %.15lg (stddev: %.15lg)",
                        Degrees(measured.m_crossSlopeGyro.GetMean()),
                        Degrees(std::sqrt(measured.m_crossSlopeGyro.GetVariance())));
    enoughData = enoughData && measured.m_crossSlopeGyro.m_dwCount > 0;
  }
  if (!enoughData) {
    WriteTraceIfEnabled(Level(eTraceError), "Insufficient sensor / gyro data to continue with iterative solver.");
    return false;
  }

  const bool hasSideshift = keys.KerbHasSideshift.Get();
  const C3DCoord front = measured.m_frontMean;
  const C3DCoord rear = (measured.m_rearMean + measured.m_rearAgainMean) * 0.5;
  // Stays 0 on a machine without sideshift, and that 0 is what sideshiftOut receives.
  double sideshift = 0;
  CMachineFrame previous = frame;
  C3DCoord lastMachine, lastWorld;
  for (int iteration = 0; iteration < kIterations; ++iteration) {
    const C3DCoord rearCentre = TargetCentre(rear, upRear);
    const C3DCoord frontCentre = TargetCentre(front, upFront);
    C3DCoord m = mu.m_frontTarget;
    if (hasSideshift) {
      // The distance between the centres does not depend on how the machine is turned, so
      // sideshift can be solved before the axes. It is solved again in each pass because the
      // centres move. A missing solver counts as no solution.
      sideshift =
          context.m_pSideshift ? context.m_pSideshift->SolveSideshift(Distance(frontCentre, rearCentre)) : kNoValue;
      if (sideshift == kNoValue) {
        report("No Sideshift Solution ***FAILED INIT STATE***");
        return false;
      }
      // The rear target is the frame's origin and moves with the sideshift, so seen from it the
      // front target moves the opposite way: direction (1, 0, 0) and 0.3 m turn (0.5, 4, 0.1) into
      // (0.2, 4, 0.1).
      m = mu.m_frontTarget - mu.m_sideshiftDirection * sideshift;
      WriteTraceIfEnabled(Level(eTraceInfo), "sideshift = %.15lf : m/c vector = %s", sideshift,
                          KerbCoordText(m).c_str());
    } else if (iteration == 0) {
      WriteTraceIfEnabled(Level(eTraceInfo), "m/c vector = %s", KerbCoordText(m).c_str());
    }
    // Runs from rear to front, the same sense as m, which is the front target seen from the rear
    // one.
    const C3DCoord w = frontCentre - rearCentre;
    WriteTraceIfEnabled(Level(eTraceInfo), "World vector = %s", KerbCoordText(w).c_str());

    CBladeBasis basis;
    bool turned = false;
    if (!SolveFromTargetVector(*context.m_pBasisSolver, w, m, p, s, &basis, &turned)) {
      report("No Dual 3D Solution ***FAILED INIT STATE***");
      return false;
    }
    C3DCoord x = basis.m_x, y = basis.m_y;
    // The basis solver was given one of the two measured angles; this imposes the other on its own
    // axis. That can leave X and Y slightly out of square, which kOrthonormalTolerance allows for.
    if (turned) {
      WriteTraceIfEnabled(Level(eTraceInfo), "Adjusting solution pitch by %.15lf degrees",
                          Degrees(C3DCoord::ElevationAngle(y) - p));
      ImposeElevation(&y, p);
    } else {
      WriteTraceIfEnabled(Level(eTraceInfo), "Adjusting solution slope by %.15lf degrees",
                          Degrees(C3DCoord::ElevationAngle(x) - s));
      ImposeElevation(&x, s);
    }
    // Not normalised: with Dot(x, y) = 0.02 its length is about 0.9998, within the tolerance.
    // Swapping the operands would point Z down.
    const C3DCoord z = Cross(x, y);
    if (iteration > 0) {
      auto squared = [](const C3DCoord& a, const C3DCoord& b) { return Dot(a - b, a - b); };
      WriteTraceIfEnabled(Level(eTraceInfo), "Iteration change = %.15lg",
                          squared(x, previous.m_xAxis) + squared(y, previous.m_yAxis) + squared(z, previous.m_zAxis));
    }
    frame = CMachineFrame{rearCentre, x, y, z};
    previous = frame;
    upRear = RotateByFrame(frame, mu.m_rearMastDirection);
    upFront = RotateByFrame(frame, mu.m_frontMastDirection);
    // Kept so that the check after the loop compares the final frame with the very vectors it was
    // solved from.
    lastMachine = m;
    lastWorld = w;
  }

  // Five iterations do not make a solution by themselves: the frame must carry the machine's
  // target vector onto the measured one and be a rotation.
  const double residual = Distance(RotateByFrame(frame, lastMachine), lastWorld);
  // A rotation keeps lengths, so targets measured 6.10 m apart against 6.00 m in the machine leave
  // a residual of about 0.10 m and are rejected. The negated comparison rejects a NaN residual as
  // well.
  if (!IsOrthonormal(frame) || !(residual <= kMaximumTargetResidual)) {
    WriteTraceIfEnabled(Level(eTraceError),
                        "Dual 3D solution rejected: target vector residual %.15lg m, axes X = %s, Y = %s, Z = %s",
                        residual, KerbCoordText(frame.m_xAxis).c_str(), KerbCoordText(frame.m_yAxis).c_str(),
                        KerbCoordText(frame.m_zAxis).c_str());
    report("No Dual 3D Solution ***FAILED INIT STATE***");
    return false;
  }

  WriteTraceIfEnabled(Level(eTraceInfo), "Sideshift calculated as %.15lg", sideshift);
  WriteTraceIfEnabled(Level(eTraceInfo), "RearTargetCentre (Origin): {%.15lg, %.15lg, %.15lg}", frame.m_origin.x,
                      frame.m_origin.y, frame.m_origin.z);
  WriteTraceIfEnabled(Level(eTraceInfo), "Calculated body pitch = %.15lf degrees", Degrees(std::asin(frame.m_yAxis.z)));
  WriteTraceIfEnabled(Level(eTraceInfo), "Calculated body slope = %.15lf degrees", Degrees(std::asin(frame.m_xAxis.z)));

  const double heading = HeadingOf(frame.m_yAxis);
  solution->m_dHeading = heading;
  solution->m_dSpeed = 0;
  if (sideshiftOut) *sideshiftOut = sideshift;
  const C3DCoord back = ApplyFrame(frame, mu.m_moldBackPoint);
  solution->m_points[kKerbMoldBackPoint] = back;
  WriteTraceIfEnabled(Level(eTraceInfo), "Mold Back: {%.15lg, %.15lg, %.15lg}", back.x, back.y, back.z);
  const C3DCoord exit = ApplyFrame(frame, mu.m_moldExit);
  solution->m_points[kKerbMoldExitPoint] = exit;
  solution->m_points[kKerbMoldExitPointCopy] = exit;
  WriteTraceIfEnabled(Level(eTraceInfo), "Mold Exit: {%.15lg, %.15lg, %.15lg}", exit.x, exit.y, exit.z);
  solution->m_bDirection = false;

  if (context.m_pTrackHeading) context.m_pTrackHeading->Reset(heading);
  // The mean yaw rate is handed over as the gyro's bias, which holds only if the machine stood
  // still while the samples were averaged.
  if (context.m_pYawFilter) {
    context.m_pYawFilter->Reset(heading, 0.0, measured.m_yawGyro.GetMean(), measured.m_yawGyro.GetVariance());
  }
  if (context.m_pCrossSlopeFilter) {
    context.m_pCrossSlopeFilter->Reset(s, 0.0, measured.m_crossSlopeGyro.GetMean(),
                                       measured.m_crossSlopeGyro.GetVariance());
  }
  context.m_dLastYaw = heading;

  C3DCoord projected = frame.m_origin;
  // Type 0 keeps the rear target centre. Type 1 goes along the rear mast by the signed mast
  // length: direction (0, 0, 1) and -2.5 end 2.5 m below the centre. Other values take the mould
  // exit.
  if (context.m_byTargetProjectionType == 1) {
    projected = projected + RotateByFrame(frame, mu.m_rearMastDirection * mu.m_dRearMastLength);
  } else if (context.m_byTargetProjectionType != 0) {
    projected = projected + RotateByFrame(frame, mu.m_moldExit);
  }
  context.m_initialProjectedRearTarget = projected;
  context.m_bInitialProjectedRearTargetInUse = true;
  context.m_dwLastTotalStationTick = 0;
  WriteTraceIfEnabled(Level(eTraceInfo), "InitialProjectedRearTargetPosition: {%.15lg, %.15lg, %.15lg}", projected.x,
                      projected.y, projected.z);

  WriteTraceIfEnabled(Level(eTraceInfo), "Initial Orientation: %.15lg\n", Degrees(heading));
  WriteTraceIfEnabled(Level(eTraceInfo), "Gyro bias during orientation calc = %.15lg (stddev=%.15lg)",
                      Degrees(measured.m_yawGyro.GetMean()), Degrees(std::sqrt(measured.m_yawGyro.GetVariance())));
  report("Got Dual 3D Solution +++SUCCESS+++");
  WriteTraceIfEnabled(Level(eTraceInfo), "Solution:");
  WriteTraceIfEnabled(Level(eTraceInfo), "   X = %s", KerbCoordText(frame.m_xAxis).c_str());
  WriteTraceIfEnabled(Level(eTraceInfo), "   Y = %s", KerbCoordText(frame.m_yAxis).c_str());
  WriteTraceIfEnabled(Level(eTraceInfo), "   Z = %s", KerbCoordText(frame.m_zAxis).c_str());

  // Without compass samples the stored offset stays as it was.
  if (measured.m_compass.m_dwCount > 0) {
    const double offset = NormaliseAngle(measured.m_compass.GetMean() - heading);
    WriteTraceIfEnabled(Level(eTraceInfo), "Compass mounting offset angle is %.15lg", Degrees(offset));
    const double stored = keys.YawCompassOffsetAngle.GetValue();
    if (stored != kNoValue) {
      // The remainder wraps the difference into half a turn either way, so offsets of 359 and 1
      // degrees count as 2 degrees apart, not 358.
      const double moved = std::fabs(std::remainder(offset - stored, kTwoPi));
      if (moved > kPi / 180.0) {
        WriteTraceIfEnabled(Level(eTraceWarning), "Compass mounting has orientation has changed by %.15lg degrees",
                            Degrees(moved));
      }
    }
    // Stored even after the warning, so the next run compares against this offset.
    keys.YawCompassOffsetAngle.SetValue(offset, nullptr);
  }
  return true;
}
