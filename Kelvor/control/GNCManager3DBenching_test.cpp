// The benching 3D managers on the test thread, which plays the I/O manager thread: which manager
// the factory makes for the laser and total-station systems, where the laser readings come from,
// a bench run through the manager's own messages and cycle, a bench left running when the
// manager goes away, and the laser correcting the published blade heights.

#include "Kelvor/control/GNCManager3DBenching.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "Kelvor/control/testing/DozerManagerBench.h"
#include "NavigationEngineLib/guidance/DesignPlaneParameters.h"
#include "NavigationEngineLib/guidance/VerticalGuidanceParameters.h"
#include "SharedLib/position/MachinePosition.h"
#include "SharedLib/position/MachinePositionStatus.h"
#include "SharedLib/testing/PublishedMessages.h"
#include "SharedLib/threads/LatestMessage.h"
#include "devices/handlers/MasterDessekGPSCANSensorHandler.h"
#include "devices/sensors/GPSPositionData.h"
#include "devices/sensors/LiftSensorData.h"
#include "devices/testing/SimulatedJ1939Sensor.h"
#include "gnc/Records.h"
#include "settings/RegKey.h"
#include "settings/schema/CommonSections.h"
#include "settings/schema/ControlsSection.h"
#include "settings/schema/SensorSections.h"

namespace {

using testing_dozer::CDozerManagerBench;
using CLatestPlane = KeepLatestMessage::GetLatest<CDesignPlaneParameters>;

class Benching3DManagerTest : public ::testing::Test, public CDozerManagerBench {
 protected:
  explicit Benching3DManagerTest(int machineType = 24) : CDozerManagerBench(machineType) {
    WriteDouble(ESection::eControls, regid::Controls::AFrameDistance, 2.5, eLogNever);
    m_registry.SetByte(ESection::eMachineApplication, regid::MachineApplication::MastSensorType, 1);
  }
  std::vector<LONG> Answers(const CRequest& request) const {
    std::vector<LONG> statuses;
    for (const auto& response : m_responses.All())
      if (response->m_dwRequestId == request.GetId()) statuses.push_back(response->m_lStatus);
    return statuses;
  }
  std::string MadeFor(int machineType, int systemType, int mastSensorType) {
    m_registry.SetMachineType(machineType);
    m_registry.SetByte(ESection::eMachineApplication, regid::MachineApplication::SystemType,
                       static_cast<BYTE>(systemType));
    m_registry.SetByte(ESection::eMachineApplication, regid::MachineApplication::MastSensorType,
                       static_cast<BYTE>(mastSensorType));
    m_fakes.Machine().m_nMachineType = machineType;
    m_fakes.Machine().m_b3DSystem = true;
    m_fakes.Machine().m_nMastSensorType = mastSensorType;
    CVerticalGuidanceSettings().SetVerticalGuidanceMethod(eVGM3DCentre, nullptr);
    auto factory = CGNCManagerBase::GetManagerFactory(1);
    if (!factory) return "none";
    auto manager = factory->Create(m_inner, m_bench.m_controlBox, m_pDevices.get());
    return manager ? manager->GetClassName() : "none";
  }

