/*
 * Checks that the registry object's valve layout questions are answered from the current machine
 * object. The fixture registers the machine's facts before each test and removes them afterwards,
 * because the registration is shared by the whole process. A test writes the settings, rebuilds
 * the machine object and then asks through GetRegistryMachineFacts.
 */
#include "Kelvor/machine/MachineRegistryFacts.h"

#include <gtest/gtest.h>

#include <string>

#include "Kelvor/machine/Machine.h"
#include "Kelvor/machine/testing/MachineTestRegistry.h"
#include "settings/registry/Registry.h"
#include "settings/schema/MachineCodes.h"
#include "settings/schema/MachineSections.h"

namespace {
using namespace regid;

class MachineRegistryFactsTest : public ::testing::Test {
 public:
  void SetUp() override { RegisterMachineRegistryFacts(); }
  void TearDown() override { UnregisterMachineRegistryFacts(); }

  // The value name of the left-or-lift valve (function 4), empty when there is none.
  static std::string LeftOrLiftName(const CRegistry& registry) {
    CRegEntryID* id = nullptr;
    // The id is read only when the lookup succeeds; on failure it may still be null.
    return registry.GetValveCalibrationName(4, &id) ? std::string(id->m_pszName) : std::string();
  }
};

TEST_F(MachineRegistryFactsTest, TheValveLayoutFollowsTheMachineTypeAndItsMastSensor) {
  struct Case {
    int type;
    int mastSensor;
    bool liftTilt, twoLift;
    const char* leftOrLift;
  } cases[] = {
      {eDozer, eDualGNSS, true, false, "LiftTilt_Lift"},
      {eRubberTyreDozer, eDualGNSS, true, false, "LiftTilt_Lift"},
      {eKWOBLTTT, eDualGNSS, true, false, "LiftTilt_Lift"},
      {eTowedScraper, eSingleGNSS, true, false, "LiftTilt_Lift"},
      {eTowedScraper, eDualGNSS, false, true, "LiftLift_Left"},
      {eGrader, eDualGNSS, false, true, "LiftLift_Left"},
      {eMillerPlaner, eDualGNSS, false, true, "LiftLift_Left"},
      {eSoilCompactor, eSingleGNSS, false, true, "LiftLift_Left"},
      {eExcavator, eDualGNSS, false, false, ""},
      {eBackhoeLoader, eDualGNSS, false, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << c.type << ", mast sensor " << c.mastSensor);
    CMachineTestRegistry registry(c.type);
    registry.SetByte(ESection::eMachineApplication, MachineApplication::MastSensorType, c.mastSensor);
    // The mast sensor is written after the registry is set up, so the rebuild is what lets the
    // towed scraper change from lift and tilt on a single receiver to two lift valves on a dual
    // one.
    RecreateMachine();
    const CRegistryMachineFacts& facts = GetRegistryMachineFacts();
    EXPECT_EQ(facts.HasLiftAndTiltValves(registry.Registry()), c.liftTilt);
    EXPECT_EQ(facts.HasTwoLiftValves(registry.Registry()), c.twoLift);
    EXPECT_EQ(LeftOrLiftName(registry.Registry()), c.leftOrLift);
  }
}

TEST_F(MachineRegistryFactsTest, WithoutAMachineObjectNeitherLayoutAndUnregisteringRestoresTheDefaults) {
  CMachineTestRegistry registry(eDozer);
  RecreateMachine();
  ASSERT_TRUE(GetRegistryMachineFacts().HasLiftAndTiltValves(registry.Registry()));
  // The facts stay registered and must cope with a null machine, answering false to both
  // questions.
  DeleteMachine();
  EXPECT_FALSE(GetRegistryMachineFacts().HasLiftAndTiltValves(registry.Registry()));
  EXPECT_FALSE(GetRegistryMachineFacts().HasTwoLiftValves(registry.Registry()));

  RecreateMachine();
  // TearDown calls this a second time, which does nothing because it acts only while the machine's
  // own facts are registered.
  UnregisterMachineRegistryFacts();
  EXPECT_EQ(dynamic_cast<const CMachineRegistryFacts*>(&GetRegistryMachineFacts()), nullptr);
  EXPECT_FALSE(GetRegistryMachineFacts().HasLiftAndTiltValves(registry.Registry()));
}

}  // namespace
