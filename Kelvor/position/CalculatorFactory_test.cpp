#include "Kelvor/position/CalculatorFactory.h"

#include <gtest/gtest.h>

#include "Kelvor/machine/testing/MachineTestRegistry.h"
#include "Kelvor/position/2DHexMachinePositionCalculator.h"
#include "Kelvor/position/Dual3DHexMachinePositionCalculator.h"
#include "devices/testing/J1939DeviceHandlerTestBench.h"
#include "settings/schema/MachineSections.h"

namespace {

TEST(CalculatorFactoryTest, ExcavatorsGetTheirMastsCalculatorWithItsDeviceSet) {
  testing_can::CJ1939DeviceHandlerTestBench bench;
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
    CDeviceHandlerList list;
    std::unique_ptr<CMachinePositionCalculator> calculator =
        CreateMachinePositionCalculator(c.machineType, nullptr, list, stack);
    ASSERT_NE(calculator, nullptr);
    EXPECT_FALSE(list.empty());
    EXPECT_EQ(dynamic_cast<CDual3DHexMachinePositionCalculator*>(calculator.get()) != nullptr, c.dual);
    EXPECT_EQ(dynamic_cast<C2DHexMachinePositionCalculator*>(calculator.get()) != nullptr, !c.dual);
  }
}

}  // namespace