  CPublishedMessages<CResponse> m_responses;
};

TEST_F(Benching3DManagerTest, TheFactoryMakesTheLaserAndTotalStationManagers) {
  struct Row {
    int machineType, systemType, mastSensorType;
    const char* name;
  } const rows[] = {
      {24, 27, 1, "class CGNCManager_Grader_3D_Laser"},
      {24, 0, 3, "class CGNCManager_Grader_3D_ZWJ"},
      {23, 28, 1, "class CGNCManager_Dozer_3D_Laser"},
      {23, 0, 3, "class CGNCManager_Dozer_3D_ZWJ"},
  };
  for (const Row& row : rows) EXPECT_EQ(MadeFor(row.machineType, row.systemType, row.mastSensorType), row.name);
  EXPECT_FALSE(Log().Contains("is not built"));
}

TEST_F(Benching3DManagerTest, TheLaserComesFromTheRightMastWhenItsReceiverIsThere) {
  struct Row {
    int left, right, systemType;
    bool rightMast;
  } const rows[] = {
      {2, 3, 27, true},   // right QJ655 mast on a dual-GNSS system
      {2, 3, 30, false},  // ... but single GNSS on the right: the flag stays clear
      {3, 2, 27, false},
  };
  for (const Row& row : rows) {
    m_registry.SetByte(ESection::eDimensions, regid::Dimensions::CurrentLeftMastType, static_cast<BYTE>(row.left));
    m_registry.SetByte(ESection::eDimensions, regid::Dimensions::CurrentRightMastType, static_cast<BYTE>(row.right));
    m_registry.SetByte(ESection::eMachineApplication, regid::MachineApplication::SystemType,
                       static_cast<BYTE>(row.systemType));
    auto manager = Make<CGNCManager_Grader_3D_Laser>();
    EXPECT_EQ(manager->IsLaserOnRightMast(), row.rightMast) << row.left << row.right << row.systemType;
    // Type 30 reads the right sink all the same.
    EXPECT_EQ(Bench3D::ReadsRightLaser(manager->IsLaserOnRightMast()), row.right == 3);
  }
}

TEST_F(Benching3DManagerTest, ABenchRunsOnTheManagersCycleAndOneLeftRunningIsAnswered2) {
  auto manager = Make<CGNCManager_Grader_3D_ZWJ>();
  const DWORD start = m_clock.Now();
  auto request = std::make_shared<const C3DBenchRequest>(48, 1, 100.0);
  manager->ProcessMessage(std::shared_ptr<const CRequest>(request));
  EXPECT_TRUE(manager->GetBench().IsRunning());
  m_clock.Advance(1001);
  manager->RunControlCycle(start + 1001);
  // No sensor delivered a sample: too few samples, nothing written.
  EXPECT_EQ(Answers(*request), std::vector<LONG>{18});
  EXPECT_FALSE(manager->GetBench().IsRunning());

  auto laser = Make<CGNCManager_Dozer_3D_Laser>();
  auto running = std::make_shared<const C3DBenchRequest>(49, 10, 100.0);
  laser->ProcessMessage(std::shared_ptr<const CRequest>(running));
  EXPECT_TRUE(laser->IsBenchRunning());
  laser.reset();
  EXPECT_EQ(Answers(*running), std::vector<LONG>{2});
}

TEST_F(Benching3DManagerTest, LaserReadingsSetTheLaserStatusAndFeedARunningBenchAfterTheBlanking) {
  auto manager = Make<CGNCManager_Grader_3D_Laser>();
  const auto status = [&] { return m_inner.GetPositionStatusPublisher().GetSensorStatus(14); };
  const auto reading = [&](double value) {
    manager->OnLaserReading(CLiftSensorData(48, value, 1e308, 0, m_clock.Now()));
  };
  // Augmentation not used: the receiver's connection alone decides.
  reading(1.5);
  EXPECT_EQ(status(), 3);
  auto connected = std::make_shared<CDeviceHandlerConnectionInfo>();
  connected->m_nSystemDevice = CLaserAugmentationCalculator::kLaserReceiverKind;
  connected->m_nConnectionState = CDeviceHandlerConnectionInfo::eConnected;
  manager->ProcessMessage(std::shared_ptr<const CDeviceHandlerConnectionInfo>(connected));
  reading(1.5);
  EXPECT_EQ(status(), 0);

  manager->ProcessMessage(std::shared_ptr<const CRequest>(std::make_shared<const C3DBenchRequest>(48, 10, 100.0)));
  // The first strikes of a run are blanked while the receiver moves into the plane.
  for (int i = 0; i < 5; ++i, m_clock.Advance(100)) reading(1.5);
  EXPECT_EQ(manager->GetBench().GetStrikes().m_dwTotalCount, 0u);
  for (int i = 0; i < 10; ++i, m_clock.Advance(100)) reading(1.5);
  const DWORD strikes = manager->GetBench().GetStrikes().m_dwTotalCount;
  EXPECT_GT(strikes, 0u);
  // A reading without a strike adds none, though the laser's output still holds the last one.
  reading(1e308);
  EXPECT_EQ(manager->GetBench().GetStrikes().m_dwTotalCount, strikes);
}

// A laser-augmented dozer standing level, heading north, its blade 50.0 m high at (100, 200)
// and its GNSS antennas 2.0 m above it; a laser plane benched at 51.0 m. The GNSS height of a
// cycle may be wrong by an error that moves the blade and the antennas alike: the laser, whose
// strike stays where the plane is, takes the error out again.
class LaserHeightTest : public Benching3DManagerTest {
 protected:
  static constexpr double kBlade = 50.0;
  static constexpr double kPlane = 51.0;
  static constexpr double kStrike = 0.4;  // on the receiver while the GNSS height is right

