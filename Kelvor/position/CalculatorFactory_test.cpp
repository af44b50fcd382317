#include "Kelvor/position/CalculatorFactory.h"

#include <gtest/gtest.h>

#include "Kelvor/machine/testing/MachineTestRegistry.h"
#include "Kelvor/position/2DHexMachinePositionCalculator.h"
#include "Kelvor/position/Dual3DHexMachinePositionCalculator.h"
#include "Kelvor/position/testing/HandlerClassNames.h"
#include "devices/testing/J1939DeviceHandlerTestBench.h"
#include "settings/schema/MachineSections.h"

namespace {

TEST(CalculatorFactoryTest, ExcavatorsGetTheirMastsCalculator) {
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
    CDeviceHandlerList list;
    std::unique_ptr<CMachinePositionCalculator> calculator =
        CreateMachinePositionCalculator(c.machineType, nullptr, list, nullptr);
    ASSERT_NE(calculator, nullptr);
    EXPECT_EQ(dynamic_cast<CDual3DHexMachinePositionCalculator*>(calculator.get()) != nullptr, c.dual);
    EXPECT_EQ(dynamic_cast<C2DHexMachinePositionCalculator*>(calculator.get()) != nullptr, !c.dual);
  }
}

// The excavator calculators make their device set while they are built: a 2D excavator's arm,
// body (the default KV83 pitch sensor) and bucket-tilt sensors, a dual-mast one's receivers
// after them.
TEST(CalculatorFactoryTest, ExcavatorsBuildTheirDeviceSet) {
  CMachineTestRegistry registry(25);
  testing_can::CJ1939DeviceHandlerTestBench bench;
  std::shared_ptr<CJ1939_ControlBoxHandlerStack> stack(&bench.m_controlBox, [](CJ1939_ControlBoxHandlerStack*) {});
  registry.SetByte(ESection::eMachineApplication, regid::MachineApplication::MastSensorType, 0);
  CDeviceHandlerList list;
  auto calculator = CreateMachinePositionCalculator(25, nullptr, list, stack);
  ASSERT_NE(dynamic_cast<C2DHexMachinePositionCalculator*>(calculator.get()), nullptr);
  EXPECT_EQ(HandlerClassNames(list),
            (std::vector<std::string>{"CProlecSingleAxisDeviceHandler", "CProlecLCDeviceHandler",
                                      "CProlecSingleAxisDeviceHandler", "CKV83LindoveDeviceHandler",
                                      "CProlecSingleAxisDeviceHandler"}));
  calculator.reset();
  list.clear();

  registry.SetByte(ESection::eMachineApplication, regid::MachineApplication::MastSensorType, 1);
  calculator = CreateMachinePositionCalculator(25, nullptr, list, stack);
  ASSERT_NE(dynamic_cast<CDual3DHexMachinePositionCalculator*>(calculator.get()), nullptr);
  const auto& links = static_cast<CExcavatorMachinePositionCalculator&>(*calculator).GetDeviceLinks();
  EXPECT_EQ(links.ePositioning, CExcavatorDeviceSetLinks::eDualGNSS);
  EXPECT_NE(links.pMaster, nullptr);
  EXPECT_NE(links.pSlave, nullptr);
}

}  // namespace
