// The 3D machine position step inside the dozer 3D manager, on the test thread, which plays the
// I/O manager thread: which orientation states publish, the tips and cut/fill against the latest
// design plane, the travel direction from the velocity, the design slopes of the kept plane, and
// an exhausted pool. The geometry itself is checked against numpy in GNC_3D_PositionMath_test.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <utility>
#include <vector>

#include "Kelvor/control/GNCManagerDozer3D.h"
#include "Kelvor/control/testing/DozerManagerBench.h"
#include "NavigationEngineLib/guidance/DesignPlaneParameters.h"
#include "NavigationEngineLib/guidance/VerticalGuidanceParameters.h"
#include "SharedLib/bus/SimpleMessage.h"
#include "SharedLib/position/MachinePosition.h"
#include "SharedLib/position/MachinePositionStatus.h"
#include "SharedLib/testing/PublishedMessages.h"
#include "SharedLib/threads/LatestMessage.h"
#include "devices/framework/IOManagerHeartbeat.h"
#include "gnc/Records.h"

namespace {

using testing_dozer::CDozerManagerBench;
constexpr double kNone = 1e308;
constexpr double kWidth = CDozerManagerBench::kBladeWidth;
using CLatestPlane = KeepLatestMessage::GetLatest<CDesignPlaneParameters>;
using CUIEvent = CSimpleMessage<ESimpleUIEvent, unsigned int>;

// The dozer 3D manager with the orientation status calls recorded, its control mode settable and
// its pool able to run dry.
class CTestDozer3D : public CGNCManager_Dozer_3D {
 public:
  using CGNCManager_Dozer_3D::CGNCManager_Dozer_3D;
  void SetSensorStatus(int index, int status) override {
    if (index == kOrientationIndex) m_vecOrientation.push_back(status);
    CGNCManager_Dozer_3D::SetSensorStatus(index, status);
  }
  std::shared_ptr<CMachinePosition> CreateMachinePosition(DWORD timeStamp) override {
    return m_bPoolExhausted ? nullptr : CGNCManager_Dozer_3D::CreateMachinePosition(timeStamp);
  }
  void OnSensorDataWithPosition(const GNC::CEstimates3D& /*estimates*/,
                                const std::shared_ptr<CMachinePosition>& position) override {
    m_vecHandedOver.push_back(position);
  }
  void SetControlMode(int32_t mode) { m_nControlMode = mode; }

  std::vector<int> m_vecOrientation;
  std::vector<std::shared_ptr<const CMachinePosition>> m_vecHandedOver;
  bool m_bPoolExhausted = false;
};

// A frame turned to heading h (clockwise from north) and rolled by r about its forward axis.
GNC::CImplementPose Pose(double h, double r, const C3DCoord& origin, int status = 3) {
  GNC::CImplementPose pose;
  const double c = std::cos(h), s = std::sin(h);
  const C3DCoord across{c, -s, 0}, forward{s, c, 0}, up{0, 0, 1};
  pose.m_xAxis = across * std::cos(r) + up * std::sin(r);
  pose.m_yAxis = forward;
  pose.m_zAxis = up * std::cos(r) - across * std::sin(r);
  pose.m_origin = origin;
  pose.m_nStatus = status;
  pose.m_bRefreshed = true;
  pose.m_velocity = {0, 0, 0};
  return pose;
}

// A plane through (0, 0, height) rising `rise` per metre to the north.
std::shared_ptr<CDesignPlaneParameters> NorthPlane(double height, double rise, int result, DWORD time) {
  auto plane = std::make_shared<CDesignPlaneParameters>(time);
  plane->m_nResult = result;
  plane->m_point = {0, 0, height};
  const double a = std::atan(rise);
  plane->m_normal = {0, -std::sin(a), std::cos(a)};
  return plane;
}

class GNC3DPositionStepTest : public ::testing::Test {
 protected:
  GNC3DPositionStepTest() {
    m_bench.m_registry.SetByte(ESection::eMachineApplication, regid::MachineApplication::MastSensorType, 1);
    m_pManager = m_bench.Make<CTestDozer3D>();
  }
  ~GNC3DPositionStepTest() override { CLatestPlane::GetRecord() = {}; }

  // The design plane the program keeps as the latest, cached now.
  void KeepPlane(std::shared_ptr<CDesignPlaneParameters> plane) {
    CLatestPlane::GetRecord().m_pMessage = std::move(plane);
    CLatestPlane::GetRecord().m_dwTick = m_bench.m_clock.Now();
  }
  // The blade pose; the machine body stands as the blade does.
  void SetBlade(GNC::CImplementPose pose) {
    pose.m_nImplement = 1;
    m_estimates.AddImplement(1) = pose;
    pose.m_nImplement = 0;
    m_estimates.AddImplement(0) = pose;
  }
  // One engine cycle 200 ms after the last, so that the publish limiter admits it; the estimate
  // is of now (half a millisecond in, so that its time in ms is exact).
  void Step(bool zeroTime = false) {
    m_bench.m_clock.Advance(200);
    m_estimates.m_dMeasurementTime = zeroTime ? 0.0 : (m_bench.m_clock.Now() + 0.5) / 1000.0;
    m_pManager->OnEstimates(m_estimates);
  }

