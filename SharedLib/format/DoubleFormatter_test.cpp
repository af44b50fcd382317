#include "SharedLib/format/DoubleFormatter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "SharedLib/numeric/Numeric.h"

namespace {

struct Options {
  int32_t maxDecimals = 2, minDecimals = 0, minIntegerDigits = 1;
  bool showPlus = false, roundingOn = true, scientific = false;
  int32_t step = 1;
};

std::string Format(const Options& o, double value, int32_t* point = nullptr) {
  CQM_DoubleFormatter f(o.maxDecimals, o.minDecimals, o.minIntegerDigits, o.showPlus, o.roundingOn, o.scientific,
                        o.step);
  return f.Format(value, point);
}

// Fifteen significant digits, then zeros up to the exponent.
const std::string kLargest = "17" + std::string(307, '0');

TEST(DoubleFormatterTest, TextsOfTheFormatter) {
  Options two;  // 2 decimals, rounding on, step 1
  Options padded = two;
  padded.minDecimals = -1;
  Options plus = two;
  plus.showPlus = true;
  Options step5 = two;
  step5.step = 5;
  Options unlimited = two;
  unlimited.maxDecimals = -1;
  Options scientific = two;
  scientific.maxDecimals = 3;
  scientific.scientific = true;
  scientific.roundingOn = false;
  Options fourDigits = two;
  fourDigits.minIntegerDigits = 4;
  fourDigits.minDecimals = 2;
  Options none = two;
  none.maxDecimals = 0;
  Options ten = two;  // the design file writer's: 1 to 10 decimals, rounded
  ten.maxDecimals = 10;
  ten.minDecimals = 1;

  struct Case {
    const Options& options;
    double value;
    const char* expected;
    int32_t point;
  } cases[] = {
      {two, 1.006, "1.01", 1},
      {two, 99.999, "100", -1},
      {two, 1.2, "1.2", 1},
      {two, 1.0, "1", -1},
      {two, -0.001, "0", -1},
      {plus, -0.001, "+0", -1},
      {two, -2.5, "-2.5", 2},
      {two, 0.05, "0.05", 1},
      {two, 0.5, "0.5", 1},
      {two, 0, "0", -1},
      {two, 123456.789, "123456.79", 6},
      {padded, 1.2, "1.20", 1},
      {padded, 7, "7.00", 1},
      {plus, 3, "+3", -1},
      {plus, 0, "+0", -1},
      {plus, -3, "-3", -1},
      {step5, 1.27, "1.25", 1},
      {step5, 1.28, "1.3", 1},
      {unlimited, 123456789012345678.0, "123456789012345000", -1},
      {unlimited, 0.1, "0.1", 1},
      {unlimited, 1.0 / 3, "0.333333333333333", 1},
      // Unlimited decimals are not rounded: fifteen digits, cut.
      {unlimited, 2.0 / 3 * 100, "66.6666666666666", 2},
      {scientific, 12345, "1.234e4", 1},
      {scientific, 0.000123, "1.23e-4", 1},
      {fourDigits, 12.5, "0012.50", 4},
      {fourDigits, -1234.5, "-1234.50", 5},
      {none, 2.5, "3", -1},
      {none, 1234567.4, "1234567", -1},
      {two, 5e-324, "0", -1},
      {two, 1.7e308, kLargest.c_str(), -1},
      // A value exact in binary is written with its own digits, also where it fills the fifteen.
      {ten, 6000000.5, "6000000.5", 7},
      {ten, 6000000.125, "6000000.125", 7},
      {ten, 6700000.5, "6700000.5", 7},
      {ten, 6000000.75, "6000000.75", 7},
      {ten, 123456789.0625, "123456789.0625", 9},
      {ten, 1, "1.0", 1},
      {ten, 1.23456789012345, "1.2345678901", 1},
      {unlimited, 0.3, "0.3", 1},
      {unlimited, 0.1 + 0.2, "0.3", 1},
      {unlimited, 4503599627370497.0,
       "450359962737049"
       "0",
       -1},
  };
  for (const Case& c : cases) {
    int32_t point = -99;
    EXPECT_EQ(Format(c.options, c.value, &point), c.expected) << c.value;
    EXPECT_EQ(point, c.point) << c.value;
  }
}

TEST(DoubleFormatterTest, NoValueAndUndefinedGiveNoText) {
  Options o;
  int32_t point = 7;
  EXPECT_EQ(Format(o, kNoValue, &point), "");
  EXPECT_EQ(point, -1);
  point = 7;
  EXPECT_EQ(Format(o, std::numeric_limits<double>::quiet_NaN(), &point), "");
  EXPECT_EQ(point, -1);
  EXPECT_EQ(Format(o, std::numeric_limits<double>::infinity()), "");
  EXPECT_EQ(Format(o, -std::numeric_limits<double>::infinity()), "");
}

TEST(DoubleFormatterTest, ConstructorNormalisesItsArguments) {
  CQM_DoubleFormatter f(-5, -5, -5, false, true, false, 11);
  EXPECT_EQ(f.m_nMaxDecimals, -1);
  EXPECT_EQ(f.m_nMinDecimals, 0);
  EXPECT_EQ(f.m_nMinIntegerDigits, 1);
  EXPECT_EQ(f.m_nRoundingStep, 1);
  EXPECT_EQ(f.m_dRoundingOffset, 0);  // unlimited decimals are not rounded
  CQM_DoubleFormatter g(2, -1, 0, false, true, false, 0);
  EXPECT_EQ(g.m_nMinDecimals, -1);
  EXPECT_EQ(g.m_nMinIntegerDigits, 0);
  EXPECT_EQ(g.Format(0.5), ".50");
  EXPECT_EQ(g.m_nRoundingStep, 1);
}

TEST(DoubleFormatterTest, RoundingOffset) {
  CQM_DoubleFormatter f(2, 0, 1, false, true, false, 5);
  EXPECT_DOUBLE_EQ(f.m_dRoundingOffset, 0.025);
  f.m_bRoundingOn = false;
  f.UpdateRoundingOffset();
  EXPECT_EQ(f.m_dRoundingOffset, 0);
  f.m_bRoundingOn = true;
  f.m_nMaxDecimals = 15;
  f.UpdateRoundingOffset();
  EXPECT_EQ(f.m_dRoundingOffset, 0);
  f.m_nMaxDecimals = 0;
  f.m_nRoundingStep = 1;
  f.UpdateRoundingOffset();
  EXPECT_DOUBLE_EQ(f.m_dRoundingOffset, 0.5);
  // A step set out of range by a caller is read as 1, never divides by zero.
  f.m_nRoundingStep = 0;
  f.m_nMaxDecimals = 1;
  f.UpdateRoundingOffset();
  EXPECT_EQ(f.Format(1.27), "1.3");
}

TEST(DoubleFormatterTest, RoundingResolution) {
  struct Case {
    double resolution;
    int32_t decimals, step;
  } cases[] = {{0.05, 2, 5}, {0.001, 3, 1}, {0.01, 2, 1}, {0.01524, 2, 2}, {0.1, 1, 1}, {0.5, 1, 5},
               {0.25, 1, 3}, {2, 0, 1},     {1, 0, 1}};
  for (const Case& c : cases) {
    CQM_DoubleFormatter f(-1, 0, 1, false, true, false, 1);
    f.SetRoundingResolution(c.resolution);
    EXPECT_EQ(f.m_nMaxDecimals, c.decimals) << c.resolution;
    EXPECT_EQ(f.m_nMinDecimals, c.decimals) << c.resolution;
    EXPECT_EQ(f.m_nRoundingStep, c.step) << c.resolution;
  }
  CQM_DoubleFormatter f(-1, 0, 1, false, true, false, 1);
  f.SetRoundingResolution(0.05);
  EXPECT_EQ(f.Format(1.27), "1.25");
  EXPECT_EQ(f.Format(3), "3.00");
  // Nothing to set from a resolution that is not a positive number.
  f.SetRoundingResolution(0);
  f.SetRoundingResolution(std::nan(""));
  EXPECT_EQ(f.m_nMaxDecimals, 2);
}

TEST(DoubleFormatterTest, RatioParts) {
  CQM_DoubleFormatter f(2, -1, 1, false, true, false, 1);
  EXPECT_EQ(f.FormatRatioPart(0), "0");
  EXPECT_EQ(f.FormatRatioPart(1), "1");
  EXPECT_EQ(f.FormatRatioPart(-1), "-1");
  EXPECT_EQ(f.FormatRatioPart(2), "2.00");
  EXPECT_EQ(f.FormatRatioPart(1.0000001), "1.00");
}

}  // namespace
