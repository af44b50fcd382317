/*
 * Checks the conversions in both directions against values worked out by hand, the neutral
 * defaults of SetFrom, and the passing on of no value. Angles are written as fractions of pi so
 * that the expected offsets fall on an axis or a 45 degree line.
 */
#include "devices/handlers/InstrumentCorrections.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

constexpr double kPi = std::numbers::pi;

TEST(InstrumentCorrections, PolarToLocalAppliesPpmScaleAndOrientation) {
  CInstrumentCorrections corrections;
  corrections.SetFrom(10.0, 1.0);
  // A zenith angle of pi/2 is a level sight, so the whole distance is horizontal and the 10 ppm
  // show up as 1 mm on 100 m.
  const CLocalOffset east = corrections.PolarToLocal({kPi / 2, kPi / 2, 100.0});
  EXPECT_NEAR(east.m_dEast, 100.001, 1e-9);
  EXPECT_NEAR(east.m_dNorth, 0.0, 1e-9);
  EXPECT_NEAR(east.m_dHeight, 0.0, 1e-9);

  // The scale shrinks the horizontal part only; the orientation turns the direction.
  corrections.SetFrom(0.0, 0.5);
  // 3 pi/2 plus the measured pi/2 is a full turn, so the point must lie due north.
  corrections.m_dOrientation = 3 * kPi / 2;
  const CLocalOffset turned = corrections.PolarToLocal({kPi / 2, kPi / 4, 10.0});
  EXPECT_NEAR(turned.m_dEast, 0.0, 1e-9);
  // Half of 7.071 m is expected to the north, while the height below keeps its full 7.071 m.
  EXPECT_NEAR(turned.m_dNorth, 0.5 * 10.0 * std::sin(kPi / 4), 1e-9);
  EXPECT_NEAR(turned.m_dHeight, 10.0 * std::cos(kPi / 4), 1e-9);
}

TEST(InstrumentCorrections, SetFromTakesNoValueAsTheNeutralCorrection) {
  CInstrumentCorrections corrections;
  // A value other than the default, so that a SetFrom that reset the orientation would be caught.
  corrections.m_dOrientation = 1.25;
  corrections.SetFrom(1e308, 1e308);
  EXPECT_EQ(corrections.m_dPpm, 0.0);
  EXPECT_EQ(corrections.m_dScale, 1.0);
  EXPECT_EQ(corrections.m_dOrientation, 1.25);
}

TEST(InstrumentCorrections, LocalToPolarUndoesTheOrientationOnly) {
  CInstrumentCorrections corrections;
  const CPolarMeasurement north = corrections.LocalToPolar({0.0, 10.0, 0.0});
  EXPECT_NEAR(north.m_dHorizontal, 0.0, 1e-12);
  EXPECT_NEAR(north.m_dZenith, kPi / 2, 1e-12);
  EXPECT_NEAR(north.m_dDistance, 10.0, 1e-12);

  corrections.m_dOrientation = 1.0;
  // Strong corrections on purpose: the distance must still come back as 10, which shows that
  // neither is undone.
  corrections.SetFrom(100.0, 2.0);
  const CPolarMeasurement east = corrections.LocalToPolar({10.0, 0.0, 0.0});
  EXPECT_NEAR(east.m_dHorizontal, kPi / 2 - 1.0, 1e-12);  // not reduced into [0, 2 pi)
  EXPECT_NEAR(east.m_dDistance, 10.0, 1e-12);
}

TEST(InstrumentCorrections, NoValueInGivesNoValueOut) {
  CInstrumentCorrections corrections;
  // Each row lacks a different component, and one missing component must blank all three results.
  const CPolarMeasurement polars[] = {{1e308, 1.0, 10.0}, {1.0, 1e308, 10.0}, {1.0, 1.0, 1e308}};
  for (const CPolarMeasurement& polar : polars) {
    const CLocalOffset local = corrections.PolarToLocal(polar);
    EXPECT_EQ(local.m_dEast, 1e308);
    EXPECT_EQ(local.m_dNorth, 1e308);
    EXPECT_EQ(local.m_dHeight, 1e308);
  }
  const CLocalOffset locals[] = {{1e308, 1.0, 1.0}, {1.0, 1e308, 1.0}, {1.0, 1.0, 1e308}};
  for (const CLocalOffset& local : locals) {
    const CPolarMeasurement polar = corrections.LocalToPolar(local);
    EXPECT_EQ(polar.m_dHorizontal, 1e308);
    EXPECT_EQ(polar.m_dZenith, 1e308);
    EXPECT_EQ(polar.m_dDistance, 1e308);
  }
}

}  // namespace
