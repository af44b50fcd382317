/*
 * Checks the method rules against a fake machine whose facts each test sets directly. Most of the
 * work is in tables of cases that are run through the offered, available and picture functions,
 * followed by single changes that show which fact tips the answer. The text table outlives a test,
 * so tests that look at texts or ids rebuild it after setting up the machine. The offered and
 * available checks need no rebuild.
 */
#include "NavigationEngineLib/vguidance/VerticalGuidanceMethodTable.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "NavigationEngineLib/testing/FakeVerticalGuidanceMachine.h"
#include "NavigationEngineLib/testing/MetricDistanceUnits.h"
#include "NavigationEngineLib/vguidance/VerticalGuidanceSettings.h"
#include "NavigationEngineLib/vguidance/VerticalGuidanceSettingsKeys.h"
#include "SharedLib/ui/testing/StringResources.h"
#include "host/resources/ResourceModule.h"
#include "settings/KeyID.h"

namespace {

// Short names for the source codes keep the case tables below readable as left and right pairs.
constexpr int N = eGuidanceSourceNone, S = eGuidanceSourceCrossSlope, G = eGuidanceSource3D, L = eGuidanceSourceLaser,
              T = eGuidanceSourceSonic;

class VerticalGuidanceMethodTableTest : public ::testing::Test {
 protected:
  void SetUp() override { DeclareVerticalGuidanceSettingsKeys(); }

