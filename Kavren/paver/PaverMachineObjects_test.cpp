// The paver's machine objects: built for machine type 1, every other type left to the builder
// before it.

#include "Kavren/paver/PaverMachineObjects.h"

#include <gtest/gtest.h>

#include "Kavren/io/ControlSystemInterface.h"
#include "Kavren/paver/LevelingInterfaces.h"
#include "Kavren/paver/PaverEngine.h"
#include "Kavren/paver/PaverSensorSet.h"
#include "Kavren/settings/testing/PavingStoreTest.h"

namespace kavren {
namespace {

// Notes the machine type it is asked for and returns null, so a null engine together with a noted
// type shows that the request was passed on.
class CCountingObjects : public CPavingMachineObjects {
 public:
  std::shared_ptr<C3DPositioningEngine> CreateEngine(int machineType) override {
    m_calls.push_back(machineType);
    return nullptr;
  }
  std::vector<int> m_calls;
};

using PaverMachineObjectsTest = testing::CPavingStoreTest;

TEST_F(PaverMachineObjectsTest, PaverTypeBuildsThePaverObjects) {
  auto others = std::make_shared<CCountingObjects>();
  CPaverMachineObjects objects(others);
  auto engine = objects.CreateEngine(ePaver);
  EXPECT_TRUE(std::dynamic_pointer_cast<CPaverPositioningEngine>(engine));
  EXPECT_EQ(objects.CreateEngine(eKerbAndGutterMachine), nullptr);
  // A single entry proves that the ePaver request was answered by the paver's builder and did not
  // reach this one.
  EXPECT_EQ(others->m_calls, std::vector<int>{0});

  auto set = objects.CreateSensorSet(ePaver, nullptr, nullptr, nullptr);
  ASSERT_TRUE(std::dynamic_pointer_cast<CPaverSensorSet>(set));
  // Without a stack or raw router the set creates neither targets, tilt sensors and radio nor the
  // slope sensor, which leaves one sensor.
  EXPECT_EQ(set->GetSensors().size(), 1u) << "the total station; no bus, no slope sensor";

  struct SCase {
    int type;
    bool ledraMatic;
  };
  // Types 1 and 3 must give an interface that is not LedraMatic; type 2 must give the LedraMatic
  // one.
  for (const SCase c : {SCase{1, false}, SCase{2, true}, SCase{3, false}}) {
    auto face = objects.CreateControlSystemInterface(ePaver, 0, c.type, nullptr, nullptr, engine);
    ASSERT_TRUE(face) << c.type;
    EXPECT_EQ(static_cast<bool>(std::dynamic_pointer_cast<CLedraMaticControlSystemInterface>(face)), c.ledraMatic);
  }
  // An unknown leveling system gives no interface at all, although the machine type is the
  // paver's.
  EXPECT_EQ(objects.CreateControlSystemInterface(ePaver, 0, 4, nullptr, nullptr, engine), nullptr);
}

}  // namespace
}  // namespace kavren
