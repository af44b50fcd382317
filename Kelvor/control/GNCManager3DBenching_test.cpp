// The benching 3D managers on the test thread, which plays the I/O manager thread: which manager
// the factory makes for the laser and total-station systems, where the laser readings come from,
// a bench run through the manager's own messages and cycle, and a bench left running when the
// manager goes away.

#include "Kelvor/control/GNCManager3DBenching.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "Kelvor/control/testing/DozerManagerBench.h"
#include "devices/sensors/LiftSensorData.h"
#include "devices/testing/SharedMessages.h"
#include "settings/schema/ControlsSection.h"

namespace {

using testing_dozer::CDozerManagerBench;

class Benching3DManagerTest : public ::testing::Test, public CDozerManagerBench {
 protected:
  explicit Benching3DManagerTest(int machineType = 24) : CDozerManagerBench(machineType) {
    WriteDouble(ESection::eControls, regid::Controls::AFrameDistance, 2.5, eLogNever);
    m_registry.SetByte(ESection::eMachineApplication, regid::MachineApplication::MastSensorType, 1);
  }
  std::vector<LONG> Answers(const CRequest& request) const {
    std::vector<LONG> statuses;
    for (const auto& response : m_responses.m_vecMessages)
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

  CSharedMessages<CResponse> m_responses;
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
  EXPECT_GT(manager->GetBench().GetStrikes().m_dwTotalCount, 0u);
}

}  // namespace