  CMetricDistanceUnits m_metres;
  CRegisteredVerticalGuidanceFakes m_fakes;
  // Refers into m_fakes and so must stay declared after it, since members are initialised in order
  // of declaration.
  CFakeVerticalGuidanceMachine& m_machine = m_fakes.Machine();
};

// Runs each machine through the required-device path, then takes the options away to show that
// they gate the methods as well.
TEST_F(VerticalGuidanceMethodTableTest, OfferedFollowsTheMachineAndTheOptionList) {
  struct Case {
    const char* machine;
    int type;
    bool mast, liftPair, slopeSensor, slopeControl;
    CDeviceSet devices;
    std::map<int, bool> offered;
  };
  // The grader's entries 35 and 37 give a laser on each side, enough for method 9 but not for 10,
  // which also needs 41 and 39 or 40. The planer has a lift device and the lift pair, yet its type
  // rules out 7 and 8 and leaves 11. In the arrangement case 45 with 32 forms the left laser and
  // 28 the right sonic.
  const Case cases[] = {
      {"3D dozer with masts", 23, true, false, false, false, {}, {{0, true}, {1, false}, {7, false}, {11, false}}},
      {"grader with lift pair and slope sensor",
       24,
       false,
       true,
       true,
       true,
       MakeDeviceSet({{35, 0}, {37, 0}}),
       {{0, false}, {7, true}, {8, true}, {9, true}, {10, false}, {11, true}}},
      {"planer with lift pair",
       36,
       false,
       true,
       true,
       true,
       MakeDeviceSet({{27, 0}}),
       {{7, false}, {8, false}, {11, true}}},
      {"linked lasers",
       24,
       false,
       false,
       false,
       false,
       MakeDeviceSet({{35, 0}, {37, 0}, {39, 0}, {41, 0}}),
       {{8, false}, {9, true}, {10, true}}},
      {"left laser from an arrangement",
       24,
       false,
       false,
       false,
       false,
       MakeDeviceSet({{45, 0}, {32, 0}, {28, 0}}),
       {{9, true}, {11, true}}},
      {"nothing",
       24,
       false,
       false,
       false,
       false,
       {},
       {{5, false}, {6, false}, {9, false}, {11, false}, {12, false}, {16, false}}},
  };
  // Every fact a case names is written on each pass, so nothing carries over from the case before.
  for (const Case& c : cases) {
    m_machine.m_nMachineType = c.type;
    m_machine.m_bMast = c.mast;
    m_machine.m_bLiftPair = c.liftPair;
    m_machine.m_bCrossSlopeSensor = c.slopeSensor;
    m_machine.m_bCrossSlopeControl = c.slopeControl;
    m_machine.m_required = c.devices;
    for (const auto& [method, offered] : c.offered)
      EXPECT_EQ(IsVerticalGuidanceMethodOffered(method), offered) << c.machine << " method " << method;
  }
  // The lift methods 7 to 11 all hang on option 230; without it none is offered.
  m_machine.m_required = MakeDeviceSet({{35, 0}, {37, 0}});
  m_machine.m_bAllOptions = false;
  // These are option numbers, not methods: they gate methods 0 to 4 and leave the lift methods
  // without their option.
  m_machine.m_options = {7, 8, 9, 10, 11};
  for (int method = 7; method <= 11; ++method) EXPECT_EQ(GetVerticalGuidanceMethodOption(method), 230);
  EXPECT_FALSE(IsVerticalGuidanceMethodOffered(9));
  // The lasers for method 9 are already in the required set, so adding the option is the only
  // change between the two answers.
  m_machine.m_options.insert(230);
  EXPECT_TRUE(IsVerticalGuidanceMethodOffered(9));
}

TEST_F(VerticalGuidanceMethodTableTest, AvailableNeedsTheSourcesDevices) {
  // The sensor is fitted but the lift pair is not, so methods 7 and 8 fail in the table below at
  // the offered check, before their sources are looked at.
  m_machine.m_bCrossSlopeSensor = true;
  struct Case {
    int method, left, right;
    CDeviceSet devices;
    bool available;
  };
  // Entry 35 is a left laser and 28 a right sonic, so only the pair laser left, sonic right has
  // both its devices.
  const CDeviceSet laserAndSonic = MakeDeviceSet({{35, 0}, {28, 0}});
  const Case cases[] = {
      {9, L, T, laserAndSonic, true},
      {9, L, T, MakeDeviceSet({{35, 0}}), false},  // no right sonic tracer
      {9, T, L, laserAndSonic, false},             // the devices sit the other way round
      {11, N, N, laserAndSonic, false},
      {11, L, N, laserAndSonic, true},
      {11, N, T, laserAndSonic, true},
      {7, S, L, laserAndSonic, false},
      {7, S, N, laserAndSonic, false},  // 7 needs the lift pair: not offered here
      {8, S, T, laserAndSonic, false},
      {0, G, G, {}, false},  // no mast
      {12, N, N, {}, false},
  };
  for (const Case& c : cases) {
    m_machine.m_present = c.devices;
    EXPECT_EQ(IsVerticalGuidanceMethodAvailable(c.method, c.left, c.right), c.available)
        << c.method << " " << c.left << "/" << c.right;
  }
  // With the lift pair and slope control added, methods 7 and 8 pass the offered check and the
  // source rules decide.
  m_machine.m_bLiftPair = true;
  m_machine.m_bCrossSlopeControl = true;
  m_machine.m_present = laserAndSonic;
  EXPECT_TRUE(IsVerticalGuidanceMethodAvailable(7, S, N));
  // The mirrored pair is accepted because the machine is not yet dozer-style.
  EXPECT_TRUE(IsVerticalGuidanceMethodAvailable(7, N, S));
  EXPECT_TRUE(IsVerticalGuidanceMethodAvailable(8, S, T));
  // A dozer keeps its slope sensor on the left.
  m_machine.m_nMachineType = 23;
  EXPECT_FALSE(IsVerticalGuidanceMethodAvailable(7, N, S));
  // Option 230 off: nothing of 7 to 11 is available whatever the devices.
  m_machine.m_bAllOptions = false;
  // Slope on the left with nothing on the right is the pair a dozer accepts, so it is the missing
  // option that refuses it.
  EXPECT_FALSE(IsVerticalGuidanceMethodAvailable(7, S, N));
}

// Covers the dozer rules and the general rules side by side, with the same sources often giving
// different pictures.
TEST_F(VerticalGuidanceMethodTableTest, PicturesFollowTheSourcesDevicesAndMast) {
  struct Case {
    int type, mount;
    CDeviceSet devices;
    int method, left, right, picture;
  };
  const CDeviceSet none;
  // The picture rules look for variant 9 exactly; an entry with another variant counts as absent
  // there, though it still counts as a device in the offered check.
  const CDeviceSet leftLaser9 = MakeDeviceSet({{35, 9}});
  const CDeviceSet rightLaser9 = MakeDeviceSet({{37, 9}});
  const CDeviceSet centreLaser9 = MakeDeviceSet({{36, 9}});
  // Many rows name a laser or sonic with no such device present, which works because the picture
  // function does not check availability. For example, type 23 with mount 7 and variant 9 on entry
  // 37 only, method 9 with two lasers, skips the test for entry 35 and gives 39. Type 24 with
  // mount 2 has no picture for two lasers and gives 0.
  const Case cases[] = {
      {24, 0, none, 3, G, G, 3},
      {24, 0, none, 8, L, S, 9},
      {24, 0, leftLaser9, 8, L, S, 21},
      {24, 0, rightLaser9, 8, S, L, 23},
      {24, 0, none, 8, N, T, 38},
      {24, 5, none, 9, L, L, 11},
      {24, 5, rightLaser9, 9, L, L, 30},
      {24, 5, leftLaser9, 9, L, L, 31},
      {24, 2, none, 9, L, L, 0},
      {24, 0, none, 9, T, L, 27},
      {24, 5, none, 10, L, L, 11},
      {24, 0, none, 11, N, N, 14},
      {24, 0, none, 13, N, N, 16},
      {24, 0, none, 15, N, N, 15},
      {24, 0, none, 18, G, N, 25},
      {23, 3, none, 8, L, S, 37},
      {23, 7, leftLaser9, 8, L, S, 36},
      {23, 3, none, 9, L, T, 45},
      {23, 7, leftLaser9, 9, L, L, 32},
      {23, 7, rightLaser9, 9, L, L, 39},
      {23, 3, leftLaser9, 9, T, L, 35},
      {23, 2, none, 9, L, S, 0},
      {23, 7, none, 10, L, L, 17},
      {23, 5, none, 10, L, T, 0},
      {23, 0, none, 11, N, N, 0},
      {23, 3, leftLaser9, 11, L, N, 40},
      {23, 0, none, 11, T, N, 13},
      // Further rows of both rule sets.
      {24, 0, none, 6, G, S, 6},
      {24, 0, none, 8, S, L, 24},
      {24, 0, leftLaser9, 9, L, T, 29},
      {24, 0, rightLaser9, 11, N, L, 43},
      {24, 0, none, 11, T, N, 13},
      {24, 0, none, 11, N, T, 41},
      {23, 3, centreLaser9, 8, L, S, 36},
      {23, 7, none, 9, L, L, 17},
      {23, 0, none, 9, T, T, 10},
      {23, 0, none, 11, L, N, 20},
      {23, 0, none, 11, N, T, 41},
      {23, 5, none, 10, L, L, 11},
  };
  for (const Case& c : cases) {
    m_machine.m_nMachineType = c.type;
    m_machine.m_nMastMountingLocation = c.mount;
    m_machine.m_present = c.devices;
    EXPECT_EQ(GetMethodPictureIndex(c.method, c.left, c.right), c.picture)
        << c.type << " M" << c.mount << " method " << c.method << " " << c.left << "/" << c.right;
  }
}

// Uses a small string module so that the expected texts do not depend on the program's real
// resources.
TEST_F(VerticalGuidanceMethodTableTest, TextsFollowTheWordingAndCarryTheDefaultInset) {
  auto module = ui::testing::MakeStringModule({
      {2649, "3D, 2 Points Tips"},
      {2659, "Two vertical guidance points, each inset %1 from the blade tips."},
      {2660, "One vertical guidance point inset a configurable amount from the blade focus."},
      {2652, "Cross Slope"},
      {3090, "Blade Slope"},
  });
  // Stops the test here if the module could not be made, since everything after it reads strings
  // from it.
  ASSERT_TRUE(module);
  host::SetCurrentResourceModule(module);
  // An earlier test may already have built the table from another machine, and a first-use build
  // would then not happen.
  RebuildVerticalGuidanceMethodTable();
  EXPECT_EQ(GetVerticalGuidanceMethodName(2), "3D, 2 Points Tips");
  // The placeholder becomes the metric inset, because the fixture sets metric distance units.
  EXPECT_EQ(GetVerticalGuidanceMethodDescription(2),
            "Two vertical guidance points, each inset 0.200 m from the blade tips.");
  EXPECT_EQ(GetVerticalGuidanceMethodDescription(3),
            "One vertical guidance point inset a configurable amount from the blade focus.");
  EXPECT_EQ(GetVerticalGuidanceMethodName(7), "Cross Slope");
  // Methods the machine does not have are not in the table: no text.
  EXPECT_EQ(GetVerticalGuidanceMethodName(12), "");
  EXPECT_EQ(GetVerticalGuidanceMethodName(16), "");

  // Changing the fake alone does not alter the table; the new wording and the 3D Lite methods
  // appear only after the rebuild below.
  m_machine.m_bCrossSlopeWording = false;
  m_machine.m_b3DLite = true;
  RebuildVerticalGuidanceMethodTable();
  EXPECT_EQ(GetVerticalGuidanceMethodName(7), "Blade Slope");
  // Compared by id because the module above holds no string 238.
  EXPECT_EQ(GetVerticalGuidanceMethodNameId(16), 238u);
  // Takes the test's module out of force so that later tests do not load their texts from it.
  host::SetCurrentResourceModule(nullptr);
}

}  // namespace

