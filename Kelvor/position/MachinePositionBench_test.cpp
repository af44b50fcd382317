// Benching through the standard calculator: the request protocol of the base and the averaging
// of the standard calculator, on a dozer with one receiver (and a laser-augmented one).

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "Kelvor/machine/SettingsAccess.h"
#include "Kelvor/machine/testing/MachineTestRegistry.h"
#include "Kelvor/position/BenchRequest.h"
#include "Kelvor/position/LaserAugmentationCalculator.h"
#include "Kelvor/position/testing/StandardCalculatorTestBench.h"
#include "devices/testing/ResponseLog.h"
#include "settings/schema/SensorSections.h"

namespace {

class BenchTest : public StandardCalculatorTestBench {
 protected:
  std::unique_ptr<CTestStandardCalculator> Make() {
    CMachinePositionCalculator::CCollaborators::CBenchServices bench;
    bench.benchHeight = [this] { return m_dBenchHeight; };
    bench.benchHeightAdjustment = [this] { return m_dAdjustment; };
    bench.setBenchHeightAdjustment = [this](double offset) { m_vecWrites.push_back(offset); };
    bench.divergeLimit = [] { return 0.03; };
    bench.transmitterKnown = [] { return true; };
    bench.storeLaserBench = [this](const C3DCoord& point, double offset) {
      m_vecLaserPoints.push_back(point);
      m_vecWrites.push_back(offset);
    };
    auto calculator = MakeStandard(std::move(bench));
    calculator->OnMachineGear(1);
    // Driving north gives the calculator a status and a direction.
    for (int i = 0; i < 30; ++i) {
      m_clock.Advance(100);
      m_antenna.y += 0.15;
      calculator->OnGNSSData(Fix(m_antenna));
    }
    return calculator;
  }
  // The receiver's averaged result: `count` positions spread 5 mm about the antenna.
  CGPSPositionData Averaged(DWORD count, double spread = 0.005) const {
    CGPSPositionData record = Fix(m_antenna, 6, 1, eSensorDataAveraged);
    for (DWORD i = 0; i < count; ++i)
      record.m_average.AddMeasurement(m_antenna + C3DCoord{0, 0, (i % 2 ? spread : -spread)});
    return record;
  }
  std::shared_ptr<const CRequest> Start(CTestStandardCalculator& calculator, LONG seconds, LONG kind = '2') {
    auto request = std::make_shared<const CRequest>(kind, seconds, seconds * 1000 + 5000);
    calculator.OnRequest(request);
    return request;
  }
  std::shared_ptr<const CRequest> Complete(CTestStandardCalculator& calculator, LONG kind = '5',
                                           double laserHeight = kNoValue) {
    auto request = std::make_shared<const CBenchCompleteRequest>(kind, laserHeight);
    calculator.OnRequest(request);
    return request;
  }
  // A laser augmentation calculator of a connected receiver 0.3 m above the antenna, guiding.
  static void AttachLaserAugmentation(CTestStandardCalculator& calculator) {
    CLaserAugmentationSettings settings;
    settings.m_bUsedForGuidance = true;
    settings.m_nGuidanceMethod = 0;
    settings.m_dReceiverHeight = 0.3;
    CLaserAugmentationCalculator::CCollaborators collaborators;
    collaborators.readSettings = [settings] { return settings; };
    collaborators.bReceiverConnected = true;
    calculator.SetLaserAugmentation(std::make_unique<CLaserAugmentationCalculator>(collaborators));
  }
  LONG StatusOf(const std::shared_ptr<const CRequest>& request) const {
    LONG status = -1;
    for (const CResponseLog::Entry& entry : m_responses.Get())
      if (entry.first == request->GetId()) status = entry.second;
    return status;
  }
  size_t CountOf(const std::shared_ptr<const CRequest>& request) const {
    size_t n = 0;
    for (const CResponseLog::Entry& entry : m_responses.Get()) n += entry.first == request->GetId();
    return n;
  }

