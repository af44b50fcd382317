/*
 * Checks the placement of a profile and the heights, distances and section drawn from it, on small
 * profiles whose answers can be worked out by hand. Most tests load a profile through the fixture,
 * with the anchor at vertex 0 and position (0, 0) unless they move it. The value 1e308 stands for
 * an unknown input or answer throughout.
 */
#include "NavigationEngineLib/engines/Profile2DNavigationEngine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "NavigationEngineLib/guidance/2DHexProfile.h"
#include "NavigationEngineLib/guidance/ProfileLocationHandle.h"
#include "NavigationEngineLib/guidance/SectionDesignEntities.h"

namespace {

using Vertices = std::vector<std::pair<double, double>>;

std::shared_ptr<const C2DHexProfile> Profile(const std::vector<CProfileVector>& pieces) {
  auto profile = std::make_shared<C2DHexProfile>("P");
  for (const CProfileVector& piece : pieces) profile->InsertAtCursor(piece);
  return profile;
}

// A profile whose first piece runs towards negative x, as a file with one loads.
std::shared_ptr<const C2DHexProfile> LeftProfile() { return Profile({{-1, -1}, {-2, 0}}); }

class Profile2DEngineTest : public ::testing::Test {
 protected:
  // SetProfile has to come before ContinueLoading, which reports success only when a profile is
  // there.
  void Load(std::shared_ptr<const C2DHexProfile> profile) {
    m_engine.SetProfile(std::move(profile));
    ASSERT_EQ(0, m_engine.LoadDesign(""));
    ASSERT_TRUE(m_engine.ContinueLoading());
  }
  // The default height is unknown, which is enough on sloping and level pieces; a vertical piece
  // needs a real z.
  double Elevation(double h, double z = 1e308) { return m_engine.GetDesignElevation({0, h, z}, nullptr); }
  Vertices Placed() { return {m_engine.GetPlacedVertices().begin(), m_engine.GetPlacedVertices().end()}; }

