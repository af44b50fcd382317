#include "Kelvor/position/LaserAugmentationCalculator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "SharedLib/position/MachinePositionStatus.h"
#include "SharedLib/testing/ReferenceTable.h"
#include "SharedLib/time/DrivenTickClock.h"

namespace {

class LaserAugmentationTest : public ::testing::Test {
 protected:
  // A level laser plane at 10 m, a 0.3 m receiver window on the antenna, an accuracy limit of
  // 0.02 m: divergence beyond 0.07 m, a jump beyond 0.12 m.
  LaserAugmentationTest() {
    m_settings.m_bUsedForGuidance = true;
    m_settings.m_nGuidanceMethod = 0;
    m_settings.m_dReceiverHeight = 0.3;
    m_settings.m_dEdgeTolerance = 0.02;
    m_settings.m_transmitter = {50, 60, 12};
    m_settings.m_benchPoint = {0, 0, 10};
    m_settings.m_dDivergeLimit = 0.05;
    m_settings.m_dMinInterPlanesDistance = 0.1;
  }
  std::unique_ptr<CLaserAugmentationCalculator> Make(bool connected = true) {
    CLaserAugmentationCalculator::CCollaborators collaborators;
    collaborators.readSettings = [this] { return m_settings; };
    collaborators.accuracyLimit = [this] { return m_dAccuracyLimit; };
    collaborators.showMismatch = [this](double m) { m_vecMismatches.push_back(m); };
    collaborators.antennaPosition = [](int, C3DCoord* position) {
      *position = {5, 5, 10};
      return true;
    };
    collaborators.bReceiverConnected = connected;
    return std::make_unique<CLaserAugmentationCalculator>(std::move(collaborators));
  }
  // The antenna placed so that a strike at `value` in the window lies `error` above the plane,
  // then the reading, `step` ms after the last one.
  void Read(CLaserAugmentationCalculator& laser, double value, double error = 0, DWORD step = 100) {
    m_clock.Advance(step);
    laser.UpdateGeometry(value, {5, 5, 10.3 - value + error}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1});
    laser.OnLaserReading(CLiftSensorData(48, value, kNoValue, 0, GetCurrentTickCount()));
  }
  // Past the 550 ms of blanking with readings on the plane.
  void Settle(CLaserAugmentationCalculator& laser, double value = 0.15) {
    for (int i = 0; i < 7; ++i) Read(laser, value);
    ASSERT_EQ(laser.GetState(), CLaserAugmentationCalculator::eCorrecting);
  }

  CDrivenTickClock m_clock{100000};
  CLaserAugmentationSettings m_settings;
  double m_dAccuracyLimit = 0.02;
  std::vector<double> m_vecMismatches;
};

TEST_F(LaserAugmentationTest, TheFirst550MillisecondsOfStrikesAreBlanked) {
  auto laser = Make();
  Read(*laser, 0.15, 0, 0);
  const DWORD first = GetCurrentTickCount();
  EXPECT_EQ(laser->GetState(), CLaserAugmentationCalculator::eLost);
  Read(*laser, 0.15, 0, 549);
  EXPECT_EQ(laser->GetState(), CLaserAugmentationCalculator::eLost);
  Read(*laser, 0.15, 0, first + 550 - GetCurrentTickCount());
  EXPECT_EQ(laser->GetState(), CLaserAugmentationCalculator::eCorrecting);
  EXPECT_NEAR(laser->GetCorrection(), 0, 1e-12);
  EXPECT_DOUBLE_EQ(laser->GetOutput().m_dValue, 0.15);
  EXPECT_EQ(laser->GetOutput().GetStatus(), 0);
  // A reading without a strike starts the blanking again.
  laser->OnLaserReading(CLiftSensorData(48, kNoValue, kNoValue, 1, GetCurrentTickCount()));
  EXPECT_EQ(laser->GetState(), CLaserAugmentationCalculator::eLost);
  Read(*laser, 0.15);
  EXPECT_EQ(laser->GetState(), CLaserAugmentationCalculator::eLost);
}

TEST_F(LaserAugmentationTest, ADivergenceHeldThreeSecondsIsOneMismatch) {
  auto laser = Make();
  Settle(*laser);
  Read(*laser, 0.15, -0.09);  // GNSS 0.09 m low: diverging from here
  const DWORD start = GetCurrentTickCount();
  EXPECT_EQ(laser->GetState(), CLaserAugmentationCalculator::eDiverging);
  while (GetCurrentTickCount() - start < 2900) Read(*laser, 0.15, -0.09);
  EXPECT_EQ(laser->GetState(), CLaserAugmentationCalculator::eDiverging);
  EXPECT_TRUE(m_vecMismatches.empty());
  Read(*laser, 0.15, -0.09);  // 3000 ms
  EXPECT_EQ(laser->GetState(), CLaserAugmentationCalculator::eDiverged);
  ASSERT_EQ(m_vecMismatches.size(), 1u);
  EXPECT_NEAR(m_vecMismatches[0], 0.09, 1e-9);  // the plane is above: GPS height below laser height
  for (int i = 0; i < 20; ++i) Read(*laser, 0.15, -0.09);
  EXPECT_EQ(m_vecMismatches.size(), 1u);

  // Back on the plane the episode ends; the next one is shown again.
  Read(*laser, 0.15);
  EXPECT_EQ(laser->GetState(), CLaserAugmentationCalculator::eCorrecting);
  for (int i = 0; i < 31; ++i) Read(*laser, 0.15, 0.09);
  EXPECT_EQ(laser->GetState(), CLaserAugmentationCalculator::eDiverged);
  ASSERT_EQ(m_vecMismatches.size(), 2u);
  EXPECT_NEAR(m_vecMismatches[1], -0.09, 1e-9);
}