  LaserHeightTest() {
    m_fakes.Machine().m_b3DSystem = true;
    CVerticalGuidanceSettings().SetVerticalGuidanceMethod(eVGM3DCentre, nullptr);
    WriteBool(ESection::eLasers, regid::Lasers::UsedForGuidance, true, eLogNever);
    CKelvorRegKey* lasers = GetSectionKey(ESection::eLasers);
    lasers->SetCoord(regid::Lasers::LaserTransmitterPosition, {0, 1000, 0}, 0);
    lasers->SetCoord(regid::Lasers::BenchPoint, {0, 0, kPlane}, 0);
    WriteDouble(ESection::eNavigation, regid::Navigation::DivergeLimit_20081007, 1.0, eLogNever);
    WriteDouble(ESection::eLasers, regid::Lasers::MinInterLaserPlanesDistance, 1.0, eLogNever);
    m_registry.SetByte(ESection::eMachineApplication, regid::MachineApplication::SystemType, 27);
    // A master receiver that has claimed its address and takes height corrections.
    m_pDevices->AddTrainingGNSSReceivers(false, 1, 4, 1000);
    m_bench.ReceiveAddressClaim(0x80, testing_can::MakeJ1939Name(139, 3, 0, 0, 160, 0, 0, 5));
    m_bench.Run(260);
  }
  // A manager with its laser receiver connected and a position of high accuracy.
  template <class Manager>
  std::unique_ptr<Manager> MakeLaserManager() {
    auto manager = Make<Manager>();
    auto connected = std::make_shared<CDeviceHandlerConnectionInfo>();
    connected->m_nSystemDevice = CLaserAugmentationCalculator::kLaserReceiverKind;
    connected->m_nConnectionState = CDeviceHandlerConnectionInfo::eConnected;
    manager->ProcessMessage(std::shared_ptr<const CDeviceHandlerConnectionInfo>(connected));
    manager->SetHorizontalAccuracy(4);
    manager->SetVerticalAccuracy(5);
    return manager;
  }
  // One cycle 200 ms on: the receivers' records (a receiver given as absent sends no data), the
  // laser reading (1e308: no strike; a negative value: none sent) and the engine's estimate.
  template <class Manager>
  std::shared_ptr<const CMachinePosition> Cycle(Manager& manager, double gnssError, double strike = kStrike,
                                                bool leftValid = true, bool rightValid = true) {
    m_clock.Advance(200);
    const DWORD now = m_clock.Now();
    const auto receiver = [&](const CGNC_3D_System::CReceiverSlot& slot, bool valid) {
      CGPSPositionData record(slot.m_position.GetKind(), valid ? eSensorDataValid : eSensorDataNoData, now);
      record.m_dwReceiverTime = now;  // a live receiver's time advances with every epoch
      record.m_nQuality = 4;
      record.m_wErrorEstimate1 = record.m_wErrorEstimate2 = 20;
      record.m_position = valid ? C3DCoord{100, 200, kBlade + 2.0 + gnssError} : C3DCoord{0, 0, 0};
      manager.OnReceiverPosition(record, manager);
    };
    receiver(manager.GetLeftSlot(), leftValid);
    receiver(manager.GetRightSlot(), rightValid);
    if (strike >= 0) manager.OnLaserReading(CLiftSensorData(48, strike, 1e308, 0, now));
    manager.RunControlCycle(now);
    GNC::CImplementPose blade;
    blade.m_xAxis = {1, 0, 0};
    blade.m_yAxis = {0, 1, 0};
    blade.m_zAxis = {0, 0, 1};
    blade.m_origin = {100, 200, kBlade + gnssError};
    blade.m_velocity = {0, 0, 0};
    blade.m_nStatus = 3;
    blade.m_bRefreshed = true;
    blade.m_nImplement = 1;
    m_estimates.AddImplement(1) = blade;
    blade.m_nImplement = 0;
    m_estimates.AddImplement(0) = blade;
    m_estimates.m_dMeasurementTime = (now + 0.5) / 1000.0;
    const size_t before = m_positions.Count();
    manager.OnEstimates(m_estimates);
    return m_positions.Count() > before ? m_positions.WaitFor(before + 1) : nullptr;
  }
  // Past the blanking of the first strikes, the antenna known to the laser.
  template <class Manager>
  void Settle(Manager& manager) {
    for (int i = 0; i < 5; ++i) Cycle(manager, 0.0);
  }
  // The height corrections sent to the master receiver since the last call (0.1 mm).
  std::vector<int> HandedOff() {
    std::vector<int> values;
    for (const CCANFrame& frame : m_bench.TakeSentWithPgn(CMasterDessekGPSCANSensorHandler::kHeightCorrectionPgn))
      values.push_back(static_cast<int16_t>(frame.data[0] | frame.data[1] << 8));
    return values;
  }
  int Status(const CGNCManagerBase& manager) const {
    return manager.GetStatusPublisher().GetCurrent().GetSensorStatus(14);
  }

