/*
 * Builds real calculators against a test registry and control box, then checks the resulting type,
 * device links and GNSS settings. Three tests call the creation function directly with null
 * controls; the other registers the factory and lets a started I/O manager use it. Each test sets
 * up its registry first, because settings are read while the calculator is built.
 */
#include "Kelvor/position/CalculatorFactory.h"

#include <gtest/gtest.h>

#include "Kelvor/machine/testing/MachineTestRegistry.h"
#include "Kelvor/position/2DHexMachinePositionCalculator.h"
#include "Kelvor/position/Dual3DHexMachinePositionCalculator.h"
#include "devices/handlers/MasterDessekGPSCANSensorHandler.h"
#include "devices/iomanager/IOManager.h"
#include "devices/iomanager/KelvorIOManager.h"
#include "devices/testing/J1939DeviceHandlerTestBench.h"
#include "devices/testing/MemoryCANPort.h"
#include "settings/schema/MachineSections.h"
#include "settings/schema/SensorSections.h"

namespace {

TEST(CalculatorFactoryTest, ExcavatorsGetTheirMastsCalculatorWithItsDeviceSet) {
  testing_can::CJ1939DeviceHandlerTestBench bench;
  // The bench owns the control box, so the shared pointer gets a deleter that does nothing; the
  // default one would try to delete a member of a local object.
  std::shared_ptr<CJ1939_ControlBoxHandlerStack> stack(&bench.m_controlBox, [](CJ1939_ControlBoxHandlerStack*) {});
  CMachineTestRegistry registry(25);
  struct Case {
    int machineType, mast;
    bool dual;
  } cases[] = {
      {25, 1, true},   // a dual GNSS mast
      {25, 0, false},  // no positioning sensor
      {37, 1, false},  // a backhoe loader is 2D whatever its masts
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.machineType << " " << c.mast);
    registry.SetMachineType(c.machineType);
    registry.SetByte(ESection::eMachineApplication, regid::MachineApplication::MastSensorType, c.mast);
    // A fresh list for each case, so a non-empty one proves that this build added handlers. It is
    // declared before the calculator and therefore outlives it.
    CDeviceHandlerList list;
    std::unique_ptr<CMachinePositionCalculator> calculator =
        CreateMachinePositionCalculator(c.machineType, nullptr, list, stack);
    ASSERT_NE(calculator, nullptr);
    EXPECT_FALSE(list.empty());
    // Together the two casts pin the class: {25, 1} must be the dual calculator and not the 2D
    // one, {25, 0} and {37, 1} the reverse.
    EXPECT_EQ(dynamic_cast<CDual3DHexMachinePositionCalculator*>(calculator.get()) != nullptr, c.dual);
    EXPECT_EQ(dynamic_cast<C2DHexMachinePositionCalculator*>(calculator.get()) != nullptr, !c.dual);
  }
}

// A single-receiver excavator's calculator gets its device set too: its receiver after the arm,
// body and bucket-tilt sensors.
TEST(CalculatorFactoryTest, TheSingleReceiverExcavatorGetsItsDeviceSet) {
  testing_can::CJ1939DeviceHandlerTestBench bench;
  std::shared_ptr<CJ1939_ControlBoxHandlerStack> stack(&bench.m_controlBox, [](CJ1939_ControlBoxHandlerStack*) {});
  CMachineTestRegistry registry(25);
  // Must precede the build, which reads the mast sensor type to choose the class; 2 leads to a
  // single GNSS receiver, as checked below.
  registry.SetByte(ESection::eMachineApplication, regid::MachineApplication::MastSensorType, 2);
  CDeviceSet used;
  used.Insert(CDeviceEntry(16, 0, 1, 95));
  WriteDeviceSet(ESection::eMachineApplication, regid::MachineApplication::UsedDevices, used, eLogNever);
  CDeviceHandlerList list;
  std::unique_ptr<CMachinePositionCalculator> calculator = CreateMachinePositionCalculator(25, nullptr, list, stack);
  auto* excavator = dynamic_cast<CExcavatorMachinePositionCalculator*>(calculator.get());
  ASSERT_NE(excavator, nullptr);
  EXPECT_EQ(excavator->GetDeviceLinks().ePositioning, CExcavatorDeviceSetLinks::eSingleGNSS);
  ASSERT_NE(excavator->GetDeviceLinks().pMaster, nullptr);
  // The list holds base pointers, hence the cast. Being last shows that the receiver was appended
  // after the other handlers.
  EXPECT_EQ(list.back().get(), static_cast<CDeviceHandlerBase*>(excavator->GetDeviceLinks().pMaster));
}