TEST_F(LaserAugmentationTest, AJumpHeldThreeSecondsLosesThePlane) {
  auto laser = Make();
  Settle(*laser);
  Read(*laser, 0.15, 0.2);
  const DWORD start = GetCurrentTickCount();
  EXPECT_EQ(laser->GetState(), CLaserAugmentationCalculator::eDiverging);
  while (GetCurrentTickCount() - start < 2999)
    Read(*laser, 0.15, 0.2, std::min<DWORD>(100, start + 2999 - GetCurrentTickCount()));
  EXPECT_EQ(laser->GetState(), CLaserAugmentationCalculator::eDiverging);
  Read(*laser, 0.15, 0.2, 1);
  EXPECT_EQ(laser->GetState(), CLaserAugmentationCalculator::eLost);
  EXPECT_TRUE(m_vecMismatches.empty());
}

// A good status goes into the output record at once; a bad one only replaces a record that is
// more than a second old.
TEST_F(LaserAugmentationTest, OnlyAGoodStatusIsWrittenAtOnce) {
  auto laser = Make();
  Settle(*laser);
  const DWORD written = laser->GetOutput().GetTimeStamp();
  for (int i = 0; i < 10; ++i) Read(*laser, 0.16, 0.09);  // diverging, up to 1000 ms later
  EXPECT_EQ(laser->GetState(), CLaserAugmentationCalculator::eDiverging);
  EXPECT_EQ(laser->GetOutput().GetStatus(), 0);
  EXPECT_EQ(laser->GetOutput().GetTimeStamp(), written);
  EXPECT_DOUBLE_EQ(laser->GetOutput().m_dValue, 0.15);
  Read(*laser, 0.16, 0.09);  // 1100 ms after the last write
  EXPECT_EQ(laser->GetOutput().GetStatus(), 15);
  EXPECT_DOUBLE_EQ(laser->GetOutput().m_dValue, 0.16);
  Read(*laser, 0.15);  // back on the plane: written at once
  EXPECT_EQ(laser->GetOutput().GetStatus(), 0);
  EXPECT_EQ(laser->GetOutput().GetTimeStamp(), GetCurrentTickCount());
}

TEST_F(LaserAugmentationTest, TheCorrectionAppliedFollowsTheState) {
  auto laser = Make();
  Settle(*laser);
  Read(*laser, 0.15, -0.03);  // within the diverge limit: corrects by 0.03
  EXPECT_NEAR(laser->ApplyCorrection(5.0), 5.03, 1e-12);
  EXPECT_EQ(laser->ApplyCorrection(kNoValue), kNoValue);
  Read(*laser, 0.15, -0.09);  // diverging: the last accepted correction
  EXPECT_NEAR(laser->ApplyCorrection(5.0), 5.03, 1e-12);
  for (int i = 0; i < 31; ++i) Read(*laser, 0.15, -0.09);
  ASSERT_EQ(laser->GetState(), CLaserAugmentationCalculator::eDiverged);
  EXPECT_DOUBLE_EQ(laser->ApplyCorrection(5.0), 5.0);
  laser->OnLaserReading(CLiftSensorData(48, kNoValue, kNoValue, 1, GetCurrentTickCount()));
  ASSERT_EQ(laser->GetState(), CLaserAugmentationCalculator::eLost);
  EXPECT_DOUBLE_EQ(laser->ApplyCorrection(5.0), 5.0);

  // A mast leaning beyond the maximum angle from the plane's normal corrects nothing.
  auto tilted = Make();
  Settle(*tilted);
  const double lean = 0.2;  // more than 10 degrees
  EXPECT_FALSE(tilted->UpdateGeometry(0.15, {5, 5, 10.1}, {1, 0, 0}, {0, std::cos(lean), -std::sin(lean)},
                                      {0, std::sin(lean), std::cos(lean)}));
  EXPECT_DOUBLE_EQ(tilted->ApplyCorrection(5.0), 5.0);
}

TEST_F(LaserAugmentationTest, ALostStrikeNearAWindowEndMarksThatEdge) {
  struct CCase {
    double dLastValue;
    int nEdge;
  } const cases[] = {{0.01, 2}, {0.02, 2}, {0.15, 0}, {0.28, 1}, {0.29, 1}};
  for (const CCase& c : cases) {
    auto laser = Make();
    Settle(*laser, c.dLastValue);
    laser->OnLaserReading(CLiftSensorData(48, kNoValue, kNoValue, 1, GetCurrentTickCount()));
    EXPECT_EQ(laser->GetWindowEdge(), c.nEdge) << c.dLastValue;
    // The output keeps its last good status for a second before it says so.
    EXPECT_EQ(laser->GetOutput().GetStatus(), 0);
    m_clock.Advance(1001);
    laser->OnLaserReading(CLiftSensorData(48, kNoValue, kNoValue, 1, GetCurrentTickCount()));
    EXPECT_EQ(laser->GetOutput().GetStatus(), c.nEdge != 0 ? 1 : 17) << c.dLastValue;
  }
}

