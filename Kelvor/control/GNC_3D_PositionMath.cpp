#include "Kelvor/control/GNC_3D_PositionMath.h"

#include <algorithm>
#include <cmath>

#include "SharedLib/stats/MovingWindowAverage.h"
#include "gnc/Records.h"

namespace Position3D {

namespace {

constexpr int kStatusOK = 1;
constexpr int kStatusNoHeading = 13;
constexpr int kStatusNotEnoughMovement = 14;
constexpr int kStatusLowAccuracy = 15;
constexpr int kBenchingAutos = 4;
constexpr int kBenchingNoAutos = 5;

bool IsFrameUsable(const GNC::CFrame& f) {
  return IsPresent(f.m_origin) && IsPresent(f.m_xAxis) && IsPresent(f.m_yAxis) && IsPresent(f.m_zAxis);
}

// Unit vectors may come out a few ulps long; the inverse functions must not turn that into NaN.
double ClampedAsin(double v) { return std::asin(std::clamp(v, -1.0, 1.0)); }
double ClampedAcos(double v) { return std::acos(std::clamp(v, -1.0, 1.0)); }

bool HasPoint(const std::vector<C3DCoord>& points, size_t index) {
  return index < points.size() && IsPresent(points[index]);
}

}  // namespace

double Heading(const C3DCoord& y) {
  if (!IsPresent(y) || std::hypot(y.x, y.y) <= kSmallValue) return kNoValue;
  return NormaliseAngle(std::atan2(y.x, y.y));
}

double Pitch(const C3DCoord& y) {
  if (!IsPresent(y)) return kNoValue;
  const double length = Length(y);
  if (!(length > 0.0)) return kNoValue;
  return ClampedAsin(y.z / length);
}

COrientation EvaluateOrientation(int estimatorState, bool gearAnnounced, int controlMode) {
  const bool benching = controlMode == kBenchingAutos || controlMode == kBenchingNoAutos;
  switch (estimatorState) {
    // The estimator's heading is made up when the direction is unknown or the solve failed: it is
    // reported, but no position built on it may guide.
    case 0: return {gearAnnounced ? kStatusLowAccuracy : kStatusNoHeading, false, eDirectionUnknown};
    // Benching stands the machine still, so a missing heading does not stop it there.
    case 1: return {benching ? 0 : kStatusNotEnoughMovement, benching, eForward};
    case 2: return {kStatusLowAccuracy, true, eForward};
    case 3: return {kStatusOK, true, eForward};
    default: return {0, false, eForward};
  }
}

int DeriveTravelDirection(int start, int stored, const C3DCoord& v, const C3DCoord& bladeY) {
  // An absent velocity tells no more about the direction than a standing vehicle does.
  const bool standing = (v.x == 0.0 && v.y == 0.0 && v.z == 0.0) || !IsPresent(v);
  if (stored != eDirectionUnknown && standing) return stored;
  if (start == eDirectionUnknown || standing) return start;
  return Dot(v, bladeY) < 0.0 ? eReverse : start;
}

double VelocityAzimuth(double heading, int travelDirection) {
  if (!IsPresent(heading)) return kNoValue;
  return travelDirection == eReverse ? NormaliseAngle(heading - kPi) : heading;
}

C3DCoord MastUnitVector(const C3DCoord& x) {
  if (!IsPresent(x)) return GetInvalidCoord();
  return {0.0, x.z, std::hypot(x.x, x.y)};
}

double BladeRoll(const C3DCoord& x) { return IsPresent(x.z) ? -ClampedAsin(x.z) : kNoValue; }

double MouldBoardRoll(const C3DCoord& bladeY, const C3DCoord& bodyZ) {
  if (!IsPresent(bladeY) || !IsPresent(bodyZ)) return kNoValue;
  return kHalfPi - ClampedAcos(Dot(bladeY, bodyZ));
}

CBladePoints BladePoints(const std::vector<C3DCoord>& points, const GNC::CFrame& blade, double bladeWidth) {
  CBladePoints result;
  if (HasPoint(points, 0) && HasPoint(points, 1)) {
    result.m_left = points[0];
    result.m_right = points[1];
    result.m_centre = (points[0] + points[1]) * 0.5;
  } else if (IsFrameUsable(blade) && IsPresent(bladeWidth)) {
    const C3DCoord half = blade.m_xAxis * (bladeWidth / 2.0);
    result.m_left = blade.m_origin - half;
    result.m_right = blade.m_origin + half;
    result.m_centre = blade.m_origin;
  }
  if (HasPoint(points, 2)) {
    result.m_bFurther = true;
    result.m_further[0] = points[2];
    result.m_further[1] = points.size() > 3 ? points[3] : GetInvalidCoord();
  }
  return result;
}

CDesignSlopes DesignSlopes(const C3DCoord& n, double heading) {
  if (!IsPresent(n) || !IsPresent(heading) || !(std::fabs(n.z) > kSmallValue)) return {};
  // The plane's rise per metre along a horizontal unit direction d is -(n.x d.x + n.y d.y) / n.z.
  const double s = std::sin(heading);
  const double c = std::cos(heading);
  const double alongHeading = -(n.x * s + n.y * c) / n.z;
  const double acrossHeading = -(n.x * c - n.y * s) / n.z;
  return {std::atan(alongHeading), std::atan(acrossHeading)};
}

C3DCoord TerrainPosition(const C3DCoord& antenna, double a, double bladeHeading, double bladePitch) {
  if (!IsPresent(antenna) || !IsPresent(a) || !IsPresent(bladeHeading) || !IsPresent(bladePitch))
    return GetInvalidCoord();
  const double sp = std::sin(bladePitch);
  return {antenna.x + a * sp * std::sin(bladeHeading), antenna.y + a * sp * std::cos(bladeHeading),
          antenna.z + a * std::cos(bladePitch)};
}

bool NextBladeOnGround(bool onGround, double detection, double threshold) {
  if (!IsPresent(detection) || !IsPresent(threshold)) return onGround;
  return onGround ? detection <= threshold + kBladeOnGroundHysteresis
                  : detection <= threshold - kBladeOnGroundHysteresis;
}

double StepBladeOnGroundWindow(CMovingWindowAverage& window, DWORD& lastUpdateMs, DWORD nowMs, double reading,
                               double machinePitch) {
  if (nowMs - lastUpdateMs > kBladeOnGroundGapMs) window.Clear();
  window.AddSample(reading - machinePitch);
  lastUpdateMs = nowMs;
  return window.GetMean();
}

int BuildOutline(const C3DCoord& left, const C3DCoord& right, double heading, double front, double back,
                 bool variableBladeAngle, double bladeWidth, double (*out)[2], int capacity) {
  if (!IsPresent(left) || !IsPresent(right) || !IsPresent(heading)) return 0;
  int count = 0;
  const auto add = [&](double x, double y) {
    if (count >= capacity) return;
    out[count][0] = x;
    out[count][1] = y;
    ++count;
  };
  add(left.x, left.y);
  add(right.x, right.y);
  const bool withFront = front > 0.0;
  const bool withBack = back > 0.0;
  if (!withFront && !withBack) return count;

  const double fx = std::sin(heading);  // forward
  const double fy = std::cos(heading);
  double lx = left.x, ly = left.y, rx = right.x, ry = right.y;
  if (variableBladeAngle) {
    // An angled blade's tips lie ahead of and behind each other: the body is as wide as the
    // blade across the heading, centred on the blade.
    const double cx = (left.x + right.x) / 2.0;
    const double cy = (left.y + right.y) / 2.0;
    const double hx = fy * bladeWidth / 2.0;  // half the width along (cos h, -sin h)
    const double hy = -fx * bladeWidth / 2.0;
    lx = cx - hx;
    ly = cy - hy;
    rx = cx + hx;
    ry = cy + hy;
  }
  if (withFront) {
    add(lx + front * fx, ly + front * fy);
    add(rx + front * fx, ry + front * fy);
  }
  if (withBack) {
    add(rx - back * fx, ry - back * fy);
    add(lx - back * fx, ly - back * fy);
  }
  return count;
}

}  // namespace Position3D