// The guidance-only I/O manager's late-right-receiver flag becomes the epoch tolerance of every
// calculator the registered factory builds for it.
TEST(CalculatorFactoryTest, TheManagersLateRightReceiverFlagReachesTheCalculator) {
  CMachineTestRegistry registry(23);
  CIOManager ioManager;  // the wait set's thread, never started
  auto port = std::make_shared<testing_can::CMemoryCANPort>();
  ASSERT_TRUE(port->Open());
  // Registered before the first manager exists, so the factory is in place whenever that manager
  // builds its calculator.
  RegisterPositionCalculatorFactory();
  // Both values are tried, as a calculator that ignored the flag would still pass for one of them.
  for (bool allow : {false, true}) {
    SCOPED_TRACE(allow);
    inner_manager::ResetFirstBuildForTesting();
    CKelvorIOManager manager(port, allow, 64);
    manager.Start();
    auto* calculator = dynamic_cast<CMachinePositionCalculator*>(manager.GetPositionCalculator());
    ASSERT_NE(calculator, nullptr);
    EXPECT_EQ(calculator->GetGNSS().GetEpochToleranceFlag(), allow);
    manager.Stop();
  }
  inner_manager::ResetFirstBuildForTesting();
  // The registration would outlive this test's objects, so it is removed for the tests that
  // follow.
  UnregisterPositionCalculatorFactory();
}

// A blade machine's calculator takes the GNSS settings of the machine: its accuracy mode and, with
// two receivers, the pairing of their epochs into a baseline.
TEST(CalculatorFactoryTest, ABladeMachineReadsItsGNSSSettings) {
  testing_can::CJ1939DeviceHandlerTestBench bench;
  std::shared_ptr<CJ1939_ControlBoxHandlerStack> stack(&bench.m_controlBox, [](CJ1939_ControlBoxHandlerStack*) {});
  CMachineTestRegistry registry(23);
  registry.SetByte(ESection::eMachineApplication, regid::MachineApplication::MastSensorType, 1);
  registry.SetByte(ESection::eGPS, regid::GPS::GPSAccuracyCurrentMode, 0);
  CDeviceHandlerList list;
  std::unique_ptr<CMachinePositionCalculator> calculator = CreateMachinePositionCalculator(23, nullptr, list, stack);
  ASSERT_NE(calculator, nullptr);
  EXPECT_DOUBLE_EQ(calculator->GetGNSS().GetAccuracyLimit(), 0.03);  // the fine limit
  const int first = calculator->GetGNSS().GetFirstComponent();
  // Both records carry time stamp 1000, so they can pair as one epoch. They differ only in x, 10.0
  // and 12.0, which gives a baseline of 12.0 - 10.0 = 2.0.
  for (int receiver : {first, first + 1}) {
    CGPSPositionData record(receiver, eSensorDataValid, 1000);
    record.m_nQuality = 6;
    record.m_position = {receiver == first ? 10.0 : 12.0, 20.0, 5.0};
    calculator->OnGPSPositionData(record);
  }
  EXPECT_DOUBLE_EQ(calculator->GetGNSS().GetBaseline().x, 2.0);
}

}  // namespace
