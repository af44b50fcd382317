#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "SharedLib/units/Utilities.h"

namespace {

TEST(UtilitiesWords, DistanceUnitsTable) {
  struct Case {
    int kind;
    bool precision;
    bool imperial;
    double factor;
    const char* label;
    int decimals;
    double step;
  };
  const Case cases[] = {
      {0, false, true, 3.28083333333, "FT", 2, 0.05},
      {0, true, true, 3.28083333333, "FT", 3, 0.05},
      {1, false, false, 1.0, "m", 3, 0.01},
      {2, true, true, 3.28083989501, "ft", 3, 0.05},
      {2, false, true, 3.28083989501, "ft", 2, 0.05},
      {3, false, false, 100.0, "cm", 1, 0.01},
      {4, false, true, 32.8083989501, "(1/10 ft)", 0, 0.05},
      {5, true, true, 39.3700787401, "in", 2, 0.5},
  };
  for (const Case& c : cases) {
    CDistanceUnitsDescriptor d;
    MakeDistanceUnitsDescriptor(c.kind, c.precision, &d);
    EXPECT_EQ(d.m_nKind, c.kind);
    EXPECT_EQ(d.m_bImperial, c.imperial) << c.kind;
    EXPECT_NEAR(d.m_dFactor, c.factor, 1e-9) << c.kind;
    EXPECT_EQ(d.m_strLabel, c.label) << c.kind;
    EXPECT_EQ(d.m_nDecimals, c.decimals) << c.kind << c.precision;
    EXPECT_DOUBLE_EQ(d.m_dStep, c.step) << c.kind;
    if (c.kind != 1) {
      EXPECT_NEAR(ConvertDistanceToMetres(c.factor, c.kind), 1.0, 1e-9) << c.kind;
    }
  }
  CDistanceUnitsDescriptor untouched;
  MakeDistanceUnitsDescriptor(9, false, &untouched);
  EXPECT_EQ(untouched.m_strLabel, "");
  EXPECT_EQ(ConvertDistanceToMetres(1e308, 0), 1e308);
  EXPECT_EQ(ConvertDistanceToMetres(7.0, 1), 7.0);
  EXPECT_EQ(ConvertDistanceToMetres(7.0, 9), 7.0);
}

TEST(UtilitiesWords, SlopeUnitsAndScaling) {
  struct Case {
    int kind;
    bool precision;
    const char* label;
    int decimals;
    double factor;
  };
  const Case cases[] = {{0, false, "", 2, 0},
                        {1, false, "%", 1, 0},
                        {2, false, "%", 2, 0},
                        {3, false, "\xC2\xB0", 1, 180 / M_PI},
                        {3, true, "\xC2\xB0", 2, 180 / M_PI},
                        {5, false, "", 3, 0}};
  for (const Case& c : cases) {
    CSlopeUnitsDescriptor d;
    MakeSlopeUnitsDescriptor(c.kind, c.precision, 7, &d);
    EXPECT_EQ(d.m_nKind, c.kind);
    EXPECT_EQ(d.m_strLabel, c.label) << c.kind;
    EXPECT_EQ(d.m_nDecimals, c.decimals) << c.kind;
    EXPECT_EQ(d.m_nExtra, 7);
    EXPECT_NEAR(d.m_dFactor, c.factor, 1e-12) << c.kind;
  }
  const double a = std::atan(0.02);
  EXPECT_NEAR(CSlopeValueScaler(0, false).AngleToSlope(a), 0.02, 1e-12);
  EXPECT_NEAR(CSlopeValueScaler(2, false).AngleToSlope(a), 2.0, 1e-12);
  EXPECT_NEAR(CSlopeValueScaler(1, true).AngleToSlope(a), -2.0, 1e-12);
  EXPECT_NEAR(CSlopeValueScaler(3, false).AngleToSlope(M_PI / 4), 45.0, 1e-12);
  EXPECT_EQ(CSlopeValueScaler(4, false).AngleToSlope(a), 1e308);
  EXPECT_EQ(CSlopeValueScaler(1, false).AngleToSlope(1e308), 1e308);
  EXPECT_NEAR(CSlopeValueScaler(1, false).SlopeToAngle(2.0), a, 1e-12);
  EXPECT_NEAR(CSlopeValueScaler(5, true).SlopeToAngle(0.02), -a, 1e-12);
  EXPECT_NEAR(CSlopeValueScaler(3, false).SlopeToAngle(90.0), M_PI / 2, 1e-12);
  EXPECT_EQ(CSlopeValueScaler(3, false).SlopeToAngle(1e308), 1e308);
}

TEST(UtilitiesWords, HeadingsAreReversedOnlyStrictlyBeyondAQuarterTurn) {
  EXPECT_TRUE(IsHeadingReversed(0, M_PI));
  EXPECT_TRUE(IsHeadingReversed(0, -M_PI));
  EXPECT_TRUE(IsHeadingReversed(0.5, 0.5 + 7 * M_PI));
  EXPECT_FALSE(IsHeadingReversed(0, M_PI / 2));
  EXPECT_FALSE(IsHeadingReversed(0, 3 * M_PI / 2 + 1e-9));
  EXPECT_FALSE(IsHeadingReversed(0, -M_PI / 2));
  EXPECT_FALSE(IsHeadingReversed(1e308, 0));
  EXPECT_FALSE(IsHeadingReversed(0, 1e308));
}

}  // namespace
