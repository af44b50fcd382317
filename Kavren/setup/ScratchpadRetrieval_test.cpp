#include "Kavren/setup/ScratchpadRetrieval.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Kavren/settings/Mold.h"
#include "Kavren/settings/PavingKeys.h"
#include "Kavren/settings/testing/PavingStoreTest.h"
#include "Kavren/setup/testing/ScratchpadFixtures.h"
#include "SharedLib/bus/SimpleMessage.h"
#include "SharedLib/testing/PublishedMessages.h"

namespace kavren::setup {
namespace {

using testing::Ahead;
using testing::CObservation;
using testing::Environmental;
using testing::MakeScratchpad;
using testing::Measureup;
using K = CScratchPad::CKavrenMeasureup;
using CConfigurationChange = CSimpleMessage<EConfigurationChange, unsigned int>;

// Points worked out by hand (x towards the quarter turn, y towards zero, z up).
TEST(ScratchpadReduction, ObservationsReduceToPointsWorkedByHand) {
  struct Case {
    const char* what;
    CObservation observation;
    double ppm;
    double x, y, z;
  };
  const Case cases[] = {
      {"100 m ahead, level", {0, 1000000, 10000000}, 0, 0, 100, 0},
      {"10 ppm lengthens 100 m by 1 mm", {0, 1000000, 10000000}, 10, 0, 100.001, 0},
      {"3,000,000 units is 270 degrees", {3000000, 1000000, 100000}, 0, -1, 0, 0},
      {"raw 2^31 is 21,474.83648 m, straight up", {0, 0, 2147483648u}, 0, 0, 0, 21474.83648},
      {"largest raw distance, unsigned", {0, 0, 4294967295u}, 0, 0, 0, 42949.67295},
  };
  for (const Case& c : cases) {
    CInstrumentCorrections corrections;
    corrections.m_dPpm = c.ppm;
    C3DCoord p;
    ASSERT_TRUE(ReduceObservation(c.observation, corrections, &p)) << c.what;
    EXPECT_NEAR(p.x, c.x, 1e-9) << c.what;
    EXPECT_NEAR(p.y, c.y, 1e-9) << c.what;
    EXPECT_NEAR(p.z, c.z, 1e-9) << c.what;
  }
  // Angles of a full turn or more, and a correction that is not a number, give no point.
  CInstrumentCorrections corrections;
  C3DCoord p;
  EXPECT_FALSE(ReduceObservation({4000000, 1000000, 100000}, corrections, &p));
  EXPECT_FALSE(ReduceObservation({0, 4294967295u, 100000}, corrections, &p));
  corrections.m_dPpm = std::numeric_limits<double>::quiet_NaN();
  EXPECT_FALSE(ReduceObservation({0, 1000000, 100000}, corrections, &p));
}

// The environmental record's scale factor is not applied; its distance correction is.
TEST(ScratchpadReduction, ScaleFactorIsIgnored) {
  const auto pad =
      MakeScratchpad({Environmental(10, 2.0), Measureup(K::eMold, {{0, 1000000, 10000000}, {}, {}, {}, {}})});
  const CScratchpadOutcome outcome = EvaluateMold(pad.get());
  ASSERT_TRUE(outcome.m_bWrite);
  EXPECT_NEAR(outcome.m_points[0].y, 100.001, 1e-9);
}

// Fetches that cannot be used: the message, and nothing to write.
TEST(ScratchpadReduction, UnusableScratchpadsAreRefused) {
  struct Case {
    const char* what;
    std::shared_ptr<CScratchPad> pad;
    bool platform;
    UINT message;
  };
  const Case cases[] = {
      {"none arrived", nullptr, true, 131},
      {"no records", MakeScratchpad({}), true, 131},
      {"no environmental record", MakeScratchpad({Measureup(K::eInstallation, Ahead(9))}), true, 364},
      {"only a daily measure-up", MakeScratchpad({Environmental(0, 1), Measureup(K::eDaily, Ahead(3))}), true, 131},
      {"platform with eight observations", MakeScratchpad({Environmental(0, 1), Measureup(K::eInstallation, Ahead(8))}),
       true, 131},
      {"mould with four observations", MakeScratchpad({Environmental(0, 1), Measureup(K::eMold, Ahead(4))}), false,
       131},
      {"mould fetch without a mould record",
       MakeScratchpad({Environmental(0, 1), Measureup(K::eInstallation, Ahead(9))}), false, 131},
      {"a non-finite correction",
       MakeScratchpad({Environmental(std::numeric_limits<double>::infinity(), 1), Measureup(K::eMold, Ahead(5))}),
       false, 131},
      {"an angle past a full turn",
       MakeScratchpad({Environmental(0, 1), Measureup(K::eMold, {{4000001, 0, 1}, {}, {}, {}, {}})}), false, 131},
      {"sideshift points missing",
       MakeScratchpad({Environmental(0, 1), Measureup(K::eInstallation,
                                                      [] {
                                                        auto o = Ahead(9);
                                                        o[8] = {};
                                                        return o;
                                                      }())}),
       true, 375},
  };
  for (const Case& c : cases) {
    const CScratchpadOutcome outcome = c.platform ? EvaluatePlatform(c.pad.get(), true) : EvaluateMold(c.pad.get());
    EXPECT_FALSE(outcome.m_bWrite) << c.what;
    EXPECT_EQ(outcome.m_nMessage, c.message) << c.what;
  }
}

class ScratchpadWriteTest : public kavren::testing::CPavingStoreTest {
 protected:
  CPublishedMessages<CConfigurationChange> m_changes;
};

// Platform with and without sideshift: the points in their keys, the daily points cleared and
// configuration change 1; a machine without sideshift and with zero sideshift observations
// writes zero points without a message, one with them is warned but written.
TEST_F(ScratchpadWriteTest, PlatformPointsAreWritten) {
  Keys().KerbDailyMoldPoint1.SetValue(C3DCoord{1, 1, 1}, nullptr);
  auto zeroSideshift = Ahead(9);
  zeroSideshift[7] = zeroSideshift[8] = {};
  const CScratchpadOutcome quiet =
      EvaluatePlatform(MakeScratchpad({Environmental(0, 1), Measureup(K::eInstallation, zeroSideshift)}).get(), false);
  EXPECT_TRUE(quiet.m_bWrite);
  EXPECT_EQ(quiet.m_nMessage, 0u);

  const CScratchpadOutcome warned =
      EvaluatePlatform(MakeScratchpad({Environmental(0, 1), Measureup(K::eInstallation, Ahead(9))}).get(), false);
  EXPECT_TRUE(warned.m_bWrite);
  EXPECT_EQ(warned.m_nMessage, 376u);

  const CScratchpadOutcome outcome =
      EvaluatePlatform(MakeScratchpad({Environmental(0, 1), Measureup(K::eInstallation, Ahead(9))}).get(), true);
  ASSERT_TRUE(outcome.m_bWrite);
  WritePlatformPoints(outcome);
  EXPECT_NEAR(Keys().KerbInstallationFrontMastTop.GetValue().y, 1, 1e-9);
  EXPECT_NEAR(Keys().KerbInstallationBodyPoint.GetValue().y, 5, 1e-9);
  EXPECT_NEAR(Keys().KerbInstallationRearMastMaxSideshiftBottom.GetValue().y, 9, 1e-9);
  EXPECT_TRUE(Keys().KerbInstallationRetrieved.Get());
  EXPECT_NE(Keys().KerbDailyMoldPoint1.GetValue().x, 1.0);
  ASSERT_EQ(m_changes.Count(), 1u);
  EXPECT_EQ(static_cast<unsigned>(m_changes.All()[0]->GetEvent()), 1u);
}

// Observation i of Ahead lies i + 1 m ahead: each point key takes its own observation.
TEST_F(ScratchpadWriteTest, EveryPlatformAndMouldKeyTakesItsObservation) {
  const CScratchpadOutcome platform =
      EvaluatePlatform(MakeScratchpad({Environmental(0, 1), Measureup(K::eInstallation, Ahead(9))}).get(), true);
  ASSERT_TRUE(platform.m_bWrite);
  WritePlatformPoints(platform);
  const std::pair<const store::CKeyID<C3DCoord>*, double> keys[] = {
      {&Keys().KerbInstallationBodyPoint, 5},
      {&Keys().KerbInstallationFrontMastTop, 1},
      {&Keys().KerbInstallationFrontMastBottom, 2},
      {&Keys().KerbInstallationFrontMastTarget, 6},
      {&Keys().KerbInstallationRearMastMinSideshiftTop, 3},
      {&Keys().KerbInstallationRearMastMinSideshiftBottom, 4},
      {&Keys().KerbInstallationRearMastMinSideshiftTarget, 7},
      {&Keys().KerbInstallationRearMastMaxSideshiftTop, 8},
      {&Keys().KerbInstallationRearMastMaxSideshiftBottom, 9},
  };
  for (const auto& [key, metres] : keys) EXPECT_NEAR(key->GetValue().y, metres, 1e-9) << key->GetName();

  const CScratchpadOutcome mould =
      EvaluateMold(MakeScratchpad({Environmental(0, 1), Measureup(K::eMold, Ahead(5))}).get());
  ASSERT_TRUE(mould.m_bWrite);
  WriteMoldPoints("M3", mould);
  CMold m3("M3");
  m3.Initialise(Store());
  EXPECT_NEAR(m3.Point2.GetValue().y, 2, 1e-9);
  EXPECT_NEAR(m3.Point3.GetValue().y, 3, 1e-9);
  EXPECT_NEAR(m3.BackPoint.GetValue().y, 4, 1e-9);
}

// A mould's points go to its record; the current mould's name gets a new revision, another
// mould's fetch leaves the current name alone.
TEST_F(ScratchpadWriteTest, MouldPointsAreWritten) {
  Keys().KerbCurrentMoldName.SetValue("M1", nullptr);
  const CScratchpadOutcome outcome =
      EvaluateMold(MakeScratchpad({Environmental(0, 1), Measureup(K::eMold, Ahead(5))}).get());
  ASSERT_TRUE(outcome.m_bWrite);

  const LONG nameRevision = Keys().KerbCurrentMoldName.GetValueRevision(store::LATEST_REVISION);
  WriteMoldPoints("M2", outcome);
  EXPECT_EQ(Keys().KerbCurrentMoldName.GetValueRevision(store::LATEST_REVISION), nameRevision);
  WriteMoldPoints("M1", outcome);
  EXPECT_NE(Keys().KerbCurrentMoldName.GetValueRevision(store::LATEST_REVISION), nameRevision);
  EXPECT_EQ(Keys().KerbCurrentMoldName.GetValue(), "M1");

  CMold m2("M2");
  m2.Initialise(Store());
  EXPECT_NEAR(m2.Point1.GetValue().y, 1, 1e-9);
  EXPECT_NEAR(m2.MoldExit.GetValue().y, 5, 1e-9);
  EXPECT_EQ(m_changes.Count(), 2u);
}

// Half a quarter turn on both angles with 10 ppm: the correction lengthens the slope distance
// before it is split, so both the plan distance and the height carry it.
TEST(ScratchpadReduction, BothAnglesAtHalfAQuarterTurn) {
  CInstrumentCorrections corrections;
  corrections.m_dPpm = 10;
  C3DCoord p;
  ASSERT_TRUE(ReduceObservation({500000, 500000, 10000000}, corrections, &p));
  EXPECT_NEAR(p.x, 50.0005, 1e-9);
  EXPECT_NEAR(p.y, 50.0005, 1e-9);
  EXPECT_NEAR(p.z, 70.7113852254, 1e-8);
}

}  // namespace
}  // namespace kavren::setup