TEST_F(LaserAugmentationTest, TheStatusEntryTellsWhatStopsTheCorrection) {
  auto status = [](const CLaserAugmentationCalculator& laser) {
    CMachinePositionStatus record;
    laser.UpdateStatus(record);
    return record.GetSensorStatus(ePosSensorLaserAugmentation);
  };
  m_settings.m_bUsedForGuidance = false;
  EXPECT_EQ(status(*Make(true)), 0);
  EXPECT_EQ(status(*Make(false)), 3);
  m_settings.m_bUsedForGuidance = true;
  EXPECT_EQ(status(*Make(false)), 3);
  m_settings.m_transmitter = {kNoValue, kNoValue, kNoValue};
  EXPECT_EQ(status(*Make()), 17);
  m_settings.m_transmitter = {50, 60, 12};
  m_settings.m_benchPoint = {kNoValue, kNoValue, kNoValue};
  auto unbenched = Make();
  EXPECT_EQ(status(*unbenched), 18);
  unbenched->SetControlsMode(4);
  EXPECT_EQ(status(*unbenched), 16);  // benching: no strike yet
  m_settings.m_benchPoint = {0, 0, 10};

  auto laser = Make();
  EXPECT_EQ(status(*laser), 16);
  Settle(*laser);
  EXPECT_EQ(status(*laser), 1);
  Read(*laser, 0.15, -0.09);
  EXPECT_EQ(status(*laser), 22);  // a rogue strike
  for (int i = 0; i < 31; ++i) Read(*laser, 0.15, -0.09);
  EXPECT_EQ(status(*laser), 20);
  Read(*laser, 0.15, -0.2);  // from a mismatch into a jump: still the mismatch
  EXPECT_EQ(status(*laser), 20);
  for (int i = 0; i < 31; ++i) Read(*laser, 0.15, -0.2);
  EXPECT_EQ(status(*laser), 19);
}

TEST_F(LaserAugmentationTest, TheMismatchMessageSaysWhichWayGNSSIsOff) {
  std::vector<CLaserMismatchMessage> shown;
  SetLaserMismatchMessageHook([&shown](const CLaserMismatchMessage& message) { shown.push_back(message); });
  ShowLaserMismatchMessage(0.0904);
  ShowLaserMismatchMessage(-0.25);
  SetLaserMismatchMessageHook(nullptr);
  ShowLaserMismatchMessage(0.1);  // logged only
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].strCaption, "GPS-Laser Mismatch");
  EXPECT_EQ(shown[0].strText,
            "GPS height is 0.090 m below laser height. Check laser bench height, laser slopes, GPS base "
            "coordinates, GPS calibration.");
  EXPECT_EQ(shown[1].strText.substr(0, 38), "GPS height is 0.250 m above laser heig");
  EXPECT_EQ(shown[1].strPrompt, "Press OK to continue.");
}

TEST_F(LaserAugmentationTest, AccuracyModeChangesMoveBothLimits) {
  auto laser = Make();
  EXPECT_NEAR(laser->GetDivergeLimit(), 0.07, 1e-12);
  EXPECT_NEAR(laser->GetJumpLimit(), 0.12, 1e-12);
  m_dAccuracyLimit = 0.1;
  laser->OnConfigurationChange(40);
  EXPECT_NEAR(laser->GetDivergeLimit(), 0.15, 1e-12);
  EXPECT_NEAR(laser->GetJumpLimit(), 0.2, 1e-12);
}

TEST_F(LaserAugmentationTest, TheOffsetCompensationMatchesTheNumpyReference) {
  // testdata/position/laser_offset.csv is made with numpy by tools/make_position_references.py:
  // antenna, transmitter, X, Y, Z, plane normal, receiver orientation (degrees), compensation.
  const std::vector<CReferenceRow> rows = ReadReferenceTable("position/laser_offset.csv");
  ASSERT_GT(rows.size(), 20u);
  for (size_t i = 0; i < rows.size(); ++i) {
    const std::vector<double>& v = rows[i].vecValues;
    ASSERT_EQ(v.size(), 20u);
    m_settings.m_transmitter = {v[3], v[4], v[5]};
    m_settings.m_planeNormal = {v[15], v[16], v[17]};
    m_settings.m_dOrientationDegrees = v[18];
    auto laser = Make();
    laser->UpdateGeometry(0.1, {v[0], v[1], v[2]}, {v[6], v[7], v[8]}, {v[9], v[10], v[11]}, {v[12], v[13], v[14]});
    EXPECT_NEAR(laser->GetOffsetCompensation(), v[19], 1e-12) << "case " << i + 1;
  }
}

}  // namespace
