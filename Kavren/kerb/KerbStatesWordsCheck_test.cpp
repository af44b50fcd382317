// The kerb-and-gutter orientation and running states against a recording owner: the sample
// counts of the three target averages, the rear-again tolerance at its bound, the compass rules
// and the position filter's reset distance.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "Kavren/kerb/KerbPositioningStates.h"
#include "Kavren/kerb/OrientationKalmanFilter.h"
#include "Kavren/messages/CalibrationMeasureupSolution.h"
#include "Kavren/settings/testing/PavingStoreTest.h"
#include "SharedLib/time/DrivenTickClock.h"
#include "gnc/BladeBasisSolver.h"

namespace kavren {
namespace {

using namespace CKerbAndGutterSensorSetStates;

// Drives the positioning states directly with hand-made samples and checks what they ask of their
// owner. This owner logs target switches and outcomes as words, in call order, and keeps the last
// expected position and the headings passed to the yaw update. Its queries have fixed answers, so
// a result depends only on the settings and on the samples fed in. The fixture writes default
// settings before each test, and a test that needs others writes them before it constructs its
// state.
class CRecordingOwner : public CKerbPositioningStateOwner {
 public:
  void EnterCalculatingOrientation() override { m_calls.push_back("orientation"); }
  void StateSucceeded() override { m_calls.push_back("succeeded"); }
  void StateFailed() override { m_calls.push_back("failed"); }
  void SwitchToTarget(bool front) override { m_calls.push_back(front ? "front" : "rear"); }
  void SwitchToTargetAt(bool front, const C3DCoord& expected) override {
    m_calls.push_back(front ? "front at" : "rear at");
    m_expected = expected;
  }
  bool IsFrontTargetTracked() const override { return false; }
  void SetFrontTargetTracked(bool) override {}
  void SetTrackedMastDirection(const C3DCoord&) override {}
  // Only the heading is kept; the other two arguments are dropped, so the tests say nothing about
  // them.
  void UpdateYawWithCompass(double heading, double, double) override { m_yawUpdates.push_back(heading); }
  void UpdateYawWithTrack(const CQYJSensorData&) override {}
  void UpdateSpeed(const C3DCoord&) override {}
  double GetSpeed() const override { return 0; }
  double GetLastYaw() const override { return 1.0; }
  CBladeBasisSolver& GetBodyBasisSolver() override { return m_solver; }
  C3x3OrientationKalmanFilter& GetYawFilter() const override { return *m_pYaw; }
  C3x3OrientationKalmanFilter* GetCrossSlopeFilter() const override { return nullptr; }
  const std::shared_ptr<const CCalibrationMeasureupSolution>& GetMeasureup() const override { return m_pMeasureup; }
  bool SolveInitialOrientation(const CInitialOrientationMeasurements&, C3DSolution&) override { return false; }
  // The three freshness answers are constant, so stale sensors play no part in these tests.
  bool IsYawRateFresh() const override { return true; }
  bool IsCompassFresh() const override { return true; }
  bool IsTiltFresh() const override { return true; }
  void PublishPositioningDiagnostics(const C3DSolution&, double, double, double, DWORD, DWORD) override {}

