// The paver engine against a fixture design plane approximation: plane A rises 10 % to the east
// around (0, 0, 100), plane B is level at 101 around (10, 0, 101).

#include "Kavren/paver/PaverEngine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "Kavren/io/DiagnosticMessage.h"
#include "Kavren/messages/NavigationParameters.h"
#include "Kavren/settings/testing/PavingStoreTest.h"
#include "SharedLib/testing/PublishedMessages.h"
#include "SharedLib/time/DrivenTickClock.h"

namespace kavren {
namespace {

C3DCoord Unit(double x, double y, double z) {
  const double n = std::sqrt(x * x + y * y + z * z);
  return C3DCoord{x / n, y / n, z / n};
}

class PaverEngineTest : public testing::CPavingStoreTest {
 protected:
  void SetUp() override {
    CPavingStoreTest::SetUp();
    Keys().PaverMastSelected.SetValue(1, nullptr);
    m_engine = std::make_unique<CPaverPositioningEngine>();
  }
  void TearDown() override {
    m_engine.reset();
    CPavingStoreTest::TearDown();
  }
  // Plane A: z = 100 + 0.1 x (normal (-0.1, 0, 1)); plane B: z = 101.
  void Publish(DWORD stamp, BYTE valid = 1, C3DCoord normalB = {0, 0, 1}) {
    auto approximation = std::make_shared<CDesignPlaneApproximation>();
    approximation->m_nTick = stamp;
    approximation->m_nStatus =
        valid == 1 ? CDesignPlaneApproximation::eBothPlanes : CDesignPlaneApproximation::eNoPlane;
    approximation->m_firstPoint = {0, 0, 100};
    approximation->m_firstNormal = Unit(-0.1, 0, 1);
    approximation->m_secondPoint = {10, 0, 101};
    approximation->m_secondNormal = normalB;
    m_engine->GetPaverSurface()->ProcessMessage(std::shared_ptr<const CDesignPlaneApproximation>(approximation));
  }
  // A paver heading north with its screed across x = 0 .. 4 at the heights given; the
  // cross-slope point 7 lies at the selected mast, 8 across from it.
  C3DSolution Solution(double leftZ, double rightZ, int mast = 1) {
    C3DSolution solution;
    solution.m_dHeading = 0;
    solution.m_points[4] = {0, 0, leftZ};
    solution.m_points[6] = {4, 0, rightZ};
    solution.m_points[mast == 1 ? 7 : 8] = {0, 0, leftZ};
    solution.m_points[mast == 1 ? 8 : 7] = {4, 0, rightZ};
    solution.m_points[9] = {0, -1, leftZ};
    solution.m_points[10] = {4, -1, rightZ};
    return solution;
  }

