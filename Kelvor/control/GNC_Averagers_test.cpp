// The benching averagers: what the engine's listeners receive while a sensor is averaged, the
// spread and stability each kind reports, and starting and stopping the averaging.

#include <gtest/gtest.h>

#include <vector>

#include "Kelvor/control/GNC_Averagers.h"
#include "Kelvor/machine/SettingsAccess.h"
#include "Kelvor/machine/testing/MachineTestRegistry.h"
#include "gnc/MachineDescription.h"
#include "gnc/SensorDataHub.h"
#include "settings/schema/SensorSections.h"

namespace {

using AngleHub = GNC::CSensorDataHub<GNC::CSensorDataAngle>;
using GPSHub = GNC::CSensorDataHub<GNC::CSensorDataGPS>;

// Gives each test its own sensor ids and a listener on the blade slope that records what comes out
// of the hub after any transform. Blade slope, machine pitch and dual receivers are switched on; a
// test that wants another mix sets the flags before it starts the averaging.
class AveragerTest : public ::testing::Test {
 protected:
  AveragerTest() {
    m_sensors.m_bBladeSlope = true;
    m_sensors.m_bMachinePitch = true;
    m_sensors.m_bDualReceivers = true;
    m_sensors.m_nBladeSlopeId = static_cast<uint32_t>(GNC::NextIdentifier());
    m_sensors.m_nBladePitchId = static_cast<uint32_t>(GNC::NextIdentifier());
    m_sensors.m_nBladeRotationId = static_cast<uint32_t>(GNC::NextIdentifier());
    m_sensors.m_nMachinePitchId = static_cast<uint32_t>(GNC::NextIdentifier());
    m_sensors.m_nTargetId = static_cast<uint32_t>(GNC::NextIdentifier());
    m_sensors.m_nLeftReceiverId = static_cast<uint32_t>(GNC::NextIdentifier());
    m_sensors.m_nRightReceiverId = static_cast<uint32_t>(GNC::NextIdentifier());
    // The listener captures this and writes to m_vecAngles, so it has to be disconnected before
    // the fixture's members go.
    m_slope = AngleHub::Connect([this](const GNC::CSensorDataAngle& s) { m_vecAngles.push_back(s); },
                                m_sensors.m_nBladeSlopeId);
  }
  ~AveragerTest() override {
    // Runs even when a test has already stopped or never started, which relies on a stop being
    // harmless then.
    StopSensorAveraging(m_sensors, m_averagers);
    AngleHub::Disconnect(m_slope);
  }
  // The status is fixed at 7 so that a test can see it pass through the averager unchanged.
  void PublishSlope(double time, double angle) { AngleHub::Publish({time, angle, 7}, m_sensors.m_nBladeSlopeId); }