  GNC::CEstimates3D m_estimates;
  CPublishedMessages<CMachinePosition> m_positions;
};

TEST_F(LaserHeightTest, ThePublishedBladeHeightFollowsTheLaser) {
  auto manager = MakeLaserManager<CGNCManager_Dozer_3D_Laser>();
  Settle(*manager);
  // A level design at 49.0 m, kept as the latest plane while the cycles run.
  auto design = std::make_shared<CDesignPlaneParameters>(m_clock.Now());
  design->m_nResult = 1;
  design->m_point = {0, 0, 49.0};
  design->m_normal = {0, 0, 1};
  CPublishedMessages<CVerticalGuidanceParameters> guidance;
  const auto keep = [&] {
    CLatestPlane::GetRecord().m_pMessage = design;
    CLatestPlane::GetRecord().m_dwTick = m_clock.Now();
  };
  keep();
  auto base = Cycle(*manager, 0.0);
  ASSERT_TRUE(base);
  EXPECT_EQ(Status(*manager), 1);
  EXPECT_EQ(manager->GetStatusPublisher().GetCurrent().GetVerticalAccuracy(), 6);
  const double left = base->LeftPosition.z, right = base->RightPosition.z;
  EXPECT_NEAR(left, right, 1e-9);
  EXPECT_NEAR(base->CentrePosition.z, left, 1e-9);
  const std::vector<int> sent = HandedOff();
  ASSERT_FALSE(sent.empty());
  // The correction sent is the one the tips got.
  EXPECT_NEAR(sent.back() / 10000.0, left - kBlade, 1e-4);

  // The GNSS height 3 cm high: the strike stays on the plane, and so do the published heights
  // and the cut/fill published with them.
  keep();
  auto high = Cycle(*manager, 0.03);
  ASSERT_TRUE(high);
  EXPECT_NEAR(high->LeftPosition.z, left, 1e-9);
  EXPECT_NEAR(high->CentrePosition.z, left, 1e-9);
  auto cutFill = guidance.WaitFor(2);
  ASSERT_TRUE(cutFill);
  EXPECT_EQ(cutFill->m_pPosition, high);
  EXPECT_NEAR(cutFill->m_dLeftCutFill, 49.0 - left, 1e-9);
  EXPECT_NEAR(cutFill->m_dRightCutFill, 49.0 - left, 1e-9);
  CLatestPlane::GetRecord() = {};
  EXPECT_NEAR(HandedOff().back() / 10000.0, left - kBlade - 0.03, 1e-4);
  // The strike 2 cm higher on the receiver: the blade is 2 cm lower than the GNSS says.
  auto lower = Cycle(*manager, 0.0, kStrike + 0.02);
  ASSERT_TRUE(lower);
  EXPECT_NEAR(lower->LeftPosition.z, left - 0.02, 1e-9);
  EXPECT_NEAR(lower->RightPosition.z, left - 0.02, 1e-9);
}

TEST_F(LaserHeightTest, WithoutAFreshStrikeOrABenchTheGNSSHeightStands) {
  struct Case {
    const char* what;
    double strike;  // of the measured cycle; negative: no reading in it
    bool silent;    // no reading for 400 ms before the measured cycle
    bool benched, benchRunning;
    int status;
  } const cases[] = {
      {"no strike", 1e308, false, true, false, 16},
      // At 600 ms since the last reading its strike is stale.
      {"stale strike", -1, true, true, false, 16},
      {"never benched", kStrike, false, false, false, 18},
      {"bench running", kStrike, false, true, true, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CKelvorRegKey* lasers = GetSectionKey(ESection::eLasers);
    lasers->SetCoord(regid::Lasers::BenchPoint, c.benched ? C3DCoord{0, 0, kPlane} : C3DCoord{1e308, 1e308, 1e308}, 0);
    auto manager = MakeLaserManager<CGNCManager_Grader_3D_Laser>();
    Settle(*manager);
    if (c.benchRunning)
      manager->ProcessMessage(std::shared_ptr<const CRequest>(std::make_shared<const C3DBenchRequest>(48, 10, 50.0)));
    if (c.silent) {
      const double onPlane = Cycle(*manager, 0.0)->LeftPosition.z;
      // 400 ms after the last reading the strike still holds.
      Cycle(*manager, 0.03, -1);
      auto holding = Cycle(*manager, 0.03, -1);
      ASSERT_TRUE(holding);
      EXPECT_NEAR(holding->LeftPosition.z, onPlane, 1e-9);
    }
    HandedOff();
    auto position = Cycle(*manager, 0.03, c.strike);
    ASSERT_TRUE(position);
    EXPECT_NEAR(position->LeftPosition.z, kBlade + 0.03, 1e-9);
    EXPECT_NEAR(position->CentrePosition.z, kBlade + 0.03, 1e-9);
    EXPECT_EQ(Status(*manager), c.status);
    if (!c.benchRunning) {
      EXPECT_TRUE(HandedOff().empty());
    }
    if (!c.benched) {
      EXPECT_EQ(manager->GetStatusPublisher().GetCurrent().GetVerticalAccuracy(), 5);
    }
  }
}

TEST_F(LaserHeightTest, TheLaserOnTheRightMastIsPlacedFromTheRightReceiver) {
  // The left receiver sends no data: its record's zeros must not place the strike.
  auto left = MakeLaserManager<CGNCManager_Dozer_3D_Laser>();
  Settle(*left);
  ASSERT_FALSE(left->IsLaserOnRightMast());
  auto uncorrected = Cycle(*left, 0.03, kStrike, false, true);
  ASSERT_TRUE(uncorrected);
  EXPECT_NEAR(uncorrected->LeftPosition.z, kBlade + 0.03, 1e-9);
  left.reset();

  m_registry.SetByte(ESection::eDimensions, regid::Dimensions::CurrentLeftMastType, 2);
  m_registry.SetByte(ESection::eDimensions, regid::Dimensions::CurrentRightMastType, 3);
  m_registry.SetByte(ESection::eMachineApplication, regid::MachineApplication::SystemType, 27);
  auto right = MakeLaserManager<CGNCManager_Dozer_3D_Laser>();
  ASSERT_TRUE(right->IsLaserOnRightMast());
  Settle(*right);
  const double onPlane = Cycle(*right, 0.0)->LeftPosition.z;
  auto corrected = Cycle(*right, 0.03, kStrike, false, true);
  ASSERT_TRUE(corrected);
  EXPECT_NEAR(corrected->LeftPosition.z, onPlane, 1e-9);
}

// Benching with automatics counts the machine as on design, and the I/O manager hands every later
// change on: once the bench is over, the design state that the I/O manager reports (here no design)
// reaches the controls state again, so its off-design limits apply.
TEST_F(Benching3DManagerTest, BenchingWithAutomaticsGoesThroughTheIOManagersDesignState) {
  auto manager = Make<CGNCManager_Dozer_3D_Laser>();
  const auto mode = [&manager](int event) {
    using CUIEvent = CSimpleMessage<ESimpleUIEvent, unsigned int>;
    manager->ProcessMessage(std::make_shared<const CUIEvent>(CUIEvent{static_cast<ESimpleUIEvent>(event), 0}));
  };
  m_inner.OnDesignPlaneState(0, m_clock.Now());  // off design without a design model: no design (0)
  Controls().m_vecDesignStates.clear();
  mode(72);  // benching, automatics allowed
  EXPECT_EQ(Controls().m_vecDesignStates, std::vector<int>{2});
  EXPECT_EQ(m_inner.GetDesignState(), 2);
  mode(65);  // normal again
  m_inner.OnDesignPlaneState(0, m_clock.Now());
  EXPECT_EQ(Controls().m_vecDesignStates, (std::vector<int>{2, 0}));
  // Benching again while already on design (a fudged design counts without a design model) passes
  // nothing.
  m_inner.OnDesignPlaneState(2, m_clock.Now());
  Controls().m_vecDesignStates.clear();
  mode(72);
  EXPECT_TRUE(Controls().m_vecDesignStates.empty());
}

}  // namespace
