/*
 * Recovers where an excavator body stood from surveyed points, then expresses the mast and the
 * centre of rotation relative to that body. MachineTransform does the solving: it finds the one
 * unknown, the yaw, from the direction of the bucket tip and takes pitch and roll as measured.
 * Both conversions invert its result and carry each mast through ToMachineSpace. A failed solution
 * travels as a transform with no-value elements, which the conversions test before inverting and
 * turn into an empty optional. The conversions do not call IsIncomplete themselves.
 */
#include "Kelvor/position/ExcavatorMeasureUp.h"

#include <algorithm>
#include <cmath>

#include "SharedLib/position/MachinePosition.h"
#include "SharedLib/trace/Trace.h"

namespace {

// Below this h = l^2 + m^2 the yaw equation has no usable leading coefficient: the tip centre
// lies (nearly) straight above or below the pivot.
constexpr double kDegenerate = 1e-9;
// Cosines this close beyond +-1 are rounding and are clamped; further beyond there is no yaw.
constexpr double kCosineTolerance = 1e-9;

// The marker kNoValue is itself a finite number, so it needs its own comparison beside the one for
// NaN and infinity.
bool IsAbsent(double value) { return value == kNoValue || !std::isfinite(value); }

bool ClampedArcCos(double cosine, double* angle) {
  // The comparison is written negated so that a NaN cosine is rejected here too.
  if (!(std::fabs(cosine) <= 1.0 + kCosineTolerance)) return false;
  *angle = std::acos(std::clamp(cosine, -1.0, 1.0));
  return true;
}

Transform4 YawPitchRollTransform(double yaw, double pitch, double roll, const C3DCoord& translation) {
  if (IsAbsent(yaw) || IsAbsent(pitch) || IsAbsent(roll)) return NoSolutionTransform();
  Transform4 t = BuildTransformFromAngles(yaw, pitch, roll);
  SetTransformColumn(&t, 3, translation, 1);
  return t;
}

// The offset is subtracted after the inverse transform, so it is measured along the machine's axes
// and not along those of the survey frame.
C3DCoord ToMachineSpace(const Transform4& inverse, const C3DCoord& point, const C3DCoord& offset) {
  return TransformPoint(inverse, point) - offset;
}

void LogPoint(const TraceHandle& trace, const char* format, const C3DCoord& p) {
  WriteTraceIfEnabled(trace, format, p.x, p.y, p.z);
}

}  // namespace

bool IsIncomplete(const CHexMeasureUp& r, bool corRequired) {
  if (IsCoordInvalid(r.Mast) || IsCoordInvalid(r.MastOffset) || IsCoordInvalid(r.BoomPivotRHS) ||
      IsCoordInvalid(r.BucketTipCentre))
    return true;
  // ConvertDualMast never reads the centre of rotation, so a record meant for it can do without
  // that point.
  if (corRequired && IsCoordInvalid(r.CentreOfRotation)) return true;
  return r.Pitch == kNoValue || r.Roll == kNoValue;
}

void Dump(const CHexMeasureUp& r, const TraceHandle& trace) {
  if (!trace.IsEnabled()) return;
  WriteTrace(trace, "Mast             = (%s)", CMachinePosition::FormatPoint(r.Mast).c_str());
  WriteTrace(trace, "MastOffset       = (%s)", CMachinePosition::FormatPoint(r.MastOffset).c_str());
  WriteTrace(trace, "BoomPivotRHS     = (%s)", CMachinePosition::FormatPoint(r.BoomPivotRHS).c_str());
  WriteTrace(trace, "BucketTipCentre  = (%s)", CMachinePosition::FormatPoint(r.BucketTipCentre).c_str());
  WriteTrace(trace, "CentreOfRotation = (%s)", CMachinePosition::FormatPoint(r.CentreOfRotation).c_str());
  // At 151 significant digits the double is printed far beyond its own precision: 0.1 comes out as
  // 0.1000000000000000055511 and so on. The points above go through FormatPoint instead.
  WriteTrace(trace, "Pitch            = %.151g rad", r.Pitch);
  WriteTrace(trace, "Roll             = %.151g rad", r.Roll);
}

