#include "Kelvor/position/Single3DHexMachinePositionCalculator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <vector>

#include "Kelvor/machine/testing/MachineTestRegistry.h"
#include "Kelvor/position/CalculatorFactory.h"
#include "Kelvor/position/testing/TestSingle3DCalculator.h"
#include "SharedLib/file/FileCE.h"
#include "SharedLib/position/CircleFitProgress.h"
#include "SharedLib/position/MachinePosition.h"
#include "SharedLib/position/MachinePositionStatus.h"
#include "SharedLib/testing/PublishedMessages.h"
#include "SharedLib/threads/TrackedNotificationMessageData.h"
#include "devices/framework/Request.h"
#include "devices/j1939/J1939Stack.h"
#include "devices/testing/J1939TestBench.h"
#include "host/file/testing/TempRoot.h"
#include "settings/KeyID.h"
#include "settings/schema/StoreKeyGroups.h"

namespace {

using Calculator = CSingle3DHexMachinePositionCalculator;

using CTestSingle3D = CTestSingle3DCalculator;

// The mast-to-COR vector of MakeTestSingleMastMeasureUp (1.921 m).
const C3DCoord kMastToCOR{1.2, -1.5, 0};
const double kMeasuredRadius = std::sqrt(1.2 * 1.2 + 1.5 * 1.5);
// The site: the body's centre of rotation and the sensor 0.3 m above the mast top.
const C3DCoord kSiteCOR{2000, 3000, 100};
const C3DCoord kMasterOffset{0, 0, 0.3};

class Single3DTest : public host::testing::CTempRootTest {
 protected:
  void SetUp() override {
    CTempRootTest::SetUp();
    m_pRegistry = std::make_unique<CMachineTestRegistry>(25);
    DeclareCircleFitStoreKeys();
    CKelvorRegKey* d = GetSectionKey(ESection::eDimensions);
    ASSERT_NE(d, nullptr);
    using namespace regid::Dimensions;
    d->SetByte(CurrentMastMountingLocation, 0, eLogNever);
    const CHexMeasureUp r = MakeTestSingleMastMeasureUp();
    d->SetCoord(RightMeasureupMast, r.Mast, eLogNever);
    d->SetCoord(RightMeasureupMastOffset, r.MastOffset, eLogNever);
    d->SetCoord(RightMeasureupBoomPivotRHS, r.BoomPivotRHS, eLogNever);
    d->SetCoord(RightMeasureupBucketTipCentre, r.BucketTipCentre, eLogNever);
    d->SetCoord(RightMeasureupCentreOfRotation, r.CentreOfRotation, eLogNever);
    d->SetDouble(RightMeasureupPitch, r.Pitch, eLogNever);
    d->SetDouble(RightMeasureupRoll, r.Roll, eLogNever);
    d->SetBool(Single3DGPSCORFromSensors, false, eLogNever);
    m_config = MakeTestSingle3DConfiguration();
  }
  void TearDown() override {
    m_pRegistry.reset();
    CTempRootTest::TearDown();
  }

