/*
 * Checks the station and slope formatters against tables of expected texts, with one column per
 * format or unit. The two helper functions build a new formatter for each call, so no table case
 * depends on state left by another; tests that change a formatter in place keep their own object.
 * The later tests cover the index of the decimal point, changes of unit, the direction read from
 * the shown text, and the split of a slope into rise and run.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "SharedLib/format/SlopeFormatter.h"
#include "SharedLib/format/StationFormatter.h"
#include "SharedLib/numeric/Numeric.h"

namespace {

// The resolution sets the decimals: 0.01 gives two, 1 gives none.
std::string Station(EStationFormatType type, double resolution, double value, int32_t* point = nullptr) {
  Formatters::Station f(type);
  f.SetRoundingResolution(resolution);
  return f.Format(value, point);
}

TEST(StationFormatterTest, EveryFormat) {
  struct Case {
    double value, resolution;
    const char* texts[4];  // types 0 to 3
  } cases[] = {
      {1234.5, 0.01, {"12+34.50", "1234.50", "1+234.50", "1/234.50"}},
      {12.5, 0.1, {"0+12.5", "12.5", "0+012.5", "0/012.5"}},
      {-1234.5, 0.1, {"-12+34.5", "-1234.5", "-1+234.5", "-1/234.5"}},
      {123456.789, 0.001, {"1234+56.789", "123456.789", "123+456.789", "123/456.789"}},
      {0, 0.01, {"0+00.00", "0.00", "0+000.00", "0/000.00"}},
      {0.004, 0.01, {"0+00.00", "0.00", "0+000.00", "0/000.00"}},
      // Rounds to zero: no minus sign to take off, and none put back.
      {-0.001, 0.01, {"0+00.00", "0.00", "0+000.00", "0/000.00"}},
      {-0.5, 0.1, {"-0+00.5", "-0.5", "-0+000.5", "-0/000.5"}},
      // Without fraction digits the grouping counts from the end.
      {1234.4, 1, {"12+34", "1234", "1+234", "1/234"}},
      {7, 1, {"0+07", "7", "0+007", "0/007"}},
      {0, 1, {"0+00", "0", "0+000", "0/000"}},
  };
  for (const Case& c : cases) {
    for (uint32_t type = 0; type < 4; ++type) {
      // Format gives -1 or an index from 0 up, so a leftover -99 means that it did not write the
      // output.
      int32_t point = -99;
      std::string text = Station(static_cast<EStationFormatType>(type), c.resolution, c.value, &point);
      EXPECT_EQ(text, c.texts[type]) << c.value << " type " << type;
      // The expected index is taken from the finished text, since the separator moves the point: 4
      // in "1234.50", but 5 in "12+34.50".
      size_t dot = text.find('.');
      EXPECT_EQ(point, dot == std::string::npos ? -1 : static_cast<int32_t>(dot)) << c.value << " type " << type;
    }
  }
  // The base formatter gives an empty text for the marker, and Station returns it before any
  // grouping.
  EXPECT_EQ(Station(eStationHundredsPlus, 0.01, kNoValue), "");
}

TEST(StationFormatterTest, FewerIntegerDigitsStillGroup) {
  Formatters::Station f(eStationThousandsPlus);
  f.SetRoundingResolution(0.1);
  // With one digit as the minimum, 12.5 reaches the grouping as "12.5". A group of three needs
  // four integer digits, so two zeros go in front and "0012.5" becomes "0+012.5".
  f.m_nMinIntegerDigits = 1;
  EXPECT_EQ(f.Format(12.5), "0+012.5");
  f.m_eFormatType = eStationHundredsPlus;
  // 5.26 rounds to 5.3, and the group of two pads it to "005.3" before the separator goes in.
  EXPECT_EQ(f.Format(5.26), "0+05.3");
}

std::string Slope(ESlopeUnits units, double slope, int32_t* point = nullptr) {
  Formatters::Slope f(units);
  return f.Format(slope, point);
}

TEST(SlopeFormatterTest, EveryUnit) {
  struct Case {
    double slope;
    const char* texts[7];  // units 0 to 6
  } cases[] = {
      {0.5, {"1:2.00", "50.0", "50.00", "26.6", "50.000", "1:2.000", "27"}},
      {-0.25, {"-1:4.00", "-25.0", "-25.00", "-14.0", "-25.000", "-1:4.000", "-14"}},
      {2, {"2.00:1.00", "200.0", "200.00", "63.4", "200.000", "2.000:1.000", "63"}},
      {0.021, {"1:47.62", "2.1", "2.10", "1.2", "2.100", "1:47.619", "1"}},
      {0.00005, {"Level", "0.0", "0.00", "0.0", "0.000", "Level", "0"}},
      {-0.0001, {"Level", "0.0", "0.00", "0.0", "0.000", "Level", "0"}},
      {0, {"Level", "0.0", "0.00", "0.0", "0.000", "Level", "0"}},
      {1, {"1:1.00", "100.0", "100.00", "45.0", "100.000", "1:1.000", "45"}},
      {-1.5, {"-1.50:1.00", "-150.0", "-150.00", "-56.3", "-150.000", "-1.500:1.000", "-56"}},
      {kNoValue, {"N/A", "N/A", "N/A", "N/A", "N/A", "N/A", "N/A"}},
  };
  for (const Case& c : cases)
    for (uint32_t units = 0; units <= 6; ++units)
      EXPECT_EQ(Slope(static_cast<ESlopeUnits>(units), c.slope), c.texts[units]) << c.slope << " units " << units;
  // Unit 7 has no case in Format and gives an empty text, but the marker is tested before the
  // units and still gives "N/A".
  EXPECT_EQ(Slope(static_cast<ESlopeUnits>(7), 0.5), "");
  EXPECT_EQ(Slope(static_cast<ESlopeUnits>(7), kNoValue), "N/A");
}

TEST(SlopeFormatterTest, DecimalPointAndUnitChanges) {
  int32_t point = -99;
  EXPECT_EQ(Slope(eSlopePercent2, 0.1234, &point), "12.34");
  EXPECT_EQ(point, 2);
  EXPECT_EQ(Slope(eSlopeRatio, 0.5, &point), "1:2.00");
  // The variable still held 2 from the call before, so -1 shows that a ratio resets it.
  EXPECT_EQ(point, -1);
  EXPECT_EQ(Slope(eSlopeDegrees0, 0.5, &point), "27");
  EXPECT_EQ(point, -1);

  Formatters::Slope f(eSlopePercent1);
  EXPECT_EQ(f.m_nMaxDecimals, 1);
  EXPECT_EQ(f.m_nMinDecimals, -1);
  f.SetSlopeUnits(eSlopePercent3);
  EXPECT_EQ(f.m_nMaxDecimals, 3);
  // Half of the last shown digit: 0.001 / 2.
  EXPECT_DOUBLE_EQ(f.m_dRoundingOffset, 0.0005);
  // 0.0123456 is 1.23456 percent, which rounds up to 1.235.
  EXPECT_EQ(f.Format(0.0123456), "1.235");
  // Units beyond the table change only the stored units.
  f.SetSlopeUnits(static_cast<ESlopeUnits>(9));
  EXPECT_EQ(f.m_eUnits, 9u);
  EXPECT_EQ(f.m_nMaxDecimals, 3);
}

// The cases sit on both sides of the rounding limit. In whole degrees 0.008 is about 0.46 and
// shows as "0", so it is level, while -0.01 is about 0.57 in size and shows as "1", so it falls.
TEST(SlopeFormatterTest, DirectionAsTheOperatorSeesIt) {
  struct Case {
    ESlopeUnits units;
    double slope;
    int direction;
  } cases[] = {
      {eSlopePercent1, 0.05, 2},   {eSlopePercent1, -0.05, 0},   {eSlopePercent1, 0.0004, 1},
      {eSlopePercent1, -0.0004, 1}, {eSlopePercent3, 0.0004, 2},  {eSlopeRatio, 0.00005, 1},
      {eSlopeRatio, 0.3, 2},        {eSlopeRatio, -0.3, 0},       {eSlopeDegrees0, 0.008, 1},
      {eSlopeDegrees0, -0.01, 0},   {eSlopeDegrees1, -0.0008, 1}, {eSlopeDegrees1, -0.001, 0},  {eSlopePercent2, 0, 1},
  };
  for (const Case& c : cases) {
    Formatters::Slope f(c.units);
    EXPECT_EQ(f.GetSlopeDirection(c.slope), c.direction) << c.slope << " units " << c.units;
  }
}

TEST(SlopeFormatterTest, RatiosOfSlopes) {
  struct Case {
    double slope, rise, run;
  } cases[] = {{0, 0, 1}, {0.5, 1, 2}, {-0.25, -1, 4}, {2, 2, 1}, {-3, -3, 1}, {1, 1, 1}, {-1, -1, 1}};
  for (const Case& c : cases) {
    Formatters::SlopeRatio r = Formatters::SlopeToRatio(c.slope);
    EXPECT_DOUBLE_EQ(r.m_dRise, c.rise) << c.slope;
    EXPECT_DOUBLE_EQ(r.m_dRun, c.run) << c.slope;
  }
  // The factor is 100 / 4 = 25, and it multiplies both parts.
  Formatters::SlopeRatio scaled = Formatters::ScaleRatio({1, 4}, 100);
  EXPECT_DOUBLE_EQ(scaled.m_dRise, 25);
  EXPECT_DOUBLE_EQ(scaled.m_dRun, 100);
  // A run of 0 cannot be scaled to 100, so the ratio comes back as it was.
  Formatters::SlopeRatio same = Formatters::ScaleRatio({1, 0}, 100);
  EXPECT_EQ(same.m_dRun, 0);
  same = Formatters::ScaleRatio({kNoValue, 2}, 100);
  EXPECT_EQ(same.m_dRise, kNoValue);
  EXPECT_EQ(same.m_dRun, 2);
}

}  // namespace
