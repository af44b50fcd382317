// The kerb-and-gutter machine in the paving I/O manager: a kerb configuration gets the kerb
// sensor set, engine and valve control, which log the positioning state and the valve modules.

#include "Kavren/kerb/KerbMachineObjects.h"

#include <gtest/gtest.h>

#include "Kavren/io/IOManager.h"
#include "Kavren/kerb/KerbAndGutterControlSystemInterface.h"
#include "Kavren/kerb/KerbAndGutterPositioningEngine.h"
#include "Kavren/kerb/KerbAndGutterSensorSet.h"
#include "Kavren/settings/testing/PavingStoreTest.h"
#include "SharedLib/testing/TraceCapture.h"
#include "devices/testing/DeviceTexts.h"
#include "devices/testing/MemoryCANPort.h"

namespace kavren {
namespace {

class KerbMachineObjects : public testing::CPavingStoreTest {
 protected:
  CDeviceTexts m_texts;
};

// Null stacks, engines and handlers are enough, as only the type built is checked. dynamic_cast of
// a null pointer gives null, so a builder that returns nothing fails the same check as one that
// returns the wrong type.
TEST_F(KerbMachineObjects, MachineTypeZeroGetsTheKerbObjects) {
  CKerbMachineObjects objects;
  EXPECT_NE(dynamic_cast<CKerbAndGutterPositioningEngine*>(objects.CreateEngine(0).get()), nullptr);
  EXPECT_EQ(objects.CreateEngine(1), nullptr) << "the paver is not built here";
  for (int model : {0, 1, 2, 3})
    EXPECT_NE(dynamic_cast<CKerbAndGutterControlSystemInterface*>(
                  objects.CreateControlSystemInterface(0, model, 1, nullptr, nullptr, nullptr).get()),
              nullptr)
        << model;
  // Model 7 lies outside the four accepted above and must give null, not some default valve
  // control.
  EXPECT_EQ(objects.CreateControlSystemInterface(0, 7, 1, nullptr, nullptr, nullptr), nullptr);
  EXPECT_NE(dynamic_cast<CKerbAndGutterSensorSet*>(objects.CreateSensorSet(0, nullptr, nullptr, nullptr).get()),
            nullptr);
}

TEST_F(KerbMachineObjects, AKerbConfigurationRunsInTheIOManager) {
  // Declared before the manager, so it is in place for the start-up lines and is destroyed after
  // the manager.
  CTraceCapture trace;
  CIOManagerOptions options;
  options.machineType = 0;
  options.kerbMachineModel = eQuillonQ36;
  // The port factory answers with in-memory ports, so the run needs no CAN hardware.
  CIOManager manager(
      nullptr, options,
      [](const HW::CCANPortDescription& d) -> std::shared_ptr<HW::CCAN_PortBase> {
        return std::make_shared<testing_can::CMemoryCANPort>(d.portNumber);
      },
      std::make_shared<CKerbMachineObjects>(), &Store());
  ASSERT_TRUE(manager.Start());
  // The lines are waited for because the manager writes them from its own thread, some time after
  // Start returns.
  EXPECT_TRUE(trace.WaitFor("KGState: waiting for start"));
  for (const char* module : {"GX739-1 on valves 1 and 2", "GX739-2 on valves 3 and 4", "GX739-3 on valves 5 and 6"})
    EXPECT_TRUE(trace.WaitFor(module)) << module;
  manager.Die(CIOManager::kStopTimeoutMs);
}

}  // namespace
}  // namespace kavren
