// The paver sensor set on a fixture paver: both masts upright at measure-up, the left mast
// selected, a 3 m tow-arm span; the total station is driven to the calculating state by hand.

#include "Kavren/paver/PaverSensorSet.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <numbers>
#include <optional>
#include <string>

#include "Kavren/kerb/KerbAndGutterSensorSet.h"
#include "Kavren/messages/DimensionsStatus.h"
#include "Kavren/paver/PaverRequests.h"
#include "Kavren/settings/MastGeometry.h"
#include "Kavren/settings/testing/PavingStoreTest.h"
#include "SharedLib/testing/PublishedMessages.h"
#include "SharedLib/time/DrivenTickClock.h"
#include "devices/framework/DeviceHandlerConnectionInfo.h"
#include "devices/framework/IOManagerHeartbeat.h"
#include "devices/sensors/GrunoDualChannelData.h"
#include "devices/sensors/GrunoGyroData.h"
#include "devices/sensors/TypicalSensorData.h"
#include "devices/testing/J1939DeviceHandlerTestBench.h"
#include "devices/testing/ScriptedJ1939Peer.h"
#include "devices/totalstation/LurdoDeviceHandler.h"
#include "devices/totalstation/QXJOnFernCrestAgent.h"
#include "devices/totalstation/TamsoBabbleAgent.h"
#include "devices/totalstation/TamsoDeviceHandler.h"
#include "host/testing/TemporaryFolder.h"

namespace kavren {
namespace {

// Solves a solution for each measurement, as the I/O manager does.
class CSolvingHandler : public CPositionProcessingHandler {
 public:
  bool ProcessPosition() override {
    if (!m_pSet) return false;
    m_bLastOk = m_pSet->CalculateSolution(m_solution);
    m_nSolutions += m_bLastOk ? 1 : 0;
    return m_bLastOk;
  }
  const void* GetOutputState() override { return nullptr; }
  CPaverSensorSet* m_pSet = nullptr;
  C3DSolution m_solution;
  bool m_bLastOk = false;
  int m_nSolutions = 0;
};

class PaverSensorSetTest : public testing::CPavingStoreTest {
 protected:
  void SetUp() override {
    CPavingStoreTest::SetUp();
    CPavingKeys& k = Keys();
    store::CChangeSet set;
    for (CPavingKeys::CMastKeys* mast : {&k.PaverLeftMast, &k.PaverRightMast}) {
      mast->MastLeanInAtMeasureUp.SetValue(0.0, &set);
      mast->MastLeanBackAtMeasureUp.SetValue(0.0, &set);
      mast->MastHeightFromGroundWithZeroExtension.SetValue(1.5, &set);
      mast->HeightOfStartingBlock.SetValue(0.1, &set);
      mast->MastCentreInFromSidePlate.SetValue(0.3, &set);
      mast->MastCentreBackToScreedTrailingEdge.SetValue(0.4, &set);
      mast->MastExtension.SetValue(0.25, &set);
      mast->MastCentreInToOuterEdgeOfTowArm.SetValue(0.2, &set);
    }
    k.PaverDistanceBetweenOuterEdgesOfTowArms.SetValue(3, &set);
    k.PaverMastSelected.SetValue(1, &set);
    k.PaverMastPosition.SetValue(1, &set);
    k.PaverDistanceFromScreedTipToTowPoint.SetValue(2.0, &set);
    k.PaverDistanceFromTowPointToSteeringPoint.SetValue(1.0, &set);
    k.PaverOrientationBufferMinPositions.SetValue(3, &set);
    k.PaverOrientationBufferMaxPositions.SetValue(10, &set);
    k.PaverOrientationBufferMinPositionSeparationMetres.SetValue(0.05, &set);
    k.PaverDisplayPositionFilterLength.SetValue(1, &set);
    k.PaverBenchThresholdVariance.SetValue(0.01, &set);
    k.PaverCalibrationTriggerSampleCount.SetValue(3, &set);
    set.Commit();
    k.PaverScreedWidth.SetValue(GetScreedWidthFromTowArms(), nullptr);
  }
  void TearDown() override {
    m_pSet.reset();
    CPavingStoreTest::TearDown();
  }
  CPaverSensorSet& Build() {
    m_pSet = std::make_unique<CPaverSensorSet>(&m_handler);
    m_handler.m_pSet = m_pSet.get();
    return *m_pSet;
  }
  // Total station connected, the screed slope sensor and the left tilt sensor reporting.
  void MakeReady(double screedSlope = 0.0) {
    auto info = std::make_shared<CDeviceHandlerConnectionInfo>();
    info->m_nSystemDevice = 8;
    info->m_nConnectionState = 3;
    m_pSet->GetStateManager().ProcessMessage(std::shared_ptr<const CDeviceHandlerConnectionInfo>(info));
    m_pSet->OnScreedSlope(CTypicalSensorData(67, screedSlope, 0, 0));
    Tilt(1, 0.0, 0.0);
  }
  void Tilt(int side, double a, double b, int status = eSensorDataValid) {
    m_aTilt[side - 1] = status == eSensorDataValid ? std::optional<std::pair<double, double>>({a, b}) : std::nullopt;
    CGrunoDualChannelData data(side == 1 ? 72 : 73, status, m_clock.Now());
    data.m_dChannelA = status == eSensorDataValid ? a : kNoValue;
    data.m_dChannelB = status == eSensorDataValid ? b : kNoValue;
    m_pSet->OnTiltData(side, data);
  }
  void Target(double x, double y, double z, int32_t component = 12) {
    CQYJSensorData data;
    data.SetStatus(eSensorDataValid);
    data.SetTimeStamp(m_clock.Now());
    data.m_dwMeasurementTime = m_clock.Now();
    data.m_target = {x, y, z};
    data.m_nStatusCode = component;
    m_lastTarget = data;
    m_pSet->OnTargetData(data);
  }
  // Drives north along x = 0 from y = 0 in 0.2 m steps; the tilt sensors that last gave a value
  // give it again at each step.
  void DriveNorth(int steps, double z = 10.0) {
    for (int i = 0; i < steps; ++i) {
      for (int side : {1, 2})
        if (m_aTilt[side - 1]) Tilt(side, m_aTilt[side - 1]->first, m_aTilt[side - 1]->second);
      Target(0, m_dY, z);
      m_dY += 0.2;
      m_clock.Advance(100);
    }
  }