  std::unique_ptr<CTestSingle3D> Make(Calculator::ESource source = Calculator::eGNSS) {
    return std::make_unique<CTestSingle3D>(source, m_pStack, m_config, kMasterOffset);
  }
  // The sensor at swing angle `degrees` (the sensor's bearing from the COR, anticlockwise from +x).
  static C3DCoord Sensor(double degrees, double radius = kMeasuredRadius) {
    const double a = degrees * kPi / 180;
    return kSiteCOR + C3DCoord{radius * std::cos(a), radius * std::sin(a), 0.3};
  }
  CGPSPositionData Fix(const Calculator& calculator, const C3DCoord& position, WORD precisionMm = 10) {
    CGPSPositionData r(calculator.GetGNSS().GetFirstComponent(), eSensorDataValid, m_bench.m_clock.Now());
    r.m_position = position;
    r.m_nQuality = 4;
    r.m_wErrorEstimate1 = r.m_wErrorEstimate2 = precisionMm;
    return r;
  }
  // Swings 10 degrees a fix from `from` until the solver guides (at most `count` fixes).
  void SwingToGuidance(CTestSingle3D& calculator, double from = 0, int count = 40) {
    for (int i = 0; i < count && calculator.GetSolver()->GetState() != CCORSolver::eGuidance; ++i) {
      m_bench.Run(100);
      calculator.OnGPSPositionData(Fix(calculator, Sensor(from + 10.0 * i)));
    }
    ASSERT_EQ(calculator.GetSolver()->GetState(), CCORSolver::eGuidance);
  }
  static void Level(CTestSingle3D& calculator) {
    CPitchRollSensorData r(44, 0, 0, 0, 0, GetCurrentTickCount());
    r.m_eUpdatedChannel = 2;
    calculator.OnDualAxisRecord(r);
  }
  std::shared_ptr<CExcavatorMachinePosition> Cycle(CTestSingle3D& calculator, CMachinePositionStatus* status) {
    return std::static_pointer_cast<CExcavatorMachinePosition>(
        calculator.CalculatePosition(GetCurrentTickCount(), *status, false));
  }
  static void StoreBuffer(const std::string& blob) {
    store::CKeyID<std::string> key;
    ASSERT_TRUE(key.Find(store::GetAppSettings(), CHexCORSolver::kBufferKey));
    key.SetValue(blob, nullptr);
  }

