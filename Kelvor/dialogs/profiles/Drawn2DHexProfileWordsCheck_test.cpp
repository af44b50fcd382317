// The drawn profile's bucket position relative to its origin, the cursor's bound, and segments
// entered in display units.

#include <gtest/gtest.h>

#include <vector>

#include "Kelvor/dialogs/profiles/Drawn2DHexProfile.h"

namespace {

using Segments = std::vector<CProfileVector>;

CDrawn2DHexProfile Metric(const Segments& segments, uint32_t cursor) {
  CDrawn2DHexProfile profile("Words");
  CDistanceUnitsDescriptor units;
  MakeDistanceUnitsDescriptor(eMetres, false, &units);
  profile.SetDistanceUnit(units);
  for (const CProfileVector& s : segments) profile.InsertSegmentFromDisplay(s, true);
  profile.SetCursor(cursor);
  return profile;
}

TEST(Drawn2DHexProfileWords, PositionsCursorAndSegmentsFromDisplay) {
  CDrawn2DHexProfile profile = Metric({{1, 0}}, 1);
  EXPECT_EQ(profile.GetCurrentPosition().x, 1e308);
  profile.SetOriginPosition({4, 10, 2});
  EXPECT_EQ(profile.GetCurrentPosition(), (CProfileVector{0, 0}));
  profile.UpdateCurrentPosition({7, 12.5, 1.5});
  EXPECT_NEAR(profile.GetCurrentPosition().x, 2.5, 1e-12);
  EXPECT_NEAR(profile.GetCurrentPosition().y, -0.5, 1e-12);
  // Past the last vertex the cursor stays.
  profile.SetCursor(2);
  EXPECT_EQ(profile.GetCursor(), 1);
  profile.SetCursor(0);
  EXPECT_TRUE(profile.IsAtStart());
  // A zero segment is not inserted; feet are turned into metres.
  profile.InsertSegmentFromDisplay({0, 0}, false);
  EXPECT_EQ(profile.GetPieceCount(), 1u);
  CDrawn2DHexProfile feet("Feet");
  CDistanceUnitsDescriptor units;
  MakeDistanceUnitsDescriptor(eInternationalFeet, false, &units);
  feet.SetDistanceUnit(units);
  feet.InsertSegmentFromDisplay({1, -2}, false);
  ASSERT_EQ(feet.GetPieceCount(), 1u);
  EXPECT_NEAR(feet.GetPieces()[0].x, 0.3048, 1e-9);
  EXPECT_NEAR(feet.GetPieces()[0].y, -0.6096, 1e-9);
  EXPECT_EQ(feet.GetCursor(), 1);
  EXPECT_FALSE(feet.IsAtStart());
}

}  // namespace
