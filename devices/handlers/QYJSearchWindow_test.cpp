#include "devices/handlers/QYJSearchWindow.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kGon = kPi / 200.0;

CQYJSearchWindow Gon(double top, double bottom, double left, double right) {
  return CQYJSearchWindow::FromGon(top, bottom, left, right);
}

TEST(QYJSearchWindow, Validity) {
  EXPECT_TRUE(Gon(0, 200, 0, 400).IsValid());
  EXPECT_FALSE(Gon(0, 200, 0, 400.01).IsValid());
  EXPECT_FALSE(Gon(-1, 200, 0, 10).IsValid());
  EXPECT_FALSE(CQYJSearchWindow().IsValid());
}

TEST(QYJSearchWindow, ModifiedWindowAroundTheLastMeasurement) {
  CQYJSearchWindow window;
  // 8 x 1 m is not more than a width of 40 m.
  EXPECT_FALSE(window.MakeModified(1.0, 1.5, 1.0, 40, 10));
  EXPECT_FALSE(window.MakeModified(1.0, 1.5, 1e308, 40, 10));

  // 100 m away: half-angles atan(0.05) and atan(0.2), rounded outward to 0.01 gon.
  ASSERT_TRUE(window.MakeModified(1.0, 1.5, 100.0, 40, 10));
  EXPECT_LE(window.m_dTop, 1.5 - std::atan(0.05));
  EXPECT_GE(window.m_dBottom, 1.5 + std::atan(0.05));
  EXPECT_LE(window.m_dLeft, 1.0 - std::atan(0.2));
  EXPECT_GE(window.m_dRight, 1.0 + std::atan(0.2));
  EXPECT_DOUBLE_EQ(window.m_dTopGon * 100, std::round(window.m_dTopGon * 100));
  EXPECT_DOUBLE_EQ(window.m_dRightGon * 100, std::round(window.m_dRightGon * 100));
  EXPECT_DOUBLE_EQ(window.m_dTop, window.m_dTopGon * kGon);

  // Near the zenith the top stops at 0; near north the right limit wraps to a small angle.
  ASSERT_TRUE(window.MakeModified(kPi * 2 - 0.01, 0.01, 100.0, 40, 10));
  EXPECT_EQ(window.m_dTopGon, 0.0);
  EXPECT_LT(window.m_dRight, 0.5);
  EXPECT_GT(window.m_dLeft, 5.5);
  EXPECT_TRUE(window.IsValid());

  // Far away the half-angles do not go below 0.5 and 1 degree.
  ASSERT_TRUE(window.MakeModified(3.0, 1.5, 100000.0, 40, 10));
  EXPECT_NEAR(window.m_dBottom - window.m_dTop, kPi / 180, 0.01 * kGon * 2 + 1e-12);
  EXPECT_NEAR(window.m_dRight - window.m_dLeft, 2 * kPi / 180, 0.01 * kGon * 2 + 1e-12);
}

// Exact limits: 20 m away through north (the right limit wraps), and 3 km away where both
// half-angles are at their least (0.5 and 1 degree).
TEST(QYJSearchWindow, ModifiedWindowLimitsInGonAndRadians) {
  struct Case {
    double horizontal, zenith, distance;
    double top, bottom, left, right;  // gon
  } const cases[] = {
      {6.27, 1.55, 20.0, 83.08, 114.28, 349.16, 49.17},
      {1.0, 0.05, 3000.0, 2.62, 3.74, 62.55, 64.78},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.distance);
    CQYJSearchWindow window;
    ASSERT_TRUE(window.MakeModified(c.horizontal, c.zenith, c.distance, 40, 10));
    EXPECT_NEAR(window.m_dTopGon, c.top, 1e-9);
    EXPECT_NEAR(window.m_dBottomGon, c.bottom, 1e-9);
    EXPECT_NEAR(window.m_dLeftGon, c.left, 1e-9);
    EXPECT_NEAR(window.m_dRightGon, c.right, 1e-9);
    EXPECT_NEAR(window.m_dLeft, c.left * kGon, 1e-12);
    EXPECT_NEAR(window.m_dRight, c.right * kGon, 1e-12);
  }
}

TEST(QYJSearchWindow, WhatTheInstrumentsWindowMeans) {
  const CQYJSearchWindow full = Gon(80, 120, 390, 10);
  const CQYJSearchWindow modified = Gon(95, 105, 1, 3);
  EXPECT_EQ(ClassifyWindowAnswer(full, modified, Gon(80.1, 120, 390, 10)), EQYJWindowAnswer::eAlreadyCorrect);
  EXPECT_EQ(ClassifyWindowAnswer(full, modified, Gon(95, 105, 1, 3)), EQYJWindowAnswer::eSetOurFull);
  EXPECT_EQ(ClassifyWindowAnswer(full, modified, Gon(50, 150, 0, 400)), EQYJWindowAnswer::eUpdateFull);
  // Without a full window of our own the instrument's window is taken.
  EXPECT_EQ(ClassifyWindowAnswer(CQYJSearchWindow(), modified, Gon(95, 105, 1, 3)), EQYJWindowAnswer::eUpdateFull);
}

}  // namespace