  CProfile2DNavigationEngine m_engine;
};

TEST_F(Profile2DEngineTest, WithoutAProfileTheEngineStaysUnloadedAndAnswersNothing) {
  EXPECT_EQ(0, m_engine.LoadDesign("ignored"));
  EXPECT_FALSE(m_engine.ContinueLoading());
  EXPECT_FALSE(m_engine.IsLoaded());
  EXPECT_TRUE(m_engine.IsProfileDesign());
  EXPECT_EQ(1e308, Elevation(0, 0));
  EXPECT_EQ(1e308, m_engine.GetDistanceToProfile({0, 0, 0}));
  EXPECT_TRUE(std::dynamic_pointer_cast<CProfileLocationHandle>(m_engine.CreateLocationHandle()));
}

TEST_F(Profile2DEngineTest, TheAnchorVertexSitsOnTheAnchorAndTheVerticesGrowHorizontally) {
  const auto trench = Profile({{1, 0}, {0.3, -1.7}, {2.1, 0}, {0.3, 1.7}, {1, 0}});
  struct Case {
    std::shared_ptr<const C2DHexProfile> profile;
    bool mirrored;
    Vertices expected;  // anchor vertex 3 at (10, 5)
  };
  // The first three trench pieces add up to (3.4, -1.7), so the first vertex falls at 6.6
  // unmirrored and at 13.4 mirrored, both at height 5 + 1.7 = 6.7.
  const Case cases[] = {
      {trench, false, {{6.6, 6.7}, {7.6, 6.7}, {7.9, 5}, {10, 5}, {10.3, 6.7}, {11.3, 6.7}}},
      {trench, true, {{8.7, 6.7}, {9.7, 6.7}, {10, 5}, {12.1, 5}, {12.4, 6.7}, {13.4, 6.7}}},
      // Pieces (-1,-1), (-2,0) placed with the anchor at their end (index 2 of 2).
      {LeftProfile(), false, {{10, 5}, {12, 5}, {13, 6}}},
      {LeftProfile(), true, {{7, 6}, {8, 5}, {10, 5}}},
  };
  for (const Case& c : cases) {
    CProfile2DNavigationEngine engine;
    engine.SetProfile(c.profile);
    engine.SetMirrored(c.mirrored);
    // The piece count tells the two profiles apart: the trench has 5 and is held at vertex 3, the
    // other at its last vertex, 2.
    engine.SetAnchorVertexIndex(c.profile->GetPieceCount() == 5 ? 3 : 2);
    engine.SetAnchorPosition(10, 5);
    const auto& placed = engine.GetPlacedVertices();
    ASSERT_EQ(c.expected.size(), placed.size());
    for (size_t i = 0; i < placed.size(); ++i) {
      EXPECT_NEAR(c.expected[i].first, placed[i].first, 1e-9) << i << (c.mirrored ? " mirrored" : "");
      EXPECT_NEAR(c.expected[i].second, placed[i].second, 1e-9) << i << (c.mirrored ? " mirrored" : "");
    }
    const int anchor = engine.GetAnchorQueueIndex();
    ASSERT_GE(anchor, 0);
    // Compared exactly, since Place writes the anchor's own coordinates over the summed vertex.
    EXPECT_EQ(10.0, placed[anchor].first);
    EXPECT_EQ(5.0, placed[anchor].second);
  }
}

TEST_F(Profile2DEngineTest, ElevationsFollowThePiecesAndExtendBeyondTheEnds) {
  // (0,0) (2,-1) (4,-1) (5,1): a slope, a floor and a steep wall.
  Load(Profile({{2, -1}, {2, 0}, {1, 2}}));
  EXPECT_DOUBLE_EQ(-0.5, Elevation(1));
  EXPECT_DOUBLE_EQ(-1, Elevation(3));
  // Half way up the wall from (4, -1) to (5, 1): -1 + 2 * 0.5 = 0.
  EXPECT_DOUBLE_EQ(0, Elevation(4.5));
  // Extrapolated along the end pieces.
  EXPECT_DOUBLE_EQ(1, Elevation(-2));
  // One metre past the end at slope 2: 1 + 2 = 3.
  EXPECT_DOUBLE_EQ(3, Elevation(6));
}

TEST_F(Profile2DEngineTest, NearVerticalEndPiecesExtendLevel) {
  // (0,0) (0,-2) (3,-2) (3.1,0): vertical at the start, within 10 degrees of it at the end.
  Load(Profile({{0, -2}, {3, 0}, {0.1, 2}}));
  // Both ends of the profile are at height 0, and the level extensions carry that outwards.
  EXPECT_DOUBLE_EQ(0, Elevation(-2, -1));
  EXPECT_DOUBLE_EQ(0, Elevation(5, -1));
}

TEST_F(Profile2DEngineTest, AVerticalPieceAnswersItsNearerEndAndThePointAtTheAnchorTheAnchor) {
  // (0,0) (0,-2) (1,-2): a point at h = 0 lies on the wall.
  Load(Profile({{0, -2}, {1, 0}}));
  // From -0.5 the top is 0.5 away and the foot 1.5; from -1.5 it is the other way round.
  EXPECT_DOUBLE_EQ(0, Elevation(0, -0.5));
  EXPECT_DOUBLE_EQ(-2, Elevation(0, -1.5));
  // With an unknown z the nearer end cannot be chosen, and the answer is 1e308 rather than NaN.
  for (double z : {-3.0, -1.0, 0.0, 2.0, 1e308}) EXPECT_FALSE(std::isnan(Elevation(0, z))) << z;
  m_engine.SetAnchorVertexIndex(1);
  m_engine.SetAnchorPosition(0, -2);
  // Just left of the wall the extension would give 0; the anchor tolerance of 0.01 makes it -2.
  EXPECT_EQ(-2.0, Elevation(-0.005, -1.995));
  EXPECT_EQ(-2.0, Elevation(0, -1.995));
}

TEST_F(Profile2DEngineTest, AHandleIsReusedOnlyOnThePlacementItWasFoundOn) {
  Load(Profile({{2, -1}, {2, 0}}));
  const auto handle = m_engine.CreateLocationHandle();
  // Finds the segment from (0, 0) to (2, -1) and leaves it in the handle, which the next lines
  // read back.
  EXPECT_DOUBLE_EQ(-0.5, m_engine.GetDesignElevation({0, 1, 1e308}, handle.get()));
  const auto* located = static_cast<const CProfileLocationHandle*>(handle.get());
  EXPECT_EQ(1, located->m_nSide);
  EXPECT_EQ(2.0, located->m_dX2);
  // The profile moved up 1 m: the remembered segment is of the old placement.
  m_engine.SetAnchorPosition(0, 1);
  // The remembered segment still spans h = 1 but would give the old -0.5; the new placement makes
  // the engine search again.
  EXPECT_DOUBLE_EQ(0.5, m_engine.GetDesignElevation({0, 1, 1e308}, handle.get()));
  // Here the placement is unchanged, but 3 lies outside 0 to 2, so the search moves on to the
  // level piece at height 0.
  EXPECT_DOUBLE_EQ(0.0, m_engine.GetDesignElevation({0, 3, 1e308}, handle.get()));
}

TEST_F(Profile2DEngineTest, DistanceToTheProfileTakesTheNearerCrossingBehindOrTheFirstAhead) {
  // (0,0) (1,-2) (5,0): at height -1 the pieces cross at 0.5 and 3.
  Load(Profile({{1, -2}, {4, 2}}));
  // The crossings are 0.5 behind and 2 ahead, so the one behind wins and the sign is negative.
  EXPECT_DOUBLE_EQ(-0.5, m_engine.GetDistanceToProfile({0, 1, -1}));
  EXPECT_DOUBLE_EQ(0.5, m_engine.GetDistanceToProfile({0, 2.5, -1}));
  EXPECT_DOUBLE_EQ(1.0, m_engine.GetDistanceToProfile({0, -0.5, -1}));
  // Both crossings lie behind, at -3.5 and -1; the later one replaces the earlier.
  EXPECT_DOUBLE_EQ(-1.0, m_engine.GetDistanceToProfile({0, 4, -1}));
  // Height -3 is below the lowest vertex, so no piece is crossed.
  EXPECT_EQ(1e308, m_engine.GetDistanceToProfile({0, 1, -3}));
  // A level piece at the point's height and a vertical one give numbers.
  Load(Profile({{1, 0}, {0, -2}}));
  // The level piece ends at h = 1, yet being at the point's height it gives 0 for h = 7 too.
  EXPECT_DOUBLE_EQ(0, m_engine.GetDistanceToProfile({0, 7, 0}));
  EXPECT_DOUBLE_EQ(0.25, m_engine.GetDistanceToProfile({0, 0.75, -1}));
}

TEST_F(Profile2DEngineTest, TheCrossSectionHoldsThePlacedVerticesWithTheAnchorMarked) {
  Load(Profile({{1, -1}, {1, 0}}));
  m_engine.SetAnchorVertexIndex(1);
  m_engine.SetAnchorPosition(4, 2);
  CSectionDesignEntities section(100);
  // The centre (7, 7, 7) leaves no trace: m_Centre is the origin and the vertices keep their
  // placed positions.
  m_engine.CreateCrossSectionEntities(section, {7, 7, 7}, nullptr, 3);
  EXPECT_EQ((C3DCoord{0, 0, 0}), section.m_Centre);
  ASSERT_EQ(1u, section.m_Polylines.size());
  const std::vector<CSectionPoint>& points = section.m_Polylines[0].m_vecPoints;
  ASSERT_EQ(3u, points.size());
  const int styles[] = {18, 13, 18};
  const double along[] = {3, 4, 5};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(styles[i], points[i].m_nColour) << i;
    EXPECT_DOUBLE_EQ(along[i], points[i].m_dAlong) << i;
    // The engine does not set the identifier itself; it is the one AddDesignPoint gives.
    EXPECT_EQ(0x7FFFFFFF, points[i].m_nIdentifier);
  }
}

}  // namespace