namespace {

// Follows the catcher methods through both of their switches, then through the table, where the
// rotation option decides on method 14 and on the description of 13.
TEST_F(VerticalGuidanceMethodTableTest, ExcavatorMethodsNeedTheCatcherOnTheMachineAndInTheSettings) {
  m_machine.m_nMachineType = 25;
  m_machine.m_bHexOptions = true;
  EXPECT_FALSE(IsVerticalGuidanceMethodOffered(12));  // the machine's switch is not there yet
  store::CKeyID<int> machineSwitch;
  machineSwitch.Initialise(store::GetAppSettings(), "Machine.Dimensions.Hex.LaserCatcherEnabled",
                           store::MakeIntegerKeyAttributes(1, 0, 1));
  // Both switches on, whatever tests before this one left in the process-wide store.
  machineSwitch.SetValue(1, nullptr);
  GetVerticalGuidanceKeys().LaserCatcherEnabled.SetValue(1, nullptr);
  // No rebuild is needed between these checks, since the offered check reads the switches on each
  // call.
  EXPECT_TRUE(IsVerticalGuidanceMethodOffered(12));
  EXPECT_TRUE(IsVerticalGuidanceMethodAvailable(13, 0, 0));
  // The catcher methods take no guidance source, so a code on one side is enough to refuse them.
  EXPECT_FALSE(IsVerticalGuidanceMethodAvailable(13, 3, 0));
  // Turning off the settings switch alone withdraws the methods, although the machine's switch is
  // still on.
  GetVerticalGuidanceKeys().LaserCatcherEnabled.SetValue(0, nullptr);
  EXPECT_FALSE(IsVerticalGuidanceMethodOffered(12));

  // Method 14 is in the table only with full rotation guidance.
  GetVerticalGuidanceKeys().LaserCatcherEnabled.SetValue(1, nullptr);
  // Ids come from the table, which has to be built again now that the catcher is on.
  RebuildVerticalGuidanceMethodTable();
  EXPECT_EQ(GetVerticalGuidanceMethodNameId(14), 0u);
  EXPECT_EQ(GetVerticalGuidanceMethodDescriptionId(13), 4279u);
  // Full rotation guidance adds the row of method 14 and moves the description of 13 from 4279 to
  // 5293.
  m_machine.m_bRotationFull = true;
  RebuildVerticalGuidanceMethodTable();
  EXPECT_EQ(GetVerticalGuidanceMethodNameId(14), 5297u);
  EXPECT_EQ(GetVerticalGuidanceMethodDescriptionId(13), 5293u);
}

}  // namespace