  CDrivenTickClock m_clock{50000};
  std::unique_ptr<CPaverPositioningEngine> m_engine;
};

TEST_F(PaverEngineTest, ElevationAndSlopeComeFromTheNearerPlane) {
  Publish(m_clock.Now());
  CPaverDesignSurface& surface = *m_engine->GetPaverSurface();
  struct SCase {
    C3DCoord point;
    double elevation;
    double slopeEast;
  };
  const SCase cases[] = {
      {{2, 0, 0}, 100.2, std::atan(0.1)},  // plane A
      {{4.9, 3, 0}, 100.49, std::atan(0.1)},
      {{5, 0, 0}, 101.0, 0.0},  // half-way: plane B
      {{9, -2, 0}, 101.0, 0.0},
  };
  for (const SCase& c : cases) {
    EXPECT_NEAR(surface.ElevationAt(c.point, 0), c.elevation, 1e-9) << c.point.x;
    EXPECT_NEAR(surface.SlopeAngleAlong(c.point, 1, 0), c.slopeEast, 1e-12) << c.point.x;
  }
  // Westward the same plane falls; northward it is level.
  EXPECT_NEAR(surface.SlopeAngleAlong({2, 0, 0}, -3, 0), -std::atan(0.1), 1e-12);
  EXPECT_NEAR(surface.SlopeAngleAlong({2, 0, 0}, 0, 1), 0.0, 1e-12);
  // The display's vertical offset is added to every elevation.
  Keys().VertOffset.SetValue(0.05, nullptr);
  EXPECT_NEAR(surface.ElevationAt({2, 0, 0}, 0), 100.25, 1e-9);
}

TEST_F(PaverEngineTest, ANearlyVerticalPlaneGivesNoValueInsteadOfAHugeElevation) {
  Publish(m_clock.Now(), 1, Unit(1, 0, 1e-9));
  double elevation = 0;
  ASSERT_TRUE(m_engine->GetDesignElevationAt({9, 0, 0}, elevation));
  EXPECT_EQ(elevation, kNoValue);
  EXPECT_EQ(m_engine->GetPaverSurface()->SlopeAngleAlong({9, 0, 0}, 1, 0), kNoValue);
  EXPECT_NEAR(m_engine->GetPaverSurface()->ElevationAt({1, 0, 0}, 0), 100.1, 1e-9) << "plane A still answers";
  Publish(m_clock.Now(), 0);
  EXPECT_FALSE(m_engine->GetDesignElevationAt({1, 0, 0}, elevation)) << "an invalid approximation answers nothing";
}

TEST_F(PaverEngineTest, ApproximationAgeIsAnUnsignedTickDifference) {
  CPublishedMessages<CNavigationParameters> published;
  struct SCase {
    DWORD now;
    DWORD stamp;
    int status;
  };
  const SCase cases[] = {
      {50000, 49000, eGuidanceFilled},                                      // 1000 ms old: still used
      {50000, 48999, eApproximationStale},      {300, 0, eGuidanceFilled},  // the program's first second
      {5, 0xFFFFFF00u, eGuidanceFilled},                                    // across the tick's wrap (256 + 5 ms old)
      {2000, 0xFFFFFF00u, eApproximationStale},
  };
  for (const SCase& c : cases) {
    CDrivenTickClock clock(c.now);
    Publish(c.stamp);
    CGuidanceRecord record;
    EXPECT_EQ(m_engine->GetMastSideGuidance(Solution(100.0, 100.4), record), c.status) << c.now << " " << c.stamp;
  }
  // A stale approximation publishes nothing; a fresh one publishes once.
  {
    CDrivenTickClock clock(50000);
    Publish(48999);
    m_engine->PublishNavigationParameters(Solution(100.0, 100.4));
    EXPECT_EQ(published.Count(), 0u);
    Publish(49000);
    m_engine->PublishNavigationParameters(Solution(100.0, 100.4));
    EXPECT_EQ(published.Count(), 1u);
  }
}

TEST_F(PaverEngineTest, AnInvalidApproximationIsReportedBeforeItsAge) {
  CGuidanceRecord record;
  EXPECT_EQ(m_engine->GetMastSideGuidance(Solution(100.0, 100.4), record), eNoApproximation);
  Publish(m_clock.Now() - 5000, 0);  // invalid and stale
  EXPECT_EQ(m_engine->GetMastSideGuidance(Solution(100.0, 100.4), record), eApproximationInvalid);
  EXPECT_EQ(m_engine->GetReferencePointGuidance(Solution(100.0, 100.4), record), eApproximationInvalid);
}

TEST_F(PaverEngineTest, EdgeHeightsFollowTheSelectedMastAndTheMeanCrossSlope) {
  Publish(m_clock.Now());
  CPublishedMessages<CNavigationParameters> published;
  // Both cross-slope points lie on plane A (x 0 and 4 are nearer A's reference than B's... x = 4
  // is 4 from A and 6 from B), so the design rises 10 % from left to right.
  m_engine->PublishNavigationParameters(Solution(100.03, 100.45));
  Keys().PaverMastSelected.SetValue(2, nullptr);
  m_engine->PublishNavigationParameters(Solution(100.03, 100.45, 2));
  ASSERT_EQ(published.Count(), 2u);
  const CNavigationParameters left = *published.WaitFor(1);
  EXPECT_TRUE(left.m_bValid);
  EXPECT_NEAR(left.m_dDesignElevation, 100.0, 1e-9);
  EXPECT_NEAR(left.m_dDesignCrossSlope, 0.1, 1e-12);
  EXPECT_NEAR(left.m_dLeftEdgeHeight, 0.03, 1e-9);
  EXPECT_NEAR(left.m_dRightEdgeHeight, 100.45 - 100.4, 1e-9);
  EXPECT_EQ(left.m_dOffLineDistance, kNoValue) << "no line, no offset";
  const CNavigationParameters right = *published.WaitFor(2);
  EXPECT_NEAR(right.m_dDesignElevation, 100.4, 1e-9) << "mast 2 evaluates at the right end";
  EXPECT_NEAR(right.m_dRightEdgeHeight, 0.05, 1e-9);
  EXPECT_NEAR(right.m_dDesignCrossSlope, 0.1, 1e-12) << "still read from left to right";
  EXPECT_NEAR(right.m_dLeftEdgeHeight, 100.03 - (100.4 - 4 * 0.1), 1e-9);

  // An invalid mast selection or approximation publishes values marked invalid, all absent.
  Keys().PaverMastSelected.SetValue(3, nullptr);
  m_engine->PublishNavigationParameters(Solution(100.03, 100.45));
  Keys().PaverMastSelected.SetValue(1, nullptr);
  Publish(m_clock.Now(), 0);
  m_engine->PublishNavigationParameters(Solution(100.03, 100.45));
  ASSERT_EQ(published.Count(), 4u);
  for (size_t n : {3u, 4u}) {
    const CNavigationParameters p = *published.WaitFor(n);
    EXPECT_FALSE(p.m_bValid);
    EXPECT_EQ(p.m_dDesignElevation, kNoValue);
    EXPECT_EQ(p.m_dLeftEdgeHeight, kNoValue);
    EXPECT_EQ(p.m_dRightEdgeHeight, kNoValue);
    EXPECT_EQ(p.m_dOffLineDistance, kNoValue);
  }
}

TEST_F(PaverEngineTest, ScreedModelDataIsSentOnlyWhenSwitchedOn) {
  Publish(m_clock.Now());
  CPublishedMessages<CJ1939DiagnosticMessage> sent;
  m_engine->PublishScreedModelData(Solution(100.03, 100.45));
  EXPECT_EQ(sent.Count(), 0u);
  Keys().PaverOutputScreedModelData.SetValue(1, nullptr);
  m_engine->PublishScreedModelData(Solution(100.03, 100.45));
  ASSERT_EQ(sent.Count(), 1u);
  const CJ1939DiagnosticMessage message = *sent.WaitFor(1);
  ASSERT_EQ(message.GetLength(), 10u);
  EXPECT_EQ(message.GetByte(0), 67);
  EXPECT_EQ(message.GetByte(1), eScreedModelData);
  float values[2];
  std::memcpy(values, message.GetData() + 2, sizeof values);
  EXPECT_NEAR(values[0], 0.03f, 1e-4);
  EXPECT_NEAR(values[1], 0.05f, 1e-4);
  // Without a valid design nothing goes out.
  Publish(m_clock.Now(), 0);
  m_engine->PublishScreedModelData(Solution(100.03, 100.45));
  EXPECT_EQ(sent.Count(), 1u);
}

}  // namespace
}  // namespace kavren
