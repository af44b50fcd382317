// The measure-up geometry and body-angle helpers against hand-worked values.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "Kelvor/dialogs/measureup/MeasureUpGeometry.h"
#include "Kelvor/dialogs/measureup/MeasureUpWizard.h"
#include "SharedLib/numeric/CORSolver.h"
#include "SharedLib/numeric/CircleFit.h"
#include "devices/sensors/PitchRollSensorData.h"
#include "devices/sensors/TypicalSensorData.h"

namespace measureup {
namespace {

// Angles run counter-clockwise from the x axis. Points keep the order given, repeats included, so
// a caller can shape gaps and duplicates.
std::vector<Point2D> OnCircle(double cx, double cy, double r, const std::vector<double>& degrees) {
  std::vector<Point2D> points;
  for (double d : degrees) points.push_back({cx + r * std::cos(d * kPi / 180), cy + r * std::sin(d * kPi / 180)});
  return points;
}

TEST(MeasureUpWordsCheck, RotationTrackerWrapsTheStartAndFolds) {
  CHeadingRotationTracker tracker;
  EXPECT_FALSE(tracker.HasRotatedEnough(10));  // nothing known yet
  tracker.Update(0, -1);                       // atan2(0, -1) = pi, wrapped into [-pi, pi)
  EXPECT_NEAR(tracker.GetStartHeading(), -kPi, 1e-12);
  EXPECT_NEAR(tracker.GetRotation(), 0, 1e-12);
  tracker.Update(0, 0);  // no heading: nothing changes
  EXPECT_NEAR(tracker.GetRotation(), 0, 1e-12);
  tracker.Update(1, 0);  // heading pi/2: 3 pi / 2 from the start, folded to pi / 2
  EXPECT_NEAR(tracker.GetRotation(), kPi / 2, 1e-12);
}

TEST(MeasureUpWordsCheck, BodyAnglesBySensorCode) {
  CCANSensorDiagnostics diagnostics;
  diagnostics.Set(CPitchRollSensorData(44, 0.1, -0.2, 0, 0, 0));
  // 4.0 is above pi, so the expected pitch is 4.0 - 2 pi, about -2.283.
  diagnostics.Set(CTypicalSensorData(26, 4.0, 0, 0));
  diagnostics.Set(CTypicalSensorData(32, 0.05, 0, 0));
  diagnostics.Set(CPitchRollSensorData(92, kPi, 0.3, 0, 0, 0));
  struct Case {
    int code;
    double pitch, roll;
  } cases[] = {
      {0, 0.1, -0.2},
      {1, 4.0 - 2 * kPi, 1e308},  // the pitch sensor alone: roll stays unknown
      {2, 4.0 - 2 * kPi, 0.05},
      {3, -kPi, 0.3},  // pi wraps to -pi
  };
  for (const Case& c : cases) {
    double pitch = 0, roll = 0;
    ReadBodyAngles(&diagnostics, c.code, &pitch, &roll);
    EXPECT_NEAR(pitch, c.pitch, 1e-12) << c.code;
    // Unknown is an exact marker and not a measured value, so it is compared without a tolerance.
    if (c.roll == 1e308)
      EXPECT_EQ(roll, 1e308) << c.code;
    else
      EXPECT_NEAR(roll, c.roll, 1e-12) << c.code;
  }
  CCANSensorDiagnostics empty;
  double pitch = 0, roll = 0;
  ReadBodyAngles(&empty, 2, &pitch, &roll);
  EXPECT_EQ(pitch, 1e308);
  EXPECT_EQ(roll, 1e308);
}

TEST(MeasureUpWordsCheck, CircleFitAndResidual) {
  // Two points fix no circle, so the radius comes back as no value.
  EXPECT_EQ(FitCircleToPoints(OnCircle(1, -3, 2, {0, 90})).m_dRadius, kNoValue);
  const FittedCircle circle = FitCircleToPoints(OnCircle(1, -3, 2, {0, 90, 180}));
  EXPECT_NEAR(circle.m_dRadius, 2, 1e-9);
  EXPECT_NEAR(circle.m_dCentreX, 1, 1e-9);
  EXPECT_NEAR(circle.m_dCentreY, -3, 1e-9);
  // Squared distances less r^2: 0, 0, 0, 3 -> sqrt(9 / 4).
  EXPECT_NEAR(CircleResidual({{1, 0}, {0, 1}, {-1, 0}, {0, -2}}, 0, 0, 1), 1.5, 1e-12);
  // Two points give no residual either, even with the centre and radius supplied.
  EXPECT_EQ(CircleResidual({{1, 0}, {0, 1}}, 0, 0, 1), kNoValue);
}

// The arc is the full circle less the widest gap between neighbouring points. For 0 and 30 degrees
// the gap is 330, which leaves 30; for eight points 45 degrees apart it is 45, which leaves 315.
TEST(MeasureUpWordsCheck, ArcCovered) {
  struct Case {
    std::vector<double> degrees;
    double arc;
  } cases[] = {
      {{0, 45, 90, 135, 180, 225, 270}, 3 * kPi / 2},             // three quarters
      {{0, 45, 90, 135, 180, 225, 270, 315}, 2 * kPi - kPi / 4},  // all round, less one spacing
      {{0, 30}, kPi / 6},                                         // the gap is the long way round
      {{0, 90, 90, 180}, kPi},                                    // a repeat counts once
  };
  for (const Case& c : cases) EXPECT_NEAR(AngularCoverage(OnCircle(0, 0, 1, c.degrees), 0, 0), c.arc, 1e-9);
  // A single point covers no arc, and the answer is no value instead of 0.
  EXPECT_EQ(AngularCoverage(OnCircle(0, 0, 1, {10}), 0, 0), kNoValue);
}

// The plane is z = a x + b y + c, measured from the first point. With {0, 0, 5} as origin, {1, 0,
// 7} gives a = 2 and {0, 1, 4} gives b = -1; {1, 1, 6} then fits exactly, so c is 0.
TEST(MeasureUpWordsCheck, PlaneCoefficientsRelativeToTheFirstPoint) {
  CORPointBuffer collinear(8);
  // Points on one line lie in endless many planes, so no coefficients are given.
  for (double t : {0.0, 1.0, 2.0}) collinear.push_back({t, t, t});
  EXPECT_EQ(FitPlaneToPoints(collinear).m_dA, kNoValue);

  CORPointBuffer plane(8);
  for (C3DCoord p : {C3DCoord{0, 0, 5}, C3DCoord{1, 0, 7}, C3DCoord{0, 1, 4}, C3DCoord{1, 1, 6}}) plane.push_back(p);
  const CirclePlane fitted = FitPlaneToPoints(plane);
  EXPECT_NEAR(fitted.m_dA, 2, 1e-12);
  EXPECT_NEAR(fitted.m_dB, -1, 1e-12);
  EXPECT_NEAR(fitted.m_dC, 0, 1e-12);
  EXPECT_EQ(fitted.m_origin, (C3DCoord{0, 0, 5}));
}

}  // namespace
}  // namespace measureup
