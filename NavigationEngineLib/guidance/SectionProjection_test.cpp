/*
 * Checks the section rules with hand-worked geometry: the five-degree limit for following the
 * blade, the projection of points around a centre, and the sign rule for facing designs.
 * Directions outside one turn are included because azimuths from atan2 and those of callers can
 * differ by whole turns.
 */
#include "NavigationEngineLib/guidance/SectionProjection.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "SharedLib/numeric/Numeric.h"

namespace {

constexpr double kDegree = std::numbers::pi / 180;

TEST(SectionProjection, ABladeTurnedMoreThanFiveDegreesIsSectionedAlongItself) {
  // A cross section along +x (azimuth 90 degrees), and along azimuths whose tip-to-tip azimuth
  // comes out a whole turn away (west, and north-east past a turn); the blade turned 6 or 4
  // degrees from it.
  for (const double direction : {90 * kDegree, 270 * kDegree, 400 * kDegree, -30 * kDegree}) {
    // Six and four degrees bracket the limit on both sides, so a wrong sign or a missing absolute
    // value would show.
    for (const auto& [turn, along] :
         {std::pair{6.0, true}, std::pair{4.0, false}, std::pair{-6.0, true}, std::pair{-4.0, false}}) {
      const double blade = direction + turn * kDegree;
      const C3DCoord left{0, 0, 0}, right{std::sin(blade) * 4, std::cos(blade) * 4, 0};
      const std::optional<double> chosen = GetBladeSectionDirection(direction, left, right);
      ASSERT_EQ(along, chosen.has_value()) << direction / kDegree << " " << turn;
      if (along) {
        // Directions are compared modulo a whole turn: 270 degrees plus 6 is 276, while atan2
        // reports the same blade as -84.
        EXPECT_NEAR(0, std::remainder(blade - *chosen, 2 * std::numbers::pi), 1e-12)
            << direction / kDegree << " " << turn;
      }
    }
  }
}

TEST(SectionProjection, PointsProjectOntoTheSectionLine) {
  const C3DCoord centre{10, 20, 0};
  const double east = std::numbers::pi / 2;
  struct Case {
    const char* name;
    C3DCoord point;
    double direction;
    bool towards;
    double slope;
    double distance, elevation;
  };
  // The point on the centre keeps elevation 7 despite its slope, as a zero distance returns early.
  // For the one behind, the point's azimuth is half a turn from the section's, so the cosine is -1
  // and the distance -3.
  const Case cases[] = {
      {"on the centre", {10, 20, 7}, east, true, 0.1, 0, 7},
      {"ahead along the section", {13, 20, 5}, east, true, 0, 3, 5},
      {"behind along the section", {7, 20, 5}, east, true, 0, -3, 5},
      {"reversed sign", {13, 20, 5}, east, false, 0, 3, 5},
      {"beside the section", {10, 22, 5}, east, true, 0, 0, 5},
      // 2 m to the left of a section running east: gamma = +90 degrees, lowered by 2 * 0.1.
      {"beside, sloped", {10, 22, 5}, east, true, 0.1, 0, 4.8},
      {"beside, sloped, reversed", {10, 22, 5}, east, false, 0.1, 0, 5.2},
      {"no slope value", {10, 22, 5}, east, true, kNoValue, 0, 5},
      {"direction past a turn", {13, 20, 5}, east + 4 * std::numbers::pi, true, 0, 3, 5},
  };
  for (const Case& c : cases) {
    const auto [distance, elevation] = ProjectToSection(c.point, centre, c.direction, c.towards, c.slope);
    EXPECT_NEAR(c.distance, distance, 1e-9) << c.name;
    EXPECT_NEAR(c.elevation, elevation, 1e-9) << c.name;
  }
}

// A heading of 1.5 radians, just under a quarter turn, still counts as towards. An unknown azimuth
// or heading gives true even on a facing design.
TEST(SectionProjection, TheSignTurnsOnlyOnAFacingDesignDrivenReversed) {
  EXPECT_TRUE(IsSectionTowards(false, 0, std::numbers::pi));
  EXPECT_FALSE(IsSectionTowards(true, 0, std::numbers::pi));
  EXPECT_TRUE(IsSectionTowards(true, 0, 1.5));
  EXPECT_TRUE(IsSectionTowards(true, kNoValue, std::numbers::pi));
  EXPECT_TRUE(IsSectionTowards(true, 0, kNoValue));
}

}  // namespace