  std::vector<std::string> m_calls;
  std::vector<double> m_yawUpdates;
  // Absent until SwitchToTargetAt is called, so a comparison with it cannot pass on a default
  // position.
  C3DCoord m_expected{kNoValue, kNoValue, kNoValue};
  CBladeBasisSolver m_solver;
  std::unique_ptr<C3x3OrientationKalmanFilter> m_pYaw = std::make_unique<C3x3OrientationKalmanFilter>(1, 1, 1, 1);
  std::shared_ptr<const CCalibrationMeasureupSolution> m_pMeasureup = std::make_shared<CCalibrationMeasureupSolution>();
};

class KerbStatesWords : public testing::CPavingStoreTest {
 protected:
  void SetUp() override {
    CPavingStoreTest::SetUp();
    // The loops of five and four samples in the tests depend on this count and must change with
    // it.
    Keys().YawSamplesToAverage.SetValue(5, nullptr);
    Keys().KerbRearTargetStrikePointTolerance.SetValue(0.25, nullptr);
    Keys().YawUseCompass.Set(false, nullptr);
  }
  // A sample with status 0 and the same point as target and sensor position, so a test does not
  // depend on which of the two a state reads.
  static CQYJSensorData Sample(const C3DCoord& measured) {
    CQYJSensorData data;
    data.SetStatus(0);
    data.m_target = measured;
    data.m_sensor = measured;
    return data;
  }
  CDrivenTickClock m_clock;
  CRecordingOwner m_owner;
};

TEST_F(KerbStatesWords, FiveSamplesMakeEachAverageAndTheToleranceIsInclusive) {
  CPositioningCalcOrientationState state(m_owner);
  // Both tilts are given before the samples, because the orientation fails without either of them,
  // as the next test shows.
  state.OnPitch(0.01);
  state.OnCrossSlope(0.02);
  for (int i = 0; i < 5; ++i) state.OnTotalStationData(Sample({10, 20, 5}));
  EXPECT_EQ(state.GetSubState(), CPositioningCalcOrientationState::eFront);
  EXPECT_EQ(m_owner.m_calls, (std::vector<std::string>{"front"}));
  // Whichever target the next sample comes from, it is the first front sample.
  for (int i = 0; i < 4; ++i) state.OnTotalStationData(Sample({14, 20, 5}));
  // Nine samples so far, four of them at the front: one short of an average, so the sub-state has
  // not moved.
  EXPECT_EQ(state.GetSubState(), CPositioningCalcOrientationState::eFront);
  state.OnTotalStationData(Sample({14, 20, 5}));
  EXPECT_EQ(state.GetSubState(), CPositioningCalcOrientationState::eRearAgain);
  EXPECT_EQ(m_owner.m_calls.back(), "rear at");
  // The expected position is the first rear mean, here the mean of five equal samples.
  EXPECT_EQ(m_owner.m_expected, (C3DCoord{10, 20, 5}));
  // The rear target again, exactly 0.25 m (the tolerance) from the first rear mean: accepted.
  for (int i = 0; i < 5; ++i) state.OnTotalStationData(Sample({10.15, 20.2, 5}));
  // The offset of 0.15 by 0.2 gives sqrt(0.0225 + 0.04) = 0.25.
  EXPECT_TRUE(state.IsReady());
  // Becoming ready adds no call: the list still holds just "front" and "rear at".
  EXPECT_EQ(m_owner.m_calls.size(), 2u);
  // Later samples are ignored.
  state.OnTotalStationData(Sample({30, 20, 5}));
  EXPECT_EQ(m_owner.m_calls.size(), 2u);
}

TEST_F(KerbStatesWords, MissingTiltOrRequiredCompassFailsTheOrientation) {
  // Each row says which inputs arrive and which call must be the last. The third and fifth rows
  // differ only in compassRequired: without a heading the first fails and the second goes through.
  struct Case {
    bool pitch, crossSlope, compassRequired, compass;
    const char* last;
  } cases[] = {
      {false, true, false, false, "failed"}, {true, false, false, false, "failed"}, {true, true, true, false, "failed"},
      {true, true, true, true, "rear at"},   {true, true, false, false, "rear at"},
  };
  for (const Case& c : cases) {
    Keys().YawUseCompass.Set(c.compassRequired, nullptr);
    // A new owner for each case, so that back() cannot return a call left by an earlier one.
    CRecordingOwner owner;
    CPositioningCalcOrientationState state(owner);
    if (c.pitch) state.OnPitch(0.01);
    if (c.crossSlope) state.OnCrossSlope(0.02);
    if (c.compass) state.OnCompassHeading(1.0);
    for (int i = 0; i < 5; ++i) state.OnTotalStationData(Sample({10, 20, 5}));
    for (int i = 0; i < 5; ++i) state.OnTotalStationData(Sample({14, 20, 5}));
    // The rear point is repeated exactly, so the tolerance cannot be what fails a case. All
    // fifteen samples are fed whatever the state has decided, so "failed" must also remain the
    // last call.
    for (int i = 0; i < 5; ++i) state.OnTotalStationData(Sample({10, 20, 5}));
    EXPECT_EQ(owner.m_calls.back(), c.last) << c.pitch << c.crossSlope << c.compassRequired << c.compass;
    EXPECT_EQ(state.IsReady(), std::string(c.last) == "rear at");
  }
}

TEST_F(KerbStatesWords, CompassHeadingsAroundNorthAverageAcrossIt) {
  CPositioningCalcOrientationState state(m_owner);
  state.OnCompassHeading(6.2);
  state.OnCompassHeading(0.1);
  // A plain mean of 6.2 and 0.1 would be 3.15, nearly south. With 0.1 counted as 6.3832 the mean
  // is 6.2916, just past north and not reduced to one turn.
  EXPECT_NEAR(state.GetMeasurements().m_compass.GetMean(), (6.2 + 0.1 + 2 * M_PI) / 2, 1e-9);
}

TEST_F(KerbStatesWords, ARunningCompassHeadingIsOffsetWrappedAndUsedOnce) {
  Keys().YawUseCompass.Set(true, nullptr);
  Keys().YawCompassOffsetAngle.SetValue(0.5, nullptr);
  CPositioningCalcState state(m_owner);
  state.OnCompassHeading(0.2);
  // 0.2 - 0.5 = -0.3, which wraps to about 5.983.
  EXPECT_NEAR(state.GetCompassHeading(), 0.2 - 0.5 + 2 * M_PI, 1e-12);
  // Each gyro reading triggers one yaw update. The first takes the waiting heading; the second
  // finds none and passes the absent value.
  state.OnGyroRates(0, 0, 0.01);
  state.OnGyroRates(0, 0, 0.01);
  ASSERT_EQ(m_owner.m_yawUpdates.size(), 2u);
  EXPECT_NEAR(m_owner.m_yawUpdates[0], 0.2 - 0.5 + 2 * M_PI, 1e-12);
  EXPECT_EQ(m_owner.m_yawUpdates[1], kNoValue) << "a compass reading serves one update only";
}

TEST_F(KerbStatesWords, APositionJumpBeyondHalfAMetreResetsThePositionFilter) {
  Keys().KerbPositionCutoff.SetValue(0.5, nullptr);
  CPositioningCalcState state(m_owner);
  // Thirty equal samples settle the filter at 100, so the next sample is a jump of known size.
  for (int i = 0; i < 30; ++i) state.OnTotalStationData(Sample({100, 200, 5}));
  state.OnTotalStationData(Sample({100.4, 200, 5}));
  EXPECT_LT(state.GetFilteredPosition().x, 100.4 - 1e-6) << "0.4 m is filtered";
  // A second state, so the 100.4 sample has no influence on the larger jump.
  CPositioningCalcState jumped(m_owner);
  for (int i = 0; i < 30; ++i) jumped.OnTotalStationData(Sample({100, 200, 5}));
  jumped.OnTotalStationData(Sample({100.6, 200, 5}));
  // A filtered value would still lag behind 100.6, so equality shows that the filter was restarted
  // there.
  EXPECT_DOUBLE_EQ(jumped.GetFilteredPosition().x, 100.6) << "0.6 m resets to the new position";
}

}  // namespace
}  // namespace kavren