  CDozerManagerBench m_bench;
  std::unique_ptr<CTestDozer3D> m_pManager;
  GNC::CEstimates3D m_estimates;
  CPublishedMessages<CMachinePosition> m_positions;
  CPublishedMessages<CVerticalGuidanceParameters> m_guidance;
};

TEST_F(GNC3DPositionStepTest, OnlyARefreshedPoseWithAHeadingIsPublished) {
  struct Case {
    const char* what;
    int state;
    bool refreshed;
    int mode;
    std::vector<int> statuses;  // reported for the Machine Orientation slot
    bool published;
  } const cases[] = {
      {"good heading", 3, true, 0, {1}, true},
      {"heading with a low-accuracy track", 2, true, 0, {15}, true},
      {"no heading yet", 1, true, 0, {14}, false},
      {"no heading while benching", 1, true, CGNCManagerBase::eModeBenchingAutos, {}, true},
      // The estimator's guess at a direction it does not know is never guided with.
      {"direction unknown or solve failed", 0, true, 0, {13}, false},
      // A pose this cycle did not write is an earlier cycle's.
      {"stale pose", 3, false, 0, {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    m_positions.Clear();
    m_pManager->m_vecOrientation.clear();
    m_pManager->m_vecHandedOver.clear();
    m_pManager->SetControlMode(c.mode);
    GNC::CImplementPose pose = Pose(0.3, 0, {100, 200, 50}, c.state);
    pose.m_bRefreshed = c.refreshed;
    SetBlade(pose);
    Step();
    EXPECT_EQ(m_pManager->m_vecOrientation, c.statuses);
    EXPECT_EQ(m_positions.Count(), c.published ? 1u : 0u);
    EXPECT_EQ(m_pManager->m_vecHandedOver.size(), c.published ? 1u : 0u);
    // The status keeper runs either way.
    EXPECT_EQ(m_pManager->GetStatusPublisher().GetCurrent().GetHorizontalAccuracy(), 4);
    EXPECT_EQ(m_pManager->GetStatusPublisher().GetCurrent().GetVerticalAccuracy(), 5);
  }
  // An estimate of time 0 is no estimate.
  m_positions.Clear();
  m_pManager->m_vecOrientation.clear();
  SetBlade(Pose(0.3, 0, {100, 200, 50}, 0));
  Step(true);
  EXPECT_TRUE(m_pManager->m_vecOrientation.empty());
  EXPECT_EQ(m_positions.Count(), 0u);
}

TEST_F(GNC3DPositionStepTest, TipsAndCutFillFollowTheBladeOverTheLatestPlane) {
  // A plane 10.0 m high at the origin rising 5 % to the north; the blade faces east, rolled 0.05
  // rad, so its tips lie north and south of its origin at different heights.
  KeepPlane(NorthPlane(10.0, 0.05, 1, m_bench.m_clock.Now()));
  const C3DCoord origin{20, 40, 12.0};
  SetBlade(Pose(kPi / 2, 0.05, origin));
  Step();
  auto position = m_positions.WaitFor(1);
  auto guidance = m_guidance.WaitFor(1);
  ASSERT_TRUE(position && guidance);
  const C3DCoord half = Pose(kPi / 2, 0.05, origin).m_xAxis * (kWidth / 2);
  const C3DCoord left = origin - half, right = origin + half;
  EXPECT_NEAR(position->LeftPosition.y, left.y, 1e-12);
  EXPECT_NEAR(position->RightPosition.z, right.z, 1e-12);
  EXPECT_NEAR(position->CentrePosition.x, origin.x, 1e-12);
  EXPECT_NEAR(position->MachOrientation, kPi / 2, 1e-12);
  EXPECT_NEAR(position->BladeOrientation, kPi / 2, 1e-12);
  EXPECT_EQ(position->m_nValid, 1);
  EXPECT_EQ(position->m_bGNSSDetailsPresent, 1);
  EXPECT_EQ(guidance->m_pPosition, position);
  EXPECT_NEAR(guidance->m_dLeftCutFill, 10.0 + 0.05 * left.y - left.z, 1e-9);
  EXPECT_NEAR(guidance->m_dRightCutFill, 10.0 + 0.05 * right.y - right.z, 1e-9);
  EXPECT_NEAR(guidance->m_adDesignElevation[0], 10.0 + 0.05 * origin.y, 1e-9);
  EXPECT_NE(guidance->m_dLeftFilteredCutFill, kNone);
  EXPECT_NE(guidance->m_dRightFilteredCutFill, kNone);
  EXPECT_EQ(guidance->m_adTrackPointCutFill[0], kNone);

  // With the engine's tips and two track points in the point map.
  m_estimates.m_vecPoints = {{0, 0, 9.0}, {3, 0, 9.5}, {1, 10, 11.0}, {2, 20, 10.0}};
  Step();
  position = m_positions.WaitFor(2);
  guidance = m_guidance.WaitFor(2);
  ASSERT_TRUE(position && guidance);
  EXPECT_EQ(position->LeftPosition, (C3DCoord{0, 0, 9.0}));
  EXPECT_EQ(position->CentrePosition, (C3DCoord{1.5, 0, 9.25}));
  EXPECT_NEAR(guidance->m_dLeftCutFill, 1.0, 1e-12);
  EXPECT_NEAR(guidance->m_dRightCutFill, 0.5, 1e-12);
  EXPECT_NEAR(guidance->m_adTrackPointCutFill[0], 10.5 - 11.0, 1e-12);
  EXPECT_NEAR(guidance->m_adTrackPointCutFill[1], 11.0 - 10.0, 1e-12);

  // A plane cached 1000 ms ago no longer guides: the position goes out without cut/fill.
  m_bench.m_clock.Advance(800);
  Step();
  EXPECT_TRUE(m_positions.WaitFor(3));
  EXPECT_EQ(m_guidance.Count(), 2u);
}

TEST_F(GNC3DPositionStepTest, AnAbsentCutFillPassesTheDisplayFiltersBy) {
  SetBlade(Pose(0, 0, {0, 0, 0.8}));
  KeepPlane(NorthPlane(1.0, 0, 2, m_bench.m_clock.Now()));
  Step();
  auto onEdge = NorthPlane(1.0, 0, 2, m_bench.m_clock.Now());
  onEdge->m_normal = {0, 1, 0};  // a plane on edge has no height
  KeepPlane(onEdge);
  Step();
  KeepPlane(NorthPlane(1.0, 0, 2, m_bench.m_clock.Now()));
  Step();
  ASSERT_TRUE(m_guidance.WaitFor(3));
  EXPECT_EQ(m_guidance.WaitFor(2)->m_dLeftCutFill, kNone);
  EXPECT_EQ(m_guidance.WaitFor(2)->m_dRightFilteredCutFill, kNone);
  // The filters go on as if the absent value had never come.
  LowPassFilter reference{};
  InitialiseLowPassFilter(&reference, 4.0, CGNC_2D_System::kDisplayFilterRate);
  ApplyLowPassFilter(&reference, 0.2);
  const double expected = ApplyLowPassFilter(&reference, 0.2);
  EXPECT_NEAR(m_guidance.WaitFor(3)->m_dLeftFilteredCutFill, expected, 1e-12);
  EXPECT_NEAR(m_guidance.WaitFor(3)->m_dRightFilteredCutFill, expected, 1e-12);
}

TEST_F(GNC3DPositionStepTest, TheTravelDirectionFollowsTheVelocityAndStandingKeepsIt) {
  CPublishedMessages<CUIEvent> events;
  const struct {
    C3DCoord velocity;
    int direction;
  } steps[] = {
      {{0, 1.2, 0}, 0},   // forward along the blade's y axis
      {{0, -0.8, 0}, 1},  // reversing
      {{0, 0, 0}, 1},     // standing: still reversing
      {{0.2, 1.0, 0}, 0},
  };
  for (const auto& step : steps) {
    GNC::CImplementPose pose = Pose(0.5, 0, {0, 0, 0});
    pose.m_velocity = step.velocity;
    SetBlade(pose);
    Step();
  }
  ASSERT_TRUE(m_positions.WaitFor(4));
  for (size_t n = 0; n < 4; ++n) {
    EXPECT_EQ(m_positions.WaitFor(n + 1)->m_nCalculatorState, steps[n].direction) << n;
    EXPECT_EQ(m_positions.WaitFor(n + 1)->m_nMachineGear, 7) << n;
  }
  EXPECT_NEAR(m_positions.WaitFor(2)->VelocityAzimuth, 0.5 + kPi, 1e-12);
  EXPECT_EQ(m_pManager->GetTravelDirection(), 0);
  // Forward (17) from unknown, reverse (18), forward again; standing announces nothing.
  std::vector<int> announced;
  for (const auto& event : events.All()) {
    const int e = static_cast<int>(event->GetEvent());
    if (e >= 17 && e <= 19) announced.push_back(e);
  }
  EXPECT_EQ(announced, (std::vector<int>{17, 18, 17}));
}

TEST_F(GNC3DPositionStepTest, DesignSlopesComeFromTheKeptPlaneAlongAndAcrossTheHeading) {
  // A 3D system's method that guides the blade centre.
  m_bench.m_fakes.Machine().m_b3DSystem = true;
  m_bench.m_fakes.Machine().m_nMastSensorType = 1;
  CVerticalGuidanceSettings().SetVerticalGuidanceMethod(eVGM3DCentre, nullptr);
  m_pManager->ProcessMessage(std::make_shared<const CIOManagerHeartbeat>(m_bench.m_clock.Now()));
  // The manager keeps the plane navigation sends it: 10 % up to the north.
  m_pManager->ProcessMessage(
      std::shared_ptr<const CDesignPlaneParameters>(NorthPlane(0, 0.1, 1, m_bench.m_clock.Now() + 200)));
  SetBlade(Pose(0, 0, {0, 0, 0}));
  Step();
  SetBlade(Pose(kPi / 2, 0, {0, 0, 0}));
  Step();
  ASSERT_TRUE(m_positions.WaitFor(2));
  EXPECT_NEAR(m_positions.WaitFor(1)->DesignMainfall, std::atan(0.1), 1e-12);
  EXPECT_NEAR(m_positions.WaitFor(1)->DesignCrossSlope, 0.0, 1e-12);
  EXPECT_NEAR(m_positions.WaitFor(2)->DesignMainfall, 0.0, 1e-12);
  EXPECT_NEAR(m_positions.WaitFor(2)->DesignCrossSlope, -std::atan(0.1), 1e-12);
  // The kept plane 1000 ms older than the position gives no slopes.
  m_bench.m_clock.Advance(600);
  Step();
  ASSERT_TRUE(m_positions.WaitFor(3));
  EXPECT_EQ(m_positions.WaitFor(3)->DesignMainfall, kNone);
  EXPECT_EQ(m_positions.WaitFor(3)->DesignCrossSlope, kNone);
}

// Receivers that fall silent end what the screens and lightbars show: the engine calls no position
// step without measurements, so the control cycle that finds them silent sends one position
// without a blade (not valid) and one guidance record without values, though the plane has aged
// out by then; the next cycle sends nothing more.
TEST_F(GNC3DPositionStepTest, SilentReceiversEndTheShownGuidanceOnce) {
  KeepPlane(NorthPlane(0.5, 0.0, 1, m_bench.m_clock.Now()));
  SetBlade(Pose(0, 0, {0, 0, 1.0}));
  Step();
  ASSERT_EQ(m_guidance.Count(), 1u);
  EXPECT_NE(m_guidance.WaitFor(1)->m_dLeftCutFill, kNone);
  const DWORD shownAt = m_positions.WaitFor(1)->GetTimeStamp();
  m_positions.Clear();
  m_guidance.Clear();

  m_bench.m_clock.Advance(CGNC_3D_System::kSilentSensorMs);
  ASSERT_EQ(CLatestPlane::Get(CGNC_3D_System::kPlaneMaxAgeMs), nullptr);
  m_pManager->CheckPositioningSilence(*m_pManager, m_bench.m_clock.Now());
  m_pManager->CheckPositioningSilence(*m_pManager, m_bench.m_clock.Now() + 100);  // the next cycle
  EXPECT_EQ(m_pManager->GetStatusPublisher().GetCurrent().GetSensorStatus(CGNC_3D_System::kPositioningIndex),
            CGNC_3D_System::kPositioningNoData);
  ASSERT_EQ(m_positions.Count(), 1u);
  const auto ended = m_positions.WaitFor(1);
  EXPECT_EQ(ended->m_nValid, 0);
  EXPECT_EQ(ended->GetTimeStamp(), shownAt);  // the last position does not look newer for it
  EXPECT_EQ(ended->LeftPosition.x, kNone);
  EXPECT_EQ(ended->RightPosition.x, kNone);
  ASSERT_EQ(m_guidance.Count(), 1u);
  EXPECT_EQ(m_guidance.WaitFor(1)->m_dLeftCutFill, kNone);
  EXPECT_EQ(m_guidance.WaitFor(1)->m_dRightCutFill, kNone);
}

TEST_F(GNC3DPositionStepTest, AnExhaustedPoolSkipsTheCycle) {
  SetBlade(Pose(0, 0, {0, 0, 1.0}));
  m_pManager->m_bPoolExhausted = true;
  Step();
  EXPECT_TRUE(m_pManager->m_vecOrientation.empty());
  m_pManager->m_bPoolExhausted = false;
  SetBlade(Pose(0, 0, {0, 0, 2.0}));
  Step();
  const auto position = m_positions.WaitFor(1);
  ASSERT_TRUE(position);
  EXPECT_NEAR(position->CentrePosition.z, 2.0, 1e-12);
  EXPECT_EQ(m_positions.Count(), 1u);
}

}  // namespace