  C3DCoord m_antenna{100, 0, 50};
  double m_dBenchHeight = 47.9;
  double m_dAdjustment = 0;
  std::vector<double> m_vecWrites;
  std::vector<C3DCoord> m_vecLaserPoints;
  CResponseLog m_responses;
};

TEST_F(BenchTest, AWholeBenchStoresTheOffsetOfTheAveragedPositionOnce) {
  auto calculator = Make();
  auto start = Start(*calculator, 30);
  EXPECT_TRUE(calculator->IsBenchPending());
  EXPECT_TRUE(calculator->HasBenchSubRequest());
  EXPECT_EQ(CountOf(start), 0u);
  calculator->OnGNSSData(Averaged(130));
  auto complete = Complete(*calculator);
  // The centre is 2 m below the averaged antenna: 47.9 - 48 = -0.1.
  EXPECT_EQ(StatusOf(complete), 0);
  ASSERT_EQ(m_vecWrites.size(), 1u);
  EXPECT_NEAR(m_vecWrites[0], -0.1, 1e-9);
  EXPECT_FALSE(calculator->IsBenchPending());
  EXPECT_FALSE(calculator->HasBenchSubRequest());
  EXPECT_EQ(calculator->GetBenchResult(), 0);

  // A subclass asking again each heartbeat gets the stored code and writes nothing.
  EXPECT_EQ(calculator->CompleteBench(2, nullptr, nullptr), 0);
  EXPECT_EQ(m_vecWrites.size(), 1u);
  m_clock.Advance(40000);
  calculator->OnHeartbeat(GetCurrentTickCount());
  EXPECT_EQ(CountOf(start), 0u);  // no late time-out for a bench that has ended
}

// The stored adjustment moves every live height of the receiver by its amount: a bench, then the
// blade centre 2 m below the antenna is published at the entered height. The bench itself takes
// the receiver as it measures.
TEST_F(BenchTest, TheBenchAdjustmentMovesThePublishedBladeHeight) {
  auto calculator = Make();
  CMachinePositionStatus status;
  auto before = calculator->RunCycle(status);
  ASSERT_NE(before, nullptr);
  EXPECT_NEAR(before->CentrePosition.z, m_antenna.z - 2, 1e-9);

  Start(*calculator, 30);
  calculator->OnGNSSData(Averaged(130));
  auto complete = Complete(*calculator);
  ASSERT_EQ(StatusOf(complete), 0);
  ASSERT_EQ(m_vecWrites.size(), 1u);
  m_dAdjustment = m_vecWrites[0];
  calculator->OnGNSSData(Fix(m_antenna));
  auto after = calculator->RunCycle(status);
  ASSERT_NE(after, nullptr);
  EXPECT_NEAR(after->CentrePosition.z, m_dBenchHeight, 1e-9);
  EXPECT_NEAR(after->LeftPosition.z - before->LeftPosition.z, m_dAdjustment, 1e-9);
}

TEST_F(BenchTest, WithoutAnEnteredHeightNothingIsStored) {
  m_dBenchHeight = kNoValue;
  auto calculator = Make();
  Start(*calculator, 30);
  calculator->OnGNSSData(Averaged(130));
  EXPECT_EQ(StatusOf(Complete(*calculator)), 18);
  EXPECT_TRUE(m_vecWrites.empty());
}

TEST_F(BenchTest, TooFewOrScatteredPositionsAreRefused) {
  struct CCase {
    DWORD nCount;
    double dSpread;
    int nCode;
  } const cases[] = {{119, 0.005, 18}, {120, 0.005, 0}, {130, 0.03, 22}};
  for (const CCase& c : cases) {
    auto calculator = Make();
    Start(*calculator, 30);
    calculator->OnGNSSData(Averaged(c.nCount, c.dSpread));
    EXPECT_EQ(StatusOf(Complete(*calculator)), c.nCode) << c.nCount << " " << c.dSpread;
  }
}

TEST_F(BenchTest, ProgressIsReportedOncePerPercentOnLongBenches) {
  auto calculator = Make();
  auto start = Start(*calculator, 30);
  std::vector<LONG> progress;
  for (int i = 0; i < 10; ++i) {
    m_clock.Advance(150);  // 0.5 % a step: every other call is a new percent
    EXPECT_EQ(calculator->CompleteBench(2, nullptr, nullptr), 47);
  }
  // Progress responses use the request's id with status 13.
  EXPECT_EQ(CountOf(start), 5u);
  EXPECT_EQ(StatusOf(start), 13);

  auto shortBench = Make();
  auto shortStart = Start(*shortBench, 10);
  for (int i = 0; i < 10; ++i) {
    m_clock.Advance(500);
    shortBench->CompleteBench(2, nullptr, nullptr);
  }
  EXPECT_EQ(CountOf(shortStart), 0u);
}

TEST_F(BenchTest, TimeOutCancelAndStartWithoutStatus) {
  auto calculator = Make();
  auto start = Start(*calculator, 5);
  m_clock.Advance(5999);
  calculator->OnHeartbeat(GetCurrentTickCount());
  EXPECT_EQ(CountOf(start), 0u);
  m_clock.Advance(1);
  calculator->OnHeartbeat(GetCurrentTickCount());
  EXPECT_EQ(StatusOf(start), 3);
  EXPECT_FALSE(calculator->IsBenchPending());
  EXPECT_FALSE(calculator->HasBenchSubRequest());
  // After the time-out a complete request computes with what was averaged.
  calculator->OnGNSSData(Averaged(30));
  EXPECT_EQ(StatusOf(Complete(*calculator)), 0);

  auto cancelled = Start(*calculator, 30);
  auto other = std::make_shared<const CRequest>('2', 30, 1000);
  calculator->OnRequestUpdate(CRequestUpdate(0, other));
  EXPECT_TRUE(calculator->IsBenchPending());
  calculator->OnRequestUpdate(CRequestUpdate(0, cancelled));
  EXPECT_FALSE(calculator->IsBenchPending());
  EXPECT_FALSE(calculator->HasBenchSubRequest());
  EXPECT_EQ(CountOf(cancelled), 0u);

  // A calculator that has made no status yet cannot bench.
  CMachinePositionCalculator::CCollaborators collaborators;
  collaborators.pSettings = m_settings;
  CTestStandardCalculator fresh(std::move(collaborators), m_machine, {}, CTestStandardCalculator::DozerInputs(2));
  auto refused = Start(fresh, 30);
  EXPECT_EQ(StatusOf(refused), 18);
  EXPECT_FALSE(fresh.IsBenchPending());
}

// The bench dialog's GNSS measurement: a complete request with a duration and no bench started
// runs its own bench, reports its progress on the heartbeats and is answered once, at its end.
TEST_F(BenchTest, AMeasurementWithNoBenchStartedRunsItsOwnBenchAndIsAnsweredOnce) {
  auto calculator = Make();
  auto measurement = std::make_shared<const CRequest>('4', 60, 10000);
  calculator->OnRequest(measurement);
  EXPECT_TRUE(calculator->IsBenchPending());
  EXPECT_TRUE(calculator->HasBenchSubRequest()) << "the receivers are asked to average";
  EXPECT_EQ(CountOf(measurement), 0u);
  for (int i = 0; i < 100; ++i) {
    m_clock.Advance(300);
    calculator->OnHeartbeat(GetCurrentTickCount());
  }
  // 30 s of the minute: 50 percentages, each reported once, and no answer yet.
  EXPECT_EQ(CountOf(measurement), 50u);
  EXPECT_EQ(StatusOf(measurement), 13);
  calculator->OnGNSSData(Averaged(250));
  m_clock.Advance(100);
  calculator->OnHeartbeat(GetCurrentTickCount());
  EXPECT_EQ(StatusOf(measurement), 0);
  ASSERT_EQ(m_vecWrites.size(), 1u);
  EXPECT_NEAR(m_vecWrites[0], -0.1, 1e-9);
  EXPECT_FALSE(calculator->IsBenchPending());
  const size_t answers = CountOf(measurement);
  m_clock.Advance(40000);
  calculator->OnHeartbeat(GetCurrentTickCount());
  EXPECT_EQ(CountOf(measurement), answers) << "one answer, no late time-out";

  // Cancelled half way: nothing more is sent and nothing stored; unanswered, it times out with 3.
  auto cancelled = std::make_shared<const CRequest>('3', 60, 10000);
  calculator->OnRequest(cancelled);
  m_clock.Advance(3000);
  calculator->OnHeartbeat(GetCurrentTickCount());
  const size_t reported = CountOf(cancelled);
  EXPECT_GT(reported, 0u);
  calculator->OnRequestUpdate(CRequestUpdate(0, cancelled));
  EXPECT_FALSE(calculator->IsBenchPending());
  EXPECT_FALSE(calculator->HasBenchSubRequest());
  calculator->OnGNSSData(Averaged(250));
  m_clock.Advance(70000);
  calculator->OnHeartbeat(GetCurrentTickCount());
  EXPECT_EQ(CountOf(cancelled), reported);
  EXPECT_EQ(m_vecWrites.size(), 1u);

  auto silent = std::make_shared<const CRequest>('5', 20, 10000);
  calculator->OnRequest(silent);
  for (int i = 0; i < 21; ++i) {
    m_clock.Advance(1000);
    calculator->OnHeartbeat(GetCurrentTickCount());
  }
  EXPECT_EQ(StatusOf(silent), 3) << "no averages within the duration and a second";
  EXPECT_FALSE(calculator->IsBenchPending());
  EXPECT_EQ(m_vecWrites.size(), 1u);
}

TEST_F(BenchTest, LaserMachinesLimitTheOffsetAndAskForAHeightAmongClusters) {
  m_machine.m_bLaserAugmentation = true;
  m_machine.m_bHasQJ655Mast = true;
  auto make = [this] {
    auto calculator = Make();
    AttachLaserAugmentation(*calculator);
    return calculator;
  };
  auto strikes = [](std::initializer_list<double> heights, DWORD each) {
    CLiftWithMultiAverageSensorData record(48, 0.15, kNoValue, eSensorDataAveraged, GetCurrentTickCount());
    record.m_binnedAverage.m_dBinLimit = 0.02;
    for (double height : heights)
      for (DWORD i = 0; i < each; ++i) {
        record.m_binnedAverage.AddMeasurement(height);
        record.m_average.AddMeasurement(height);
      }
    return record;
  };

  // One cluster: benched as the plane point above the receiver, 5 cm from the measured centre,
  // within the 3 cm diverge limit and the 5 cm accuracy limit.
  m_dBenchHeight = 47.95;
  auto calculator = make();
  Start(*calculator, 2);
  calculator->OnGNSSData(Averaged(10));
  calculator->OnLaserCatcherData(strikes({0.15}, 20));
  EXPECT_EQ(StatusOf(Complete(*calculator)), 0);
  ASSERT_EQ(m_vecLaserPoints.size(), 1u);
  EXPECT_NE(m_vecLaserPoints[0].z, kNoValue);
  EXPECT_NEAR(m_vecWrites.back(), -0.05, 1e-9);

  // Two clusters of enough strikes: the operator chooses, then the chosen one is benched.
  auto clustered = make();
  Start(*clustered, 2);
  clustered->OnGNSSData(Averaged(10));
  clustered->OnLaserCatcherData(strikes({0.1, 0.2}, 20));
  EXPECT_EQ(StatusOf(Complete(*clustered)), 25);
  Start(*clustered, 2);
  clustered->OnGNSSData(Averaged(10));
  clustered->OnLaserCatcherData(strikes({0.1, 0.2}, 20));
  EXPECT_EQ(StatusOf(Complete(*clustered, '5', 0.2)), 0);

  // An offset beyond the diverge and accuracy limits is refused on a laser machine only.
  m_dBenchHeight = 47.8;  // 0.2 m below the measured centre
  auto far = make();
  Start(*far, 2);
  far->OnGNSSData(Averaged(10));
  far->OnLaserCatcherData(strikes({0.15}, 20));
  EXPECT_EQ(StatusOf(Complete(*far)), 24);
  m_machine.m_bLaserAugmentation = false;
  auto plain = Make();
  Start(*plain, 2);
  plain->OnGNSSData(Averaged(10));
  EXPECT_EQ(StatusOf(Complete(*plain)), 0);
  EXPECT_NEAR(m_vecWrites.back(), -0.2, 1e-9);
}

// The limit a laser bench's offset must keep is the diverge limit plus the accuracy limit of the
// mode in force, also after the mode changed (configuration change 40).
TEST_F(BenchTest, TheLaserBenchLimitFollowsTheAccuracyModeInForce) {
  CMachineTestRegistry registry(23);
  WriteByte(ESection::eGPS, regid::GPS::GPSAccuracyCurrentMode, 2, eLogNever);  // coarse: 0.1 m
  m_machine.m_bLaserAugmentation = true;
  m_machine.m_bHasQJ655Mast = true;
  auto calculator = Make();  // medium: 0.05 m
  AttachLaserAugmentation(*calculator);
  calculator->OnConfigurationChange(40);
  CLiftWithMultiAverageSensorData strikes(48, 0.15, kNoValue, eSensorDataAveraged, GetCurrentTickCount());
  strikes.m_binnedAverage.m_dBinLimit = 0.02;
  for (int i = 0; i < 20; ++i) {
    strikes.m_binnedAverage.AddMeasurement(0.15);
    strikes.m_average.AddMeasurement(0.15);
  }
  m_dBenchHeight = 47.88;  // 0.12 m below the measured centre: beyond 0.08 m, within 0.13 m
  Start(*calculator, 2);
  calculator->OnGNSSData(Averaged(10));
  calculator->OnLaserCatcherData(strikes);
  EXPECT_EQ(StatusOf(Complete(*calculator)), 0);
}

TEST_F(BenchTest, LaserBenchesNeedTheirTransmitterCalculatorAndStrikes) {
  m_machine.m_bLaserAugmentation = true;
  m_machine.m_bHasQJ655Mast = true;
  m_dBenchHeight = 47.95;
  // No laser augmentation calculator: the bench cannot complete.
  auto without = Make();
  without->SetLaserAugmentation(nullptr);
  Start(*without, 2);
  without->OnGNSSData(Averaged(10));
  EXPECT_EQ(StatusOf(Complete(*without)), 1);

  // Fewer strikes than the minimum count (7 a second): no laser height to bench with.
  auto few = Make();
  CLaserAugmentationCalculator::CCollaborators collaborators;
  CLaserAugmentationSettings settings;
  settings.m_bUsedForGuidance = true;
  settings.m_nGuidanceMethod = 0;
  collaborators.readSettings = [settings] { return settings; };
  few->SetLaserAugmentation(std::make_unique<CLaserAugmentationCalculator>(collaborators));
  Start(*few, 2);
  few->OnGNSSData(Averaged(10));
  CLiftWithMultiAverageSensorData strikes(48, 0.15, kNoValue, eSensorDataAveraged, GetCurrentTickCount());
  for (int i = 0; i < 13; ++i) strikes.m_binnedAverage.AddMeasurement(0.15);
  few->OnLaserCatcherData(strikes);
  EXPECT_EQ(StatusOf(Complete(*few)), 20);
  EXPECT_TRUE(m_vecWrites.empty());
}

TEST_F(BenchTest, ALaserBenchNeedsTheTransmitterPosition) {
  m_machine.m_bLaserAugmentation = true;
  CMachinePositionCalculator::CCollaborators::CBenchServices bench;
  bench.transmitterKnown = [] { return false; };
  auto calculator = MakeStandard(bench);
  calculator->OnMachineGear(1);
  for (int i = 0; i < 30; ++i) {
    m_clock.Advance(100);
    m_antenna.y += 0.15;
    calculator->OnGNSSData(Fix(m_antenna));
  }
  auto start = Start(*calculator, 2);
  EXPECT_EQ(StatusOf(start), 19);
  EXPECT_FALSE(calculator->IsBenchPending());
}

}  // namespace