// With a tip 5 m ahead on level ground and w = 3, l = 0, m = 5 and h = 25. The discriminant is
// 1600 and the cosines are 0.8 and -0.8. The first gives a yaw of 0.6435 rad, which leaves the tip
// at x = -3, y = 4 and is kept; the second would leave it at y = -4.
Transform4 MachineTransform(const C3DCoord& pivot, const C3DCoord& tip, double w, double pitch, double roll) {
  if (IsCoordInvalid(pivot) || IsCoordInvalid(tip) || IsAbsent(w)) return NoSolutionTransform();
  const Transform4 level = YawPitchRollTransform(0, pitch, roll, GetZeroCoord());
  if (HasNoValueElement(level)) return level;
  const Transform4 li = InvertRigidTransform(level);
  const C3DCoord d = tip - pivot;
  const double l = li.At(0, 0) * d.x + li.At(0, 1) * d.y;
  const double m = li.At(0, 0) * d.y - li.At(0, 1) * d.x;
  // A turn about the vertical leaves d.z alone, so the height's share of the machine x coordinate
  // is a constant in the yaw equation.
  const double k = li.At(0, 2) * d.z;
  const double v = k + w;
  const double h = l * l + m * m;
  if (!(h >= kDegenerate)) return NoSolutionTransform();

  // w + l cos(yaw) - m sin(yaw) + k = 0, squared into a quadratic in c = cos(yaw).
  double discriminant = (2 * l * v) * (2 * l * v) - 4 * h * (v * v - m * m);
  // The discriminant equals 4 m^2 (h - v^2), so it is negative when |v| is larger than the
  // horizontal reach sqrt(h). A value just below zero is taken as rounding at the limit and raised
  // to zero before the root.
  if (discriminant < -1e-9) return NoSolutionTransform();
  discriminant = std::max(discriminant, 0.0);
  const double c1 = (-2 * l * v + std::sqrt(discriminant)) / (2 * h);
  const double c2 = (-2 * l * v - std::sqrt(discriminant)) / (2 * h);
  double alpha, beta;
  if (!ClampedArcCos(c1, &alpha) || !ClampedArcCos(c2, &beta)) return NoSolutionTransform();

  // The arc cosine loses the sign of the yaw and squaring adds false roots, so candidates are
  // judged by the original equation.
  auto residual = [&](double yaw) { return std::fabs(w + l * std::cos(yaw) - m * std::sin(yaw) + k); };
  // Of +a and -a the one that solves the unsquared equation better; -a on a tie.
  auto signed_ = [&](double a) { return residual(a) < residual(-a) ? a : -a; };
  alpha = signed_(alpha);
  beta = signed_(beta);

  // The squaring admits a second yaw that puts the tip behind the pivot; keep the one that
  // leaves it ahead.
  const C3DCoord turned = RotateByTransform(BuildTransformFromAngles(-alpha, 0, 0), d);
  const double yaw = turned.y > 0 ? alpha : beta;
  return YawPitchRollTransform(yaw, pitch, roll, pivot);
}

std::optional<CSingleMastConversion> ConvertSingleMast(const CHexMeasureUp& r, const C3DCoord& sensorOffset, double w,
                                                       const TraceHandle& trace) {
  const Transform4 t = MachineTransform(r.BoomPivotRHS, r.BucketTipCentre, w, r.Pitch, r.Roll);
  if (HasNoValueElement(t)) return std::nullopt;
  const Transform4 ti = InvertRigidTransform(t);
  const C3DCoord mast = ToMachineSpace(ti, r.Mast, r.MastOffset);
  C3DCoord cor = ToMachineSpace(ti, r.CentreOfRotation, r.MastOffset);
  // The centre's own surveyed height is dropped, which makes the height of m_mastToCOR exactly
  // zero.
  cor.z = mast.z;
  LogPoint(trace, "Hex Machine Dimensions: Mast in Machine Space = (%.151g, %.151g, %.151g)", mast);
  LogPoint(trace, "Hex Machine Dimensions: COR in Machine Space  = (%.151g, %.151g, %.151g)", cor);

  const C3DCoord sensor = mast + sensorOffset;
  CSingleMastConversion result;
  // Both points had the same MastOffset subtracted, so it cancels here apart from rounding; it
  // still counts in the sensor position.
  result.m_mastToCOR = cor - mast;
  result.m_check = TransformPoint(t, result.m_mastToCOR);
  // This is (-w, 0, 0) minus the sensor: a sensor at (1, 2, 3) with w = 0.5 gives (-1.5, -2, -3).
  result.m_sensorToBoomPivotCentre = {-sensor.x - w, -sensor.y, -sensor.z};
  return result;
}

std::optional<CDualMastConversion> ConvertDualMast(const CHexMeasureUp& left, const CHexMeasureUp& right,
                                                   const C3DCoord& leftOffset, const C3DCoord& rightOffset, double w,
                                                   const TraceHandle& trace) {
  // Each side is solved from its own pivot, tip and angles, so the two records may come from
  // different survey frames; they meet only in machine space.
  const Transform4 tl = MachineTransform(left.BoomPivotRHS, left.BucketTipCentre, w, left.Pitch, left.Roll);
  const Transform4 tr = MachineTransform(right.BoomPivotRHS, right.BucketTipCentre, w, right.Pitch, right.Roll);
  if (HasNoValueElement(tl) || HasNoValueElement(tr)) return std::nullopt;
  const C3DCoord l = ToMachineSpace(InvertRigidTransform(tl), left.Mast, left.MastOffset);
  const C3DCoord r = ToMachineSpace(InvertRigidTransform(tr), right.Mast, right.MastOffset);
  LogPoint(trace, "Hex Machine Dimensions: Left Mast in Machine Space  = (%.151g, %.151g, %.151g)", l);
  LogPoint(trace, "Hex Machine Dimensions: Right Mast in Machine Space = (%.151g, %.151g, %.151g)", r);

  const C3DCoord e = l + leftOffset;
  const C3DCoord f = r + rightOffset;
  CDualMastConversion result;
  result.m_leftToRight = f - e;
  if (!result.m_leftToRight.Normalise()) return std::nullopt;
  result.m_leftSensorToBoomPivotCentre = {-e.x - w, -e.y, -e.z};
  return result;
}