  testing_can::CJ1939TestBench m_bench;
  std::shared_ptr<CSendingJ1939Stack> m_pStack = std::make_shared<CSendingJ1939Stack>(m_bench.m_pRouter);
  std::unique_ptr<CMachineTestRegistry> m_pRegistry;
  CExcavatorConfiguration m_config;
};

TEST_F(Single3DTest, TheDimensionStepGivesTheBodyBaselineAndTheSolversRadius) {
  auto calculator = Make();
  ASSERT_NE(calculator->GetSolver(), nullptr);
  EXPECT_NE(dynamic_cast<CGPSHexCORSolver*>(calculator->GetSolver()), nullptr);
  EXPECT_NEAR(calculator->GetSolver()->GetMeasuredRadius(), kMeasuredRadius, 1e-9);
  const C3DCoord unit = kMastToCOR * (1 / kMeasuredRadius);
  EXPECT_LT(Distance(calculator->BodyBaseline(), unit), 1e-9);
  // The sensor is 0.3 m above the mast; the boom pivot centre is 0.3 m left of the right pivot.
  EXPECT_LT(Distance(calculator->BoomPivotOffset(), C3DCoord{1.5 - 0.3, 1, -2.3}), 1e-9);
  // Before any baseline the held one is the dimension step's check vector, normalised.
  EXPECT_NEAR(Length(calculator->GetHeldBaseline()), 1.0, 1e-9);
  EXPECT_NE(dynamic_cast<CQYJHexCORSolver*>(Make(Calculator::eTotalStation)->GetSolver()), nullptr);
}

TEST_F(Single3DTest, ACentreOfRotationStraightBelowTheMastLeavesNoBaselineButAUnitHeldOne) {
  const CHexMeasureUp r = MakeTestSingleMastMeasureUp();
  GetSectionKey(ESection::eDimensions)
      ->SetCoord(regid::Dimensions::RightMeasureupCentreOfRotation, r.Mast - C3DCoord{0, 0, 1}, eLogNever);
  auto calculator = Make();
  EXPECT_TRUE(IsCoordInvalid(calculator->BodyBaseline()));
  EXPECT_TRUE(IsCoordInvalid(calculator->BoomPivotOffset()));
  // The check vector is the machine's origin in the survey frame, (10, 20, 30), as a unit vector.
  EXPECT_LT(Distance(calculator->GetHeldBaseline(), C3DCoord{10, 20, 30} * (1 / std::sqrt(1400.0))), 1e-9);
}

TEST_F(Single3DTest, TheHeadingComesFromTheSensorToCORVectorAndIsHeldWhenTheFitRestarts) {
  auto calculator = Make();
  Level(*calculator);
  SwingToGuidance(*calculator);
  const C3DCoord sensor = calculator->GetGNSS().GetFirst().m_position;
  const C3DCoord site = calculator->GetSolverBaseline();
  EXPECT_LT(Distance(site, kSiteCOR + C3DCoord{0, 0, 0.3} - sensor), 1e-6);  // the COR at sensor height
  CMachinePositionStatus status;
  auto record = Cycle(*calculator, &status);
  ASSERT_NE(record, nullptr);
  // The body vector mast-to-COR is turned by the heading onto the site vector sensor-to-COR.
  const double expected = WrapAngle(std::atan2(site.x, site.y) - std::atan2(kMastToCOR.x, kMastToCOR.y), 0);
  EXPECT_NEAR(record->MachOrientation, expected, 1e-6);
  EXPECT_EQ(status.GetSensorStatus(ePosSensorCentreOfRotation), 1);
  EXPECT_LT(Distance(calculator->GetHeldBaseline(), site), 1e-9);

  // UI event 123 restarts the fit (progress 0); the held baseline keeps the heading, while the
  // status says the centre of rotation is missing.
  CPublishedMessages<CCircleFitProgress> progress;
  calculator->OnSimpleUIEvent(123, 0);
  ASSERT_EQ(progress.Messages().size(), 1u);
  EXPECT_EQ(progress.Messages()[0].GetFraction(), 0.0);
  EXPECT_EQ(calculator->GetSolver()->GetState(), CCORSolver::eNoGuidance);
  m_bench.Run(100);
  calculator->OnGPSPositionData(Fix(*calculator, sensor));
  EXPECT_TRUE(IsCoordInvalid(calculator->GetSolverBaseline()));
  CMachinePositionStatus after;
  record = Cycle(*calculator, &after);
  ASSERT_NE(record, nullptr);
  EXPECT_NEAR(record->MachOrientation, expected, 1e-6);
  EXPECT_EQ(after.GetSensorStatus(ePosSensorCentreOfRotation), 3);
}

TEST_F(Single3DTest, TheBodyGivesTheSwingPlaneOnlyOnceTheFitGuidesWithCORFromSensors) {
  for (bool fromSensors : {false, true}) {
    GetSectionKey(ESection::eDimensions)->SetBool(regid::Dimensions::Single3DGPSCORFromSensors, fromSensors, eLogNever);
    auto calculator = Make();
    ASSERT_EQ(calculator->IsCORFromSensors(), fromSensors);
    Level(*calculator);
    // A swing plane tilted against the level body: the points' own plane is not level.
    for (int i = 0; i < 40 && calculator->GetSolver()->GetState() != CCORSolver::eGuidance; ++i) {
      const C3DCoord p = Sensor(10.0 * i);
      m_bench.Run(100);
      calculator->OnGPSPositionData(Fix(*calculator, p + C3DCoord{0, 0, 0.01 * (p.x - kSiteCOR.x)}));
      const double a = calculator->GetSolver()->GetPlane().m_dA;
      if (a != kNoValue) {
        EXPECT_NEAR(a, 0.01, 1e-6) << "before Guidance, " << i;
      }
      CMachinePositionStatus status;
      Cycle(*calculator, &status);
    }
    ASSERT_EQ(calculator->GetSolver()->GetState(), CCORSolver::eGuidance);
    CMachinePositionStatus status;
    Cycle(*calculator, &status);
    ASSERT_TRUE(status.IsHighAccuracy());
    m_bench.Run(100);
    const C3DCoord p = Sensor(300);
    calculator->OnGPSPositionData(Fix(*calculator, p + C3DCoord{0, 0, 0.01 * (p.x - kSiteCOR.x)}));
    EXPECT_NEAR(calculator->GetSolver()->GetPlane().m_dA, fromSensors ? 0.0 : 0.01, 1e-6) << fromSensors;
  }
}

TEST_F(Single3DTest, AccuracyChangesRestartTheFit) {
  for (unsigned code : {40u, 41u}) {
    auto calculator = Make();
    SwingToGuidance(*calculator);
    calculator->OnConfigurationChange(code, 0);
    EXPECT_EQ(calculator->GetSolver()->GetState(), CCORSolver::eNoGuidance) << code;
    EXPECT_TRUE(calculator->GetSolver()->GetPoints().empty()) << code;
  }
}

TEST_F(Single3DTest, ImpreciseOrMissingFixesAreBadEpochs) {
  auto calculator = Make();
  m_bench.Run(100);
  calculator->OnGPSPositionData(Fix(*calculator, Sensor(0)));
  ASSERT_EQ(calculator->GetSolver()->GetPoints().size(), 1u);
  // 4095 mm is beyond any limit below 4.095 m: the first bad epoch of a window of two resets.
  m_bench.Run(100);
  calculator->OnGPSPositionData(Fix(*calculator, Sensor(20), 4095));
  EXPECT_TRUE(calculator->GetSolver()->GetPoints().empty());
  EXPECT_EQ(calculator->GetSolver()->GetLastPosition().x, Sensor(0).x);  // the bad one was not offered
  // Another antenna's fixes are not the solver's.
  CGPSPositionData other = Fix(*calculator, Sensor(40));
  other.SetKind(calculator->GetGNSS().GetFirstComponent() + 1);
  calculator->OnGPSPositionData(other);
  EXPECT_EQ(calculator->GetSolver()->GetLastPosition().x, Sensor(0).x);
}

TEST_F(Single3DTest, BenchingIsRefusedWithCode27BeforeGuidance) {
  auto calculator = Make();
  EXPECT_EQ(calculator->StartBench(CRequest('0', 1, 10000)), 27);
  EXPECT_EQ(calculator->CalculateBench(1, 1, nullptr), 27);
  SwingToGuidance(*calculator);
  EXPECT_NE(calculator->StartBench(CRequest('0', 1, 10000)), 27);
}

TEST_F(Single3DTest, TheCounterweightCornersAreMirroredAcrossTheBodysCentreLine) {
  auto calculator = Make();
  Level(*calculator);
  SwingToGuidance(*calculator);
  CMachinePositionStatus status;
  auto record = Cycle(*calculator, &status);
  ASSERT_NE(record, nullptr);
  ASSERT_EQ(record->m_nOutlinePointCount, 4);  // the two tips, then the two corners
  const C3DCoord master = calculator->GetGNSS().GetFirst().m_position;
  const C3DCoord a{record->m_adOutline[2][0], record->m_adOutline[2][1], 0};
  const C3DCoord b{record->m_adOutline[3][0], record->m_adOutline[3][1], 0};
  // The body's forward axis in the site, and its right axis.
  const double h = record->MachOrientation;
  const C3DCoord forward{std::sin(h), std::cos(h), 0}, right{std::cos(h), -std::sin(h), 0};
  // Both corners lie behind the COR, equally far either side of the centre line.
  const C3DCoord cor{kSiteCOR.x, kSiteCOR.y, 0};
  EXPECT_NEAR(Dot(a - cor, right), -Dot(b - cor, right), 1e-6);
  EXPECT_NEAR(Dot(a - cor, forward), Dot(b - cor, forward), 1e-6);
  // The first corner is the master moved back, away from the bucket, along the centre line's
  // direction (by 2 m of the 3D direction to the bucket, so a little less horizontally).
  const C3DCoord back = a - C3DCoord{master.x, master.y, 0};
  EXPECT_LT(Dot(back, forward), -1.5);
  EXPECT_LT(Length(back), 2.0 + 1e-9);
}

TEST_F(Single3DTest, ASnapshotGetsTheSolversReport) {
  auto calculator = Make();
  SwingToGuidance(*calculator);
  MakeFolder("SystemSnap");
  calculator->ProcessMessage(std::make_shared<CTrackedNotificationMessageData>(4, 0));
  EXPECT_EQ(ReadHost("SystemSnap/CircleFit.txt"), calculator->GetSolver()->BuildReport());
  // Another kind writes nothing.
  std::filesystem::remove(Host("SystemSnap/CircleFit.txt"));
  calculator->ProcessMessage(std::make_shared<CTrackedNotificationMessageData>(3, 0));
  EXPECT_FALSE(Exists("SystemSnap/CircleFit.txt"));
}

TEST_F(Single3DTest, TheStatusBroadcastIs59BytesAndOneTransferAtATime) {
  auto calculator = Make();
  SwingToGuidance(*calculator);
  m_bench.Run(1000);  // let any transfer of the swing finish
  m_bench.TakeSent();
  calculator->OnGPSPositionData(Fix(*calculator, Sensor(200), 12));
  std::vector<CCANFrame> frames = m_bench.TakeSent();
  ASSERT_EQ(frames.size(), 1u);
  // The announce: BAM (32), 59 bytes, 9 packets, reserved, PGN 65482 little-endian.
  EXPECT_EQ(frames[0].id, 0x18ECFF2Bu);
  const uint8_t announce[8] = {32, 59, 0, 9, 0xFF, 0xCA, 0xFF, 0x00};
  EXPECT_EQ(0, std::memcmp(frames[0].data, announce, 8));
  // Steps at 10 Hz while the transfer runs are refused, not queued: at most one is in flight.
  std::vector<CCANFrame> all;
  for (int i = 0; i < 10; ++i) {
    m_bench.Run(100);
    calculator->OnGPSPositionData(Fix(*calculator, Sensor(210 + 10.0 * i), 12));
    for (const CCANFrame& f : m_bench.TakeSent()) all.push_back(f);
  }
  // A new announce comes only after all 9 packets of the previous transfer.
  int announces = 1, sinceAnnounce = 0;
  for (const CCANFrame& f : all) {
    if (f.id == 0x18ECFF2Bu) {
      EXPECT_EQ(sinceAnnounce, 9);
      ++announces;
      sinceAnnounce = 0;
    }
    if (f.id == 0x18EBFF2Bu) ++sinceAnnounce;
  }
  EXPECT_GE(announces, 2);
  EXPECT_LE(announces, 3);
  // The first transfer's data: the two precisions (12 mm) and then the solver's status.
  std::vector<uint8_t> payload;
  for (const CCANFrame& f : all) {
    if (f.id != 0x18EBFF2Bu || payload.size() >= 63) continue;
    payload.insert(payload.end(), f.data + 1, f.data + 8);
  }
  float vertical, horizontal;
  std::memcpy(&vertical, payload.data(), 4);
  std::memcpy(&horizontal, payload.data() + 4, 4);
  EXPECT_FLOAT_EQ(vertical, 0.012f);
  EXPECT_FLOAT_EQ(horizontal, 0.012f);
  EXPECT_EQ(payload[8], 2);  // Guidance
}

TEST_F(Single3DTest, ATotalStationReadingWithoutASensorPositionIsStillStepped) {
  m_config.m_facts.m_bGNSSSetup = false;
  m_config.m_facts.m_bTotalStationSetup = true;
  auto calculator = Make(Calculator::eTotalStation);
  const C3DCoord station{2030, 2980, 99};
  auto reading = [&](double degrees, bool withSensor) {
    CQYJSensorData r;
    r.SetStatus(eSensorDataValid);
    r.m_nStatusCode = 12;
    r.m_site = Sensor(degrees) - C3DCoord{0, 0, 0.2};
    r.m_relative = r.m_site - station;
    r.m_sensor = withSensor ? Sensor(degrees) : GetInvalidCoord();
    return r;
  };
  calculator->OnTotalStationReading(reading(0, true));  // the first station resets
  for (int i = 0; i < 40 && calculator->GetSolver()->GetState() != CCORSolver::eGuidance; ++i) {
    m_bench.Run(100);
    calculator->OnTotalStationReading(reading(10.0 * i, true));
  }
  ASSERT_EQ(calculator->GetSolver()->GetState(), CCORSolver::eGuidance);
  EXPECT_FALSE(IsCoordInvalid(calculator->GetSolverBaseline()));
  m_bench.Run(1000);
  m_bench.TakeSent();
  const size_t points = calculator->GetSolver()->GetPoints().size();
  calculator->OnTotalStationReading(reading(300, false));
  EXPECT_TRUE(IsCoordInvalid(calculator->GetSolverBaseline()));
  EXPECT_EQ(calculator->GetSolver()->GetPoints().size(), points);  // bad: not added
  EXPECT_EQ(m_bench.TakeSent().size(), 1u);                        // but broadcast
}

// Fixes of another receiver never reach the solver; a station reading that is not tracking (its
// mode word below 12) is offered as bad: not added, but broadcast.
TEST_F(Single3DTest, OtherReceiversAreIgnoredAndAnUntrackedReadingIsBad) {
  auto calculator = Make();
  SwingToGuidance(*calculator);
  m_bench.Run(1000);
  m_bench.TakeSent();
  const size_t points = calculator->GetSolver()->GetPoints().size();
  CGPSPositionData other = Fix(*calculator, Sensor(250));
  other.SetKind(calculator->GetGNSS().GetFirstComponent() + 1);
  calculator->OnGPSPositionData(other);
  EXPECT_EQ(calculator->GetSolver()->GetPoints().size(), points);
  EXPECT_TRUE(m_bench.TakeSent().empty());

  m_config.m_facts.m_bGNSSSetup = false;
  m_config.m_facts.m_bTotalStationSetup = true;
  auto station = Make(Calculator::eTotalStation);
  const C3DCoord instrument{2030, 2980, 99};
  auto reading = [&](double degrees, int mode) {
    CQYJSensorData r;
    r.SetStatus(eSensorDataValid);
    r.m_nStatusCode = mode;
    r.m_site = Sensor(degrees) - C3DCoord{0, 0, 0.2};
    r.m_relative = r.m_site - instrument;
    r.m_sensor = Sensor(degrees);
    return r;
  };
  station->OnTotalStationReading(reading(0, 12));  // the first station resets
  m_bench.Run(100);
  station->OnTotalStationReading(reading(30, 12));
  const size_t first = station->GetSolver()->GetPoints().size();
  EXPECT_EQ(first, 1u);
  m_bench.Run(1000);
  m_bench.TakeSent();
  station->OnTotalStationReading(reading(60, 11));
  EXPECT_EQ(station->GetSolver()->GetPoints().size(), first);
  EXPECT_EQ(m_bench.TakeSent().size(), 1u);
}

TEST_F(Single3DTest, ARestoredBufferNeverGuidesAndAMalformedOneIsIgnored) {
  CORPointBuffer points(25);
  for (int i = 0; i < 25; ++i) points.push_back(Sensor(10.0 * i));
  const std::string text = EncodePositionBuffer(points);
  StoreBuffer(text);
  EXPECT_EQ(Make()->GetSolver()->GetState(), CCORSolver::eNoGuidance);
  // Also when the measure-up is incomplete and the dimension step leaves the solver alone.
  GetSectionKey(ESection::eDimensions)->SetCoord(regid::Dimensions::RightMeasureupMast, GetInvalidCoord(), eLogNever);
  auto incomplete = Make();
  EXPECT_TRUE(IsCoordInvalid(incomplete->BodyBaseline()));
  EXPECT_EQ(incomplete->GetSolver()->GetState(), CCORSolver::eNoGuidance);
  EXPECT_TRUE(incomplete->GetSolver()->GetPoints().empty());

  StoreBuffer(text.substr(0, 4 + 2 * 30));
  m_pRegistry->Log().Clear();
  Make();
  EXPECT_GE(m_pRegistry->Log().Count("Circle fit: the saved position buffer is ignored: its 30 bytes are not a whole "
                                     "number of points"),
            1u);
}

}  // namespace

namespace {

TEST_F(Single3DTest, TheFactoryBuildsItForSingleGNSSAndTotalStationMasts) {
  struct Case {
    int mastSensorType;
    bool totalStation;
  } cases[] = {{2, false}, {3, true}};
  for (const Case& c : cases) {
    m_pRegistry->SetByte(ESection::eMachineApplication, regid::MachineApplication::MastSensorType, c.mastSensorType);
    CDeviceHandlerList list;
    std::unique_ptr<CMachinePositionCalculator> calculator =
        CreateMachinePositionCalculator(25, nullptr, list, nullptr);
    auto* single = dynamic_cast<Calculator*>(calculator.get());
    ASSERT_NE(single, nullptr) << c.mastSensorType;
    EXPECT_EQ(single->GetSource(), c.totalStation ? Calculator::eTotalStation : Calculator::eGNSS);
    EXPECT_EQ(dynamic_cast<CQYJHexCORSolver*>(single->GetSolver()) != nullptr, c.totalStation);
  }
}

}  // namespace