  CDrivenTickClock m_clock{100000};
  CSolvingHandler m_handler;
  std::unique_ptr<CPaverSensorSet> m_pSet;
  double m_dY = 0;
  DWORD m_dwFaultStart = 0;
  std::optional<std::pair<double, double>> m_aTilt[2];
  CQYJSensorData m_lastTarget;
};

TEST_F(PaverSensorSetTest, SideFlagsAndRequiredSensorsFollowTheMastSetUp) {
  struct SCase {
    int selected;
    int position;
    int leftFlag;
    int rightFlag;
    std::vector<int> required;
  };
  const SCase cases[] = {
      {1, 3, 2, 1, {8, 67, 73, 72}}, {1, 1, 2, 0, {8, 67, 72}}, {2, 3, 1, 2, {8, 67, 73, 72}},
      {2, 2, 0, 2, {8, 67, 73}},     {3, 3, 0, 0, {8, 67}},
  };
  for (const SCase& c : cases) {
    Keys().PaverMastSelected.SetValue(c.selected, nullptr);
    Keys().PaverMastPosition.SetValue(c.position, nullptr);
    CPaverSensorSet set(nullptr);
    EXPECT_EQ(set.GetSideFlag(1), c.leftFlag) << c.selected << "/" << c.position;
    EXPECT_EQ(set.GetSideFlag(2), c.rightFlag) << c.selected << "/" << c.position;
    // Only the listed kinds hold the set back.
    for (int kind : {8, 67, 72, 73}) {
      CSensorData valid(kind, eSensorDataValid, 0);
      set.SetSensorStatus(valid);
    }
    EXPECT_TRUE(set.AllRequiredSensorsReady());
    for (int kind : c.required) {
      CSensorData none(kind, eSensorDataNoData, 0);
      set.SetSensorStatus(none);
      EXPECT_FALSE(set.AllRequiredSensorsReady()) << kind;
      CSensorData valid(kind, eSensorDataValid, 0);
      set.SetSensorStatus(valid);
    }
  }
}

TEST_F(PaverSensorSetTest, DimensionsAreCheckedAgainstTheMastGeometry) {
  CPublishedMessages<CDimensionsStatus> status;
  EXPECT_TRUE(Build().AreDimensionsValid());
  Keys().PaverScreedWidth.SetValue(Keys().PaverScreedWidth.GetValue() + 0.01, nullptr);
  m_pSet->ProcessMessage(std::make_shared<const CSimpleMessage<EConfigurationChange, unsigned int>>(
      CSimpleMessage<EConfigurationChange, unsigned int>{
          static_cast<EConfigurationChange>(CPaverSensorSet::kReloadDimensionsChange), 0}));
  EXPECT_FALSE(m_pSet->AreDimensionsValid()) << "a screed width the masts do not give";
  ASSERT_EQ(status.Count(), 2u);
  EXPECT_EQ(status.WaitFor(1)->m_nStatus, 0);
  EXPECT_EQ(status.WaitFor(2)->m_nStatus, 2);
  MakeReady();
  DriveNorth(5);
  EXPECT_EQ(m_handler.m_nSolutions, 0);
}

TEST_F(PaverSensorSetTest, OrientationBufferRestartsAfterAJumpAndMirrorsOnReversal) {
  COrientationBuffer buffer;
  buffer.Configure(0.05, 3, 10);
  for (double y : {0.0, 0.2, 0.4}) buffer.Push(0, y);
  EXPECT_NEAR(buffer.GetHeadingVector().y, 0.4, 1e-12);
  buffer.Push(0, 0.41);
  EXPECT_EQ(buffer.GetSize(), 3u) << "closer than the minimum separation";
  // Reversing: the history is mirrored, the flag flips and the heading stays.
  buffer.Push(0, 0.2);
  EXPECT_TRUE(buffer.GetDirection());
  EXPECT_EQ(buffer.GetSize(), 4u);
  EXPECT_NEAR(buffer.GetStateHeadingVector().y, -0.6, 1e-12);
  EXPECT_NEAR(buffer.GetHeadingVector().y, 0.6, 1e-12) << "the machine still faces north";
  // A 1.5 m jump restarts the buffer: no heading until three positions again.
  buffer.Push(1.5, 0.2);
  EXPECT_EQ(buffer.GetSize(), 1u);
  EXPECT_EQ(buffer.GetHeadingVector().x, kNoValue);
  buffer.Push(1.5, 0.4);
  EXPECT_EQ(buffer.GetHeadingVector().x, kNoValue);
  buffer.Push(1.5, 0.6);
  EXPECT_NE(buffer.GetHeadingVector().x, kNoValue);
}

TEST_F(PaverSensorSetTest, OrientationBufferKeepsTheNewestPositionsWhenFull) {
  COrientationBuffer buffer;
  buffer.Configure(0.05, 3, 3);
  for (int i = 0; i < 7; ++i) buffer.Push(0, 0.2 * i);  // wraps its storage twice over
  EXPECT_EQ(buffer.GetSize(), 3u);
  EXPECT_NEAR(buffer.GetHeadingVector().y, 0.4, 1e-12) << "1.2 - 0.8";
  // Mirroring a wrapped buffer: the newest stays, the two before it are mirrored through it.
  buffer.Push(0, 1.0);
  EXPECT_EQ(buffer.GetSize(), 3u);
  EXPECT_NEAR(buffer.GetStateHeadingVector().y, -0.4, 1e-12) << "1.0 - mirrored 1.4";
}

TEST_F(PaverSensorSetTest, AveragerIsAbsentWhileAnAbsentPositionIsInItsWindow) {
  CPositionAverager averager;
  averager.SetWindow(3);
  averager.Add({1, 1, 1});
  averager.Add({kNoValue, kNoValue, kNoValue});
  averager.Add({3, 3, 3});
  EXPECT_EQ(averager.GetAverage().x, kNoValue);
  averager.Add({5, 5, 5});
  EXPECT_EQ(averager.GetAverage().x, kNoValue);
  averager.Add({7, 7, 7});
  EXPECT_NEAR(averager.GetAverage().z, 5.0, 1e-12);
}

TEST_F(PaverSensorSetTest, SolutionPointsAndFramesOfTheWorkedExample) {
  Build();
  MakeReady(0.02);
  DriveNorth(4, 10.0);
  ASSERT_GT(m_handler.m_nSolutions, 0);
  const C3DSolution& s = m_handler.m_solution;
  const C3DCoord target{0, m_dY - 0.2, 10.0};
  const C3DCoord r = GetReferenceFromTarget(1);
  const double W = Keys().PaverScreedWidth.GetValue();
  EXPECT_NEAR(s.m_dHeading, 0.0, 1e-12);
  ASSERT_EQ(s.m_frames.size(), 3u);
  // The machine frame carries the screed slope as its cross slope; the upright mast has none.
  const CMachineFrame& body = s.m_frames[0];
  EXPECT_NEAR(std::atan2(body.m_xAxis.z, std::hypot(body.m_xAxis.x, body.m_xAxis.y)), 0.02, 1e-12);
  EXPECT_NEAR(body.m_origin.y, target.y, 1e-12);
  const CMachineFrame& mast = s.m_frames[1];
  EXPECT_NEAR(mast.m_xAxis.x, 1.0, 1e-12);
  EXPECT_NEAR(mast.m_yAxis.y, 1.0, 1e-12);
  // d = -0.02: the screed's far end lies lower by W cos d sin d.
  const double d = -0.02, c2 = std::cos(d) * std::cos(d), cs = std::cos(d) * std::sin(d);
  EXPECT_NEAR(s.m_points[3].x, r.x, 1e-12);
  EXPECT_NEAR(s.m_points[3].y, target.y + r.y, 1e-12);
  EXPECT_NEAR(s.m_points[3].z, 10.0 + r.z, 1e-12);
  EXPECT_NEAR(s.m_points[5].x, r.x + W * c2, 1e-12);
  EXPECT_NEAR(s.m_points[5].z, 10.0 + r.z - W * cs, 1e-12);
  EXPECT_NEAR(s.m_points[2].x, s.m_points[3].x, 1e-15);
  EXPECT_NEAR(s.m_points[7].x, 0.0, 1e-12);
  EXPECT_NEAR(s.m_points[7].z, 10.0 + r.z, 1e-12);
  EXPECT_NEAR(s.m_points[16].y, target.y + 2.0 + 1.0 + r.y, 1e-12) << "tip to tow to steering";
  EXPECT_NEAR(s.m_points[4].x, s.m_points[3].x, 1e-12) << "window of one";
  EXPECT_FALSE(s.m_bDirection);
}

TEST_F(PaverSensorSetTest, StaleTiltOrLostTargetStopsTheSolutions) {
  Build();
  MakeReady();
  DriveNorth(4);
  const int before = m_handler.m_nSolutions;
  ASSERT_GT(before, 0);
  Tilt(1, 0, 0, eSensorDataNoData);
  DriveNorth(2);
  EXPECT_EQ(m_handler.m_nSolutions, before) << "a silent tilt sensor";
  Tilt(1, 0, 0);
  DriveNorth(1);
  EXPECT_EQ(m_handler.m_nSolutions, before + 1);
  Target(0, m_dY, 10.0, 10);
  EXPECT_FALSE(m_handler.m_bLastOk) << "target lost";
  EXPECT_FALSE(m_pSet->GetStateManager().CanCalculatePosition());
}

// The diagnostics block holds the readings where the sensors dialog and the mast calibration read
// them: the screed slope as the cross slope (0), each mast's lean in as its slope and its lean
// back as its pitch (left 5 and 6, right 7 and 8), with the reading's time.
TEST_F(PaverSensorSetTest, TheDiagnosticsBlockHoldsTheScreedSlopeAndBothMastsLeanAtTheirPlaces) {
  class CDiagnosedSet final : public CPaverSensorSet {
   public:
    using CPaverSensorSet::CPaverSensorSet;
    const CSensorDiagnosticsData& Diagnostics() const { return m_diagnostics; }
  };
  Keys().PaverMastPosition.SetValue(3, nullptr);
  auto set = std::make_unique<CDiagnosedSet>(&m_handler);
  const CDiagnosedSet& diagnosed = *set;
  m_pSet = std::move(set);
  m_handler.m_pSet = m_pSet.get();
  m_pSet->OnScreedSlope(CTypicalSensorData(67, 0.02, 0, 0));
  Tilt(1, 0.011, 0.012);  // channel A leans back, channel B in
  m_clock.Advance(40);
  Tilt(2, 0.021, 0.022);
  const auto& entries = diagnosed.Diagnostics().m_aEntries;
  EXPECT_DOUBLE_EQ(entries[0].value, 0.02);
  struct SPlace {
    size_t entry;
    double value;
    DWORD stamp;
  };
  for (const SPlace& place :
       {SPlace{5, 0.012, 100000}, SPlace{6, 0.011, 100000}, SPlace{7, 0.022, 100040}, SPlace{8, 0.021, 100040}}) {
    EXPECT_DOUBLE_EQ(entries[place.entry].value, place.value) << place.entry;
    EXPECT_EQ(entries[place.entry].timeStamp, place.stamp) << place.entry;
  }
  for (size_t other : {1, 2, 3, 4, 9}) EXPECT_EQ(entries[other].value, CSensorDiagnosticsData::kNoValue) << other;
}

// Both paving machines carry the same dual-axis tilt sensor, and one mounting setting means one
// thing on both: the sensor reads 1° on channel A and 2° on channel B, and rates of 1, 2 and 3 °/s.
// Connector back, its axes are the machine's (A the pitch, B the cross slope); each other
// connector direction is the sensor turned a quarter turn further about the vertical, and upside
// down is a half turn about the forward axis, which reverses the cross slope and the yaw rate.
TEST_F(PaverSensorSetTest, EveryMountingTurnsTheTiltReadingsAlikeOnBothPavingMachines) {
  class CKerbSet final : public CKerbAndGutterSensorSet {
   public:
    using CKerbAndGutterSensorSet::CKerbAndGutterSensorSet;
    const CSensorDiagnosticsData& Diagnostics() const { return m_diagnostics; }
  };
  class CPaverSet final : public CPaverSensorSet {
   public:
    using CPaverSensorSet::CPaverSensorSet;
    const CSensorDiagnosticsData& Diagnostics() const { return m_diagnostics; }
  };
  struct Row {
    int code;
    bool upsideDown;
    double pitch, crossSlope, yawRate;  // degrees, and the rates in degrees per second alike
  } rows[] = {
      {0, false, 1, 2, 3},  {1, false, -2, 1, 3},  {2, false, -1, -2, 3}, {4, false, 2, -1, 3},
      {0, true, 1, -2, -3}, {1, true, -2, -1, -3}, {2, true, -1, 2, -3},  {4, true, 2, 1, -3},
  };
  const double degree = std::numbers::pi / 180;
  Keys().PaverMastPosition.SetValue(3, nullptr);
  for (const Row& row : rows) {
    SCOPED_TRACE(::testing::Message() << "code " << row.code << (row.upsideDown ? " upside down" : ""));
    Keys().KerbMountingOrientation.SetValue(static_cast<EDualAxisSensorOrientation>(row.code), nullptr);
    Keys().KerbMountedUpsideDown.Set(row.upsideDown, nullptr);
    for (store::CKeyID<int>* key : {&Keys().PaverMountingLeftOrientation, &Keys().PaverMountingRightOrientation})
      key->SetValue(row.code, nullptr);
    for (store::CKeyID<int>* key : {&Keys().PaverMountingLeftUpsideDown, &Keys().PaverMountingRightUpsideDown})
      key->SetValue(row.upsideDown ? 1 : 0, nullptr);
    CKerbSet kerb(nullptr, nullptr);
    CPaverSet paver(nullptr);
    CGrunoDualChannelData tilt(72, eSensorDataValid, m_clock.Now());
    tilt.m_dChannelA = 1 * degree;
    tilt.m_dChannelB = 2 * degree;
    CGrunoGyroData gyro(72, eSensorDataValid, m_clock.Now());
    gyro.m_dPitchRate = 1 * degree;
    gyro.m_dRollRate = 2 * degree;
    gyro.m_dYawRate = 3 * degree;
    kerb.OnTiltSensorData(tilt);
    kerb.OnGyroSensorData(gyro);
    paver.OnTiltData(1, tilt);
    tilt.SetKind(73);
    paver.OnTiltData(2, tilt);
    paver.OnGyroData(1, gyro);

    const auto& k = kerb.Diagnostics().m_aEntries;
    EXPECT_NEAR(k[1].value, row.pitch * degree, 1e-12) << "kerb-and-gutter pitch";
    EXPECT_NEAR(k[0].value, row.crossSlope * degree, 1e-12) << "kerb-and-gutter cross slope";
    EXPECT_NEAR(k[4].value, row.pitch * degree, 1e-12) << "kerb-and-gutter pitch rate";
    EXPECT_NEAR(k[3].value, row.crossSlope * degree, 1e-12) << "kerb-and-gutter cross-slope rate";
    EXPECT_NEAR(k[2].value, row.yawRate * degree, 1e-12) << "kerb-and-gutter yaw rate";
    const auto& p = paver.Diagnostics().m_aEntries;
    EXPECT_NEAR(p[6].value, row.pitch * degree, 1e-12) << "left mast lean back";
    EXPECT_NEAR(p[5].value, row.crossSlope * degree, 1e-12) << "left mast lean in";
    EXPECT_NEAR(p[8].value, row.pitch * degree, 1e-12) << "right mast lean back";
    EXPECT_NEAR(p[7].value, row.crossSlope * degree, 1e-12) << "right mast lean in";
    EXPECT_NEAR(paver.GetGyroVector(1).x, row.pitch * degree, 1e-12) << "paver pitch rate";
    EXPECT_NEAR(paver.GetGyroVector(1).y, row.crossSlope * degree, 1e-12) << "paver cross-slope rate";
    EXPECT_NEAR(paver.GetGyroVector(1).z, row.yawRate * degree, 1e-12) << "paver yaw rate";
  }
}

// Each fault starts on a set that solves every 100 ms epoch; the solutions stop within the limit
// the set names, none comes while the fault lasts, and they resume once the input is good again.
TEST_F(PaverSensorSetTest, ReadingsThatCannotBeNewOrTrueStopTheSolutionsWithinTheirLimits) {
  constexpr DWORD kAtOnce = 0;
  struct Row {
    const char* name;
    std::function<void()> epoch;  // the inputs of one epoch while the fault lasts
    DWORD limit;                  // the longest time from the fault's start to the first epoch without a solution
  } rows[] = {
      {"target frozen: its last reading, time and place, again",
       [this] {
         Tilt(1, 0, 0);
         m_pSet->OnTargetData(m_lastTarget);
       },
       kAtOnce},
      {"mast lean of 1e6 rad",
       [this] {
         Tilt(1, 1e6, 0);
         Target(0, m_dY += 0.2, 10.0);
       },
       kAtOnce},
      {"mast lean in beyond the plausible range",
       [this] {
         Tilt(1, 0, -(CPaverSensorSet::kMaxMastLeanRadians + 0.01));
         Target(0, m_dY += 0.2, 10.0);
       },
       kAtOnce},
      {"screed slope word 0x7FFF (73 degrees)",
       [this] {
         Tilt(1, 0, 0);
         m_pSet->OnScreedSlope(CTypicalSensorData(67, std::atan(0x7FFF / 10000.0), 0, 0));
         Target(0, m_dY += 0.2, 10.0);
       },
       kAtOnce},
      {"mast tilt frozen: its last reading, time and values, again",
       [this] {
         CGrunoDualChannelData frozen(72, eSensorDataValid, m_dwFaultStart);
         frozen.m_dChannelA = frozen.m_dChannelB = 0.0;
         m_pSet->OnTiltData(1, frozen);
         Target(0, m_dY += 0.2, 10.0);
       },
       CPaverSensorSet::kStaleReadingMs},
      {"mast tilt silent", [this] { Target(0, m_dY += 0.2, 10.0); }, CPaverSensorSet::kStaleReadingMs},
      {"target 1 m high: the station locked onto another reflector",
       [this] {
         Tilt(1, 0, 0);
         Target(0, m_dY += 0.2, 11.0);
       },
       kAtOnce},
      {"target 5 m high",
       [this] {
         Tilt(1, 0, 0);
         Target(0, m_dY += 0.2, 15.0);
       },
       kAtOnce},
      {"screed slope frozen: its last value in fresh frames",
       [this] {
         Tilt(1, 0, 0);
         m_pSet->OnScreedSlope(CTypicalSensorData(67, 0.0, 0, 0));
         Target(0, m_dY += 0.2, 10.0);
       },
       CPaverSensorSet::kScreedSlopeFrozenMs},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    SetUp();
    Build();
    MakeReady();
    DriveNorth(5);
    ASSERT_TRUE(m_handler.m_bLastOk);
    m_dwFaultStart = m_clock.Now();
    if (std::string(row.name).find("tilt frozen") != std::string::npos) {
      CGrunoDualChannelData first(72, eSensorDataValid, m_dwFaultStart);
      first.m_dChannelA = first.m_dChannelB = 0.0;
      m_pSet->OnTiltData(1, first);
    }
    int stoppedAt = -1, solvedAfter = 0;
    for (int i = 0; i < 20; ++i) {
      const int solutions = m_handler.m_nSolutions;
      row.epoch();
      const bool solved = m_handler.m_nSolutions > solutions;
      if (!solved && stoppedAt < 0) stoppedAt = static_cast<int>(m_clock.Now() - m_dwFaultStart);
      if (stoppedAt >= 0 && solved) ++solvedAfter;
      m_clock.Advance(100);
      m_pSet->ProcessMessage(std::make_shared<const CIOManagerHeartbeat>(m_clock.Now()));
    }
    ASSERT_GE(stoppedAt, 0) << "never stopped";
    EXPECT_LE(static_cast<DWORD>(stoppedAt), row.limit);
    EXPECT_EQ(solvedAfter, 0) << "a solution after the fault had stopped them";
    // Good readings again: a fresh tilt, the slope (one step of its word off the frozen value), a
    // target that moves (three readings: after a held target the heading starts afresh where the
    // paver has driven to).
    Tilt(1, 0, 0);
    m_pSet->OnScreedSlope(CTypicalSensorData(67, std::atan(1 / 10000.0), 0, 0));
    DriveNorth(3);
    EXPECT_TRUE(m_handler.m_bLastOk) << "the solutions resume";
    TearDown();
  }
  SetUp();
}

// Moves a paver makes, from creeping to its travel gear, are never held as jumps, however the
// readings are spaced or stamped. A reading whose instrument time stays while its place moves on
// is taken too: the place is what is measured, and nothing reads the time.
TEST_F(PaverSensorSetTest, EveryMoveThePaverCanMakeIsTaken) {
  struct Row {
    const char* name;
    double speed;   // m/s
    DWORD spacing;  // the paver's travel between two readings, in ms of its speed
    DWORD stamped;  // the readings' time stamps apart (ms)
    bool timeStuck;
  } rows[] = {
      {"creeping, 1 m/min", 1.0 / 60, 100, 100, false},
      {"paving, 20 m/min", 20.0 / 60, 100, 100, false},
      {"paving, a burst of readings stamped alike", 20.0 / 60, 100, 0, false},
      {"travel gear, 20 km/h", 20 / 3.6, 100, 100, false},
      {"travel gear, readings 50 ms apart", 20 / 3.6, 50, 50, false},
      {"paving, the instrument's time stuck", 20.0 / 60, 100, 100, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    SetUp();
    Build();
    MakeReady();
    int held = 0;
    for (int i = 0; i < 40; ++i) {
      Tilt(1, 0, 0);
      CQYJSensorData data;
      data.SetStatus(eSensorDataValid);
      data.SetTimeStamp(m_clock.Now());
      data.m_dwMeasurementTime = row.timeStuck ? 5000 : m_clock.Now();
      data.m_target = {0, i * row.speed * row.spacing / 1000.0, 10.0};
      data.m_nStatusCode = 12;
      m_pSet->OnTargetData(data);
      if (!(m_pSet->GetLatestTarget().m_target == data.m_target)) ++held;
      m_clock.Advance(row.stamped);
    }
    EXPECT_EQ(held, 0);
    EXPECT_EQ(m_pSet->GetSensorStatus(CPaverSensorSet::kTotalStationKind), eSensorDataValid);
    TearDown();
  }
  SetUp();
}

// A target that breaks from the paver's track is held while its readings keep coming, however long;
// taken again where the paver has driven on to, or after a gap without readings, or after a move
// the set is told of.
TEST_F(PaverSensorSetTest, ATargetThatJumpsIsHeldUntilItsReadingsAreBackOnTheTrackOrAGapStartsANewOne) {
  Build();
  MakeReady();
  DriveNorth(5);  // 2 m/s
  ASSERT_TRUE(m_handler.m_bLastOk);
  // One reading 100 ms on from the last, the paver having driven another 0.2 m; whether it was taken.
  const auto epoch = [this](double x, double z) {
    Tilt(1, 0, 0);
    Target(x, m_dY, z);
    m_dY += 0.2;
    m_clock.Advance(100);
    return m_pSet->GetLatestTarget().m_target == m_lastTarget.m_target;
  };
  const int solutions = m_handler.m_nSolutions;
  for (int i = 0; i < 30; ++i) EXPECT_FALSE(epoch(0, 11.0)) << "1 m high, reading " << i;
  EXPECT_EQ(m_handler.m_nSolutions, solutions);
  EXPECT_EQ(m_pSet->GetSensorStatus(CPaverSensorSet::kTotalStationKind), eSensorDataOutOfRange);
  EXPECT_FALSE(m_pSet->IsPositioningReady());
  EXPECT_TRUE(epoch(0, 10.0)) << "the reflector again where the paver has driven to";
  // The heading starts afresh from the paver's new place.
  for (int i = 0; i < 2; ++i) EXPECT_TRUE(epoch(0, 10.0));
  EXPECT_TRUE(m_handler.m_bLastOk) << "solved again";

  EXPECT_FALSE(epoch(3.0, 10.0)) << "3 m aside";
  m_clock.Advance(CPaverSensorSet::kNewTrackGapMs - 100);
  EXPECT_TRUE(epoch(3.0, 10.0)) << "after a gap without readings";
  EXPECT_TRUE(epoch(3.0, 10.0)) << "and on along the new track";

  EXPECT_FALSE(epoch(-3.0, 10.0)) << "6 m aside";
  m_pSet->StartNewTrack();
  EXPECT_TRUE(epoch(-20.0, 10.0)) << "anywhere after a move the set is told of";
}

// A screed slope that stays the same to the last step of its word is a true one while the paver
// stands, however long; once the paver has travelled far enough on it, it is a frozen sensor's
// until it changes.
TEST_F(PaverSensorSetTest, AnUnchangingScreedSlopeCountsWhileThePaverStandsAndIsNoDataOnceItTravels) {
  Build();
  MakeReady(0.01);
  DriveNorth(5);
  const double y = m_dY - 0.2;  // where the last reading left the paver
  // The slope's frame, then the target's reading; whether a solution came of them.
  const auto epoch = [this](double slope, double at) {
    Tilt(1, 0, 0);
    m_pSet->OnScreedSlope(CTypicalSensorData(67, slope, 0, 0));
    const int solutions = m_handler.m_nSolutions;
    Target(0, at, 10.0);
    m_clock.Advance(100);
    return m_handler.m_nSolutions > solutions;
  };
  for (int i = 0; i < 50; ++i) ASSERT_TRUE(epoch(0.01, y)) << "standing, " << i * 100 << " ms";
  // Off it goes: each frame finds the paver where the last reading put it.
  const double step = 0.3 * CPaverSensorSet::kScreedSlopeFrozenTravelMetres;
  for (int i = 1; i <= 4; ++i) ASSERT_TRUE(epoch(0.01, y + i * step)) << "not yet far enough, " << i;
  EXPECT_FALSE(epoch(0.01, y + 5 * step)) << "far enough on an unchanged slope";
  EXPECT_EQ(m_pSet->GetSensorStatus(CPaverSensorSet::kScreedSlopeKind), eSensorDataNoData);
  EXPECT_FALSE(epoch(0.01, y + 6 * step));
  EXPECT_TRUE(epoch(0.0101, y + 7 * step)) << "the slope changes";
}

class PaverBenchTest : public PaverSensorSetTest {
 protected:
  void Heartbeat() { m_pSet->ProcessMessage(std::make_shared<const CIOManagerHeartbeat>(m_clock.Now())); }
  std::vector<LONG> Answers() {
    std::vector<LONG> answers;
    for (const auto& r : m_responses.Messages()) answers.push_back(r.m_lStatus);
    return answers;
  }
  CPublishedMessages<CResponse> m_responses;
};

TEST_F(PaverBenchTest, FreshSamplesSetTheOffsetAndSaveIt) {
  Build();
  MakeReady();
  DriveNorth(4, 10.0);
  auto request = std::make_shared<const CPaver3DBenchRequest>(9.0);
  m_pSet->ProcessMessage(std::shared_ptr<const CRequest>(request));
  ASSERT_TRUE(m_pSet->IsBenchRunning());
  for (int i = 0; i < 20; ++i) {
    DriveNorth(1, 10.0 + (i % 2 ? 0.001 : -0.001));
    Heartbeat();
  }
  m_clock.Advance(5000);
  Heartbeat();
  EXPECT_FALSE(m_pSet->IsBenchRunning());
  EXPECT_EQ(Answers(), std::vector<LONG>{eBenchSucceeded});
  const double expected = 9.0 - (10.0 + GetReferenceFromTarget(1).z);
  EXPECT_NEAR(m_pSet->GetBenchOffset(), expected, 1e-9);
  EXPECT_NEAR(Keys().PaverLeft3DBenchOffset.GetValue(), expected, 1e-9);
  EXPECT_NEAR(Keys().PaverLeftBenchPointHeight.GetValue(), 9.0, 1e-12);
  // The offset corrects every later target height.
  DriveNorth(1, 10.0);
  EXPECT_NEAR(m_handler.m_solution.m_points[3].z, 9.0, 1e-9);

  // Bench reset clears both keys.
  m_pSet->ProcessMessage(std::make_shared<const CSimpleMessage<EConfigurationChange, unsigned int>>(
      CSimpleMessage<EConfigurationChange, unsigned int>{
          static_cast<EConfigurationChange>(CPaverSensorSet::kBenchResetChange), 0}));
  EXPECT_EQ(Keys().PaverLeft3DBenchOffset.GetValue(), kNoValue);
  EXPECT_EQ(Keys().PaverLeftBenchPointHeight.GetValue(), kNoValue);
  EXPECT_EQ(m_pSet->GetBenchOffset(), kNoValue);
}

TEST_F(PaverBenchTest, ABenchWithoutNewSolutionsFailsInsteadOfUsingTheLastOne) {
  Build();
  MakeReady();
  DriveNorth(4, 10.0);
  m_pSet->ProcessMessage(std::shared_ptr<const CRequest>(std::make_shared<const CPaver3DBenchRequest>(9.0)));
  // Positioning stops: heartbeats go on, no target readings come.
  for (int i = 0; i < 50; ++i) {
    m_clock.Advance(100);
    Heartbeat();
  }
  m_clock.Advance(100);
  Heartbeat();
  EXPECT_EQ(Answers(), (std::vector<LONG>{eBenchNoSamples, eBenchFailed}));
  EXPECT_EQ(Keys().PaverLeft3DBenchOffset.GetValue(), kNoValue) << "nothing is saved";

  // Identical readings over and over are no measurement either.
  Tilt(1, 0, 0);
  m_pSet->ProcessMessage(std::shared_ptr<const CRequest>(std::make_shared<const CPaver3DBenchRequest>(9.0)));
  for (int i = 0; i < 20; ++i) {
    Tilt(1, 0, 0);
    Target(0, m_dY, 10.0);
    m_clock.Advance(100);
    Heartbeat();
  }
  m_clock.Advance(5000);
  Heartbeat();
  EXPECT_EQ(Answers(), (std::vector<LONG>{eBenchNoSamples, eBenchFailed, eBenchNoSamples, eBenchFailed}));
}

TEST_F(PaverBenchTest, BenchRefusedWhenNotReadyAndCancelledByUpdate) {
  Build();
  m_pSet->ProcessMessage(std::shared_ptr<const CRequest>(std::make_shared<const CPaver3DBenchRequest>(9.0)));
  EXPECT_EQ(Answers(), std::vector<LONG>{eBenchFailed});
  MakeReady();
  DriveNorth(4);
  auto request = std::make_shared<const CPaver3DBenchRequest>(9.0);
  m_pSet->ProcessMessage(std::shared_ptr<const CRequest>(request));
  m_pSet->ProcessMessage(std::make_shared<const CRequestUpdate>(1, request));
  EXPECT_FALSE(m_pSet->IsBenchRunning());
  EXPECT_EQ(Answers(), (std::vector<LONG>{eBenchFailed, eBenchCancelled}));
  // The readiness query.
  m_pSet->ProcessMessage(std::make_shared<const CRequest>(ePositioningReadyRequest, 0, 0));
  EXPECT_EQ(Answers().back(), 0);
}

TEST_F(PaverBenchTest, MastLeanCalibrationSetsOffsetsOrAborts) {
  CPublishedMessages<CResponse>& answers = m_responses;
  auto answer = [&answers](size_t n) {
    return std::dynamic_pointer_cast<const CMastLeanCalibrationResponse>(answers.WaitFor(n));
  };
  Build();
  // No tilt data yet: aborted at once.
  m_pSet->ProcessMessage(
      std::shared_ptr<const CRequest>(std::make_shared<const CMastLeanCalibrationRequest>(72, 0, 0)));
  ASSERT_EQ(answers.Count(), 1u);
  ASSERT_TRUE(answer(1));
  EXPECT_EQ(answer(1)->m_lStatus, 2);
  Tilt(1, 0.01, 0.02);
  m_pSet->ProcessMessage(
      std::shared_ptr<const CRequest>(std::make_shared<const CMastLeanCalibrationRequest>(72, 0.005, 0.0)));
  for (int i = 0; i < 3; ++i) {
    m_clock.Advance(10);  // a reading repeated at the same time is not a new sample
    Tilt(1, 0.01, 0.02);
  }
  ASSERT_EQ(answers.Count(), 2u);
  ASSERT_TRUE(answer(2));
  const CMastLeanCalibrationResponse done = *answer(2);
  EXPECT_EQ(done.m_lStatus, 0);
  EXPECT_NEAR(done.m_dFirstOffset, 0.005, 1e-12);
  EXPECT_NEAR(done.m_dSecondOffset, 0.02, 1e-12);
  EXPECT_NEAR(Keys().PaverCalibrationLeftSlopeOffset.GetValue(), 0.02, 1e-12);
  // A no-data reading of the sensor aborts a running calibration.
  m_pSet->ProcessMessage(
      std::shared_ptr<const CRequest>(std::make_shared<const CMastLeanCalibrationRequest>(72, 0, 0)));
  Tilt(1, 0, 0, eSensorDataNoData);
  ASSERT_EQ(answers.Count(), 3u);
  ASSERT_TRUE(answer(3));
  EXPECT_EQ(answer(3)->m_lStatus, 2);
  EXPECT_FALSE(m_pSet->IsCalibrationRunning());
}

// The handlers on the display's J1939 node of a memory bus.
class PaverDeviceHandlersTest : public PaverSensorSetTest {
 protected:
  void TearDown() override {
    m_pSet.reset();
    m_bench.reset();
    PaverSensorSetTest::TearDown();
  }
  CPaverSensorSet& BuildWithHandlers(const std::optional<std::string>& programFolder = std::nullopt) {
    m_bench.emplace();
    Build();
    if (programFolder) m_pSet->SetProgramFolder(*programFolder);
    // The bench owns the stack; the set only borrows it here.
    m_pSet->CreateDeviceHandlers(
        std::shared_ptr<CJ1939_ControlBoxHandlerStack>(std::shared_ptr<void>(), &m_bench->m_controlBox), nullptr);
    return *m_pSet;
  }
  struct SRecord {
    int32_t kind;
    std::string name;
    int32_t expectation;
  };
  std::vector<SRecord> Records() const {
    std::vector<CDeviceHandlerConnectionInfo> records;
    m_pSet->CollectDeviceRecords(records);
    std::vector<SRecord> result;
    for (const CDeviceHandlerConnectionInfo& r : records)
      result.push_back({r.m_nSystemDevice, r.m_strSystemDeviceName, r.m_nExpectation});
    return result;
  }
  static J1939_NAME TiltName(uint8_t instance) {
    J1939::NameFields fields;
    fields.manufacturerCode = 139;
    fields.industryGroup = 3;
    fields.function = 0x86;
    fields.functionInstance = instance;
    return J1939::MakeName(fields);
  }

  std::optional<testing_can::CJ1939DeviceHandlerTestBench> m_bench;
};

TEST_F(PaverDeviceHandlersTest, HandlersFollowTheMastSetUpInOrder) {
  struct SCase {
    int selected;
    int position;
    std::vector<SRecord> records;
  };
  const SRecord station{8, "Tamso", 0}, agent{7, "QXJOnFernCrestAgent", 1}, radio{53, "ZUJ8735", 1},
      ecu{52, "RadioECU", 1};
  const SCase cases[] = {
      {1, 1, {{4, "NK255 Left", 2}, {4, "NK255 Right", 1}, {72, "Left Mast Tilt", 2}, station, agent, radio, ecu}},
      {1,
       3,
       {{4, "NK255 Left", 2},
        {4, "NK255 Right", 1},
        {72, "Left Mast Tilt", 2},
        {73, "Right Mast Tilt", 2},
        station,
        agent,
        radio,
        ecu}},
      {2, 2, {{4, "NK255 Left", 1}, {4, "NK255 Right", 2}, {73, "Right Mast Tilt", 2}, station, agent, radio, ecu}},
  };
  for (const SCase& c : cases) {
    Keys().PaverMastSelected.SetValue(c.selected, nullptr);
    Keys().PaverMastPosition.SetValue(c.position, nullptr);
    BuildWithHandlers();
    const std::vector<SRecord> records = Records();
    ASSERT_EQ(records.size(), c.records.size()) << c.selected << "/" << c.position;
    for (size_t i = 0; i < records.size(); ++i) {
      EXPECT_EQ(records[i].kind, c.records[i].kind) << i;
      EXPECT_EQ(records[i].name, c.records[i].name) << i;
      EXPECT_EQ(records[i].expectation, c.records[i].expectation) << i;
    }
    // The site-network agent is made; beside this program lies no site-network proxy library, so
    // the station is left to the radio link's agent.
    ASSERT_NE(m_pSet->GetSiteNetworkAgent(), nullptr);
    EXPECT_EQ(m_pSet->GetSiteNetworkAgent()->GetName(), "QXJOnQYXAgent");
    EXPECT_EQ(m_pSet->GetSiteNetworkAgent()->GetTotalStation(), m_pSet->GetTotalStation().get());
    EXPECT_EQ(m_pSet->GetTotalStation()->GetRadioAgent(), nullptr);
    // Each target keeps its own target id setting.
    EXPECT_EQ(m_pSet->GetTarget(1)->GetTargetIdKey().GetName(), "Machine.Paver.ZWJ.DeviceHandler.LeftNK255.TargetID");
    EXPECT_EQ(m_pSet->GetTarget(2)->GetTargetIdKey().GetName(), "Machine.Paver.ZWJ.DeviceHandler.RightNK255.TargetID");
    m_pSet.reset();
    m_bench.reset();
  }
  // The tilt sensors read the paver's own angle-sensor keys and add none of their own.
  Keys().PaverMastSelected.SetValue(1, nullptr);
  Keys().PaverAngleSensorHandler.GrunoAntiAliasFilterCutoffFrequency.SetValue(2.5, nullptr);
  BuildWithHandlers();
  ASSERT_TRUE(m_pSet->GetTiltSensor(1));
  EXPECT_EQ(m_pSet->GetTiltSensor(1)->GetSettings().m_filterCutoff.GetValue(), 2.5);
  store::CKeyID<int> probe;
  EXPECT_FALSE(probe.Find(store::GetAppSettings(), "Machine.Paver.AngleSensors.RequiredReportingRate_ms"));
}

TEST_F(PaverDeviceHandlersTest, TheStationTakesTheSiteNetworkAgentOnlyWithItsProxyLibraryBesideTheProgram) {
  host::testing::CTemporaryFolder folder;
  ASSERT_FALSE(folder.Path().empty());
  BuildWithHandlers(folder.Path());
  EXPECT_EQ(m_pSet->GetTotalStation()->GetRadioAgent(), nullptr) << "no library";
  EXPECT_EQ(m_pSet->GetTotalStation()->GetJ1939Agent(), m_pSet->GetRadioLinkAgent().get());
  m_pSet.reset();
  std::ofstream(folder.File("libquenrixqyxcontainerps.so")) << "not loaded";
  BuildWithHandlers(folder.Path());
  EXPECT_EQ(m_pSet->GetTotalStation()->GetRadioAgent(), m_pSet->GetSiteNetworkAgent().get());
  EXPECT_EQ(m_pSet->GetTotalStation()->GetJ1939Agent(), m_pSet->GetRadioLinkAgent().get());
}

TEST_F(PaverDeviceHandlersTest, TiltRatesAndTargetReadingsReachTheSet) {
  BuildWithHandlers();
  testing_can::CScriptedJ1939Peer sensor(*m_bench, 0x50, TiltName(0));
  sensor.Claim();
  sensor.Send(0xFFCA, {0x21, 0x01, 0x02, 0x1E, 0x01, 0x00, 0xFF, 0xFF});  // software version
  sensor.Run(20);
  // Slope: channel A 1 degree, channel B -0.5 degree; rates: pitch 2 deg/s, roll 0, yaw -1 deg/s.
  sensor.Send(0xF029, {0x00, 0x80, 0x7D, 0x00, 0xC0, 0x7C});
  sensor.Send(0xF02A, {0x00, 0x7E, 0x00, 0x7D, 0x80, 0x7C});
  sensor.Run(20);
  EXPECT_EQ(m_pSet->GetSensorStatus(72), eSensorDataValid);
  const double degree = std::numbers::pi / 180;
  EXPECT_NEAR(m_pSet->GetGyroVector(1).x, 2 * degree, 1e-9);
  EXPECT_NEAR(m_pSet->GetGyroVector(1).y, 0.0, 1e-9);
  EXPECT_NEAR(m_pSet->GetGyroVector(1).z, -1 * degree, 1e-9);
  CPublishedMessages<CSensorDiagnosticsData> diagnostics;
  m_pSet->PublishSensorDiagnostics(C3DSolution{});
  const auto block = diagnostics.WaitFor(1);
  ASSERT_TRUE(block);
  // The left mast's lean back is its pitch (6), its lean in its slope (5).
  EXPECT_NEAR(block->m_aEntries[6].value, 1 * degree, 1e-9);
  EXPECT_NEAR(block->m_aEntries[5].value, -0.5 * degree, 1e-9);

  // The total station's readings reach the set through the callback it was given.
  CQYJSensorData reading;
  reading.SetStatus(eSensorDataValid);
  reading.m_target = {1.0, 2.0, 3.0};
  m_pSet->GetTotalStation()->DeliverReading(reading);
  EXPECT_EQ(m_pSet->GetLatestTarget().m_target.y, 2.0);
  EXPECT_EQ(m_pSet->GetOrientationBuffer().GetSize(), 1u);

  // A sensor that stops reporting is no data: its lean and rate go.
  sensor.SetSilent(true);
  m_bench->Run(400);
  EXPECT_EQ(m_pSet->GetSensorStatus(72), eSensorDataNoData);
}

TEST_F(PaverDeviceHandlersTest, SensorSwapMovesTheActiveRoleToTheSelectedMast) {
  Keys().PaverMastPosition.SetValue(3, nullptr);
  BuildWithHandlers();
  auto swap = [this](int selected) {
    Keys().PaverMastSelected.SetValue(selected, nullptr);
    m_pSet->ProcessMessage(std::shared_ptr<const CSimpleMessage<ESimpleUIEvent, unsigned int>>(
        std::make_shared<const CSimpleMessage<ESimpleUIEvent, unsigned int>>(
            CSimpleMessage<ESimpleUIEvent, unsigned int>{static_cast<ESimpleUIEvent>(98), 0})));
  };
  swap(2);
  EXPECT_EQ(m_pSet->GetTarget(1)->GetConnectionInfo().m_nExpectation, 1);
  EXPECT_EQ(m_pSet->GetTarget(2)->GetConnectionInfo().m_nExpectation, 2);
  EXPECT_TRUE(m_pSet->GetMast(2).selected);
  EXPECT_FALSE(m_pSet->GetMast(1).selected);
  swap(1);
  EXPECT_EQ(m_pSet->GetTarget(1)->GetConnectionInfo().m_nExpectation, 2);
  EXPECT_EQ(m_pSet->GetTarget(2)->GetConnectionInfo().m_nExpectation, 1);
  // A value with no single mast changes nothing.
  swap(3);
  EXPECT_EQ(m_pSet->GetTarget(1)->GetConnectionInfo().m_nExpectation, 2);
  EXPECT_TRUE(m_pSet->GetMast(1).selected);
}

}  // namespace
}  // namespace kavren