  // Declared first, so it is built before the other members and destroyed after them.
  CMachineTestRegistry m_registry{24};
  CAveragedSensors m_sensors;
  CAveragerList m_averagers;
  GNC::CSensorConnection m_slope;
  std::vector<GNC::CSensorDataAngle> m_vecAngles;
};

TEST_F(AveragerTest, ListenersReceiveTheRunningAverageWithEachSamplesTimeUntilTheAveragingStops) {
  StartSensorAveraging(m_sensors, m_averagers);
  // Blade slope, machine pitch, then the two receivers.
  ASSERT_EQ(m_averagers.size(), 4u);
  PublishSlope(10.0, 0.10);
  PublishSlope(10.1, 0.20);
  ASSERT_EQ(m_vecAngles.size(), 2u);
  EXPECT_DOUBLE_EQ(m_vecAngles[0].m_dAngle, 0.10);
  // (0.10 + 0.20) / 2 = 0.15, while the time and status below come from the second sample alone.
  EXPECT_DOUBLE_EQ(m_vecAngles[1].m_dAngle, 0.15);
  EXPECT_DOUBLE_EQ(m_vecAngles[1].m_dTime, 10.1);
  EXPECT_EQ(m_vecAngles[1].m_nStatus, 7);
  EXPECT_EQ(m_averagers[0]->GetCount(), 2u);
  // Machine pitch has an averager, but nothing is published under its id.
  EXPECT_EQ(m_averagers[1]->GetCount(), 0u);
  // Both samples lie 0.05 from the mean, and 0.05 squared is 0.0025.
  EXPECT_NEAR(m_averagers[0]->GetSpread(), 0.0025, 1e-12);
  StopSensorAveraging(m_sensors, m_averagers);
  EXPECT_TRUE(m_averagers.empty());
  // With the transform gone the raw 0.30 arrives; a running mean would have given 0.20.
  PublishSlope(10.2, 0.30);
  EXPECT_DOUBLE_EQ(m_vecAngles.back().m_dAngle, 0.30);
}

TEST_F(AveragerTest, AGNSSAveragerKeepsTheEpochAndClearsTheAccuracies) {
  std::vector<GNC::CSensorDataGPS> received;
  auto connection =
      GPSHub::Connect([&](const GNC::CSensorDataGPS& s) { received.push_back(s); }, m_sensors.m_nRightReceiverId);
  StartSensorAveraging(m_sensors, m_averagers);
  GPSHub::Publish({1.0, {10, 20, 30}, 0.02, 0.5, 41}, m_sensors.m_nRightReceiverId);
  GPSHub::Publish({1.1, {12, 20, 31}, 0.02, 0.5, 42}, m_sensors.m_nRightReceiverId);
  // Disconnected before the first ASSERT, because a failing ASSERT returns at once and would leave
  // a listener that refers to the destroyed local vector.
  GPSHub::Disconnect(connection);
  ASSERT_EQ(received.size(), 2u);
  // The means of 10 and 12, 20 and 20, and 30 and 31.
  EXPECT_EQ(received[1].m_position, (C3DCoord{11, 20, 30.5}));
  EXPECT_EQ(received[1].m_dAccuracy, 0.0);
  EXPECT_EQ(received[1].m_dSpare, 0.0);
  EXPECT_EQ(received[1].m_nEpoch, 42);
  // Variances (1, 0, 0.25): the spread is their length, and 1 m^2 is far from still.
  EXPECT_DOUBLE_EQ(m_averagers[3]->GetSpread(), std::sqrt(1.0 + 0.0625));
  // Index 3 is the right receiver, after blade slope, machine pitch and the left receiver.
  EXPECT_FALSE(m_averagers[3]->IsStable());
}

TEST_F(AveragerTest, StabilityHoldsWithinTheBenchLimits) {
  // One point has no scatter: stable for any limits, 0 among them.
  CGNC_Averager3DPoint point;
  // Average is called directly here, so no hub or transform takes part.
  point.Average({1.0, {5, 5, 5}, 0.1, 0, 0});
  EXPECT_EQ(point.GetSpread(), 0.0);
  GetSectionKey(ESection::eGPS)->SetCoord(regid::GPS::BenchMaximum3DPosDeviation, {0, 0, 0}, eLogNever);
  // Passes only because the point test is inclusive: 0 <= 0 on each axis.
  EXPECT_TRUE(point.IsStable());
  // Angles: the variance below the square of the tilt limit (0.01 rad here).
  WriteDouble(ESection::eGPS, regid::GPS::BenchMaximumTiltDeviation, 0.01, eLogNever);
  CGNC_AveragerAngles angles;
  angles.Average({0, 0.100, 0});
  angles.Average({0, 0.118, 0});  // variance 0.000081 < 0.0001
  EXPECT_TRUE(angles.IsStable());
  // The mean moves to 0.096 and the variance to 0.001176 / 3 = 0.000392, above the 0.0001 allowed.
  angles.Average({0, 0.070, 0});
  EXPECT_FALSE(angles.IsStable());
}

TEST_F(AveragerTest, ATotalStationIsAveragedInPlaceOfTheReceivers) {
  // The fixture's dual receivers flag stays on, so the count of 4 also shows that neither receiver
  // was added.
  m_sensors.m_bTotalStation = true;
  m_sensors.m_bBladeRotation = true;
  StartSensorAveraging(m_sensors, m_averagers);
  ASSERT_EQ(m_averagers.size(), 4u);  // slope, rotation, machine pitch, target
  EXPECT_NE(dynamic_cast<CGNC_AveragerAngles*>(m_averagers[1].get()), nullptr);
  EXPECT_NE(dynamic_cast<CGNC_Averager3DPoint*>(m_averagers[3].get()), nullptr);
  // The GPS averager derives from the 3D point one, so the cast above would accept either; this
  // one tells them apart.
  EXPECT_EQ(dynamic_cast<CGNC_AveragerGPS*>(m_averagers[3].get()), nullptr);
}

TEST_F(AveragerTest, ASecondStartListsNewAveragersThatReceiveNothingAndAStopWithoutStartChangesNothing) {
  StopSensorAveraging(m_sensors, m_averagers);
  PublishSlope(1.0, 0.4);
  EXPECT_DOUBLE_EQ(m_vecAngles.back().m_dAngle, 0.4);
  StartSensorAveraging(m_sensors, m_averagers);
  // The ids already have transforms from the first start, so this call only lengthens the list:
  // indexes 0 to 3 are the first set, 4 to 7 the second.
  StartSensorAveraging(m_sensors, m_averagers);
  ASSERT_EQ(m_averagers.size(), 8u);
  PublishSlope(1.1, 0.2);
  // The count is 1, not 2, because 0.4 was published before the averaging started.
  EXPECT_EQ(m_averagers[0]->GetCount(), 1u);
  EXPECT_EQ(m_averagers[4]->GetCount(), 0u);
}

}  // namespace
