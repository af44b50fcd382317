/*
 * Checks system-type selection in two layers. The plain tests call the choosing functions directly
 * with hand-made device sets. The fixture tests run the whole change against a test registry, with
 * hooks that record what the application would have been asked to do. There the present devices
 * are set first, because SetSystemType derives the type from them, and the results are then read
 * from the registry, the log and the record. Tests that make two changes reset the record in
 * between, so that it shows the second one only.
 */
#include "Kelvor/machine/SystemType.h"

#include <gtest/gtest.h>

#include "Kelvor/machine/DeviceRules.h"
#include "Kelvor/machine/Machine.h"
#include "Kelvor/machine/MachineQueries.h"
#include "Kelvor/machine/testing/MachineTestRegistry.h"
#include "SharedLib/platform/ControlBox.h"
#include "settings/schema/MachineCodes.h"

namespace {
using namespace regid;

// Codes 27 and 28 get 27 as their second value and the others get 7, which is the pair that shows
// up in the text of the used devices. The third value counts up from 1 in the order given, so each
// entry has its own.
CDeviceSet Present(std::initializer_list<int> codes) {
  CDeviceSet set;
  int identity = 1;
  for (int code : codes) set.insert(CDeviceEntry(code, code == 27 || code == 28 ? 27 : 7, identity++, 95));
  return set;
}

TEST(SystemTypes, DimensionsAndTexts) {
  // These are the gaps in the numbering, the first code above the stored range, and 46, which the
  // choosing functions return for no system type.
  for (int type : {18, 19, 20, 21, 26, 45, 46}) {
    EXPECT_FALSE(Is3DSystemType(type)) << type;
    EXPECT_FALSE(Is2DSystemType(type)) << type;
    EXPECT_STREQ(GetSystemTypeName(type), "Mode Unknown");
  }
  EXPECT_STREQ(GetSystemTypeName(30), "3D Single GPS - Right Laser Augmented");
  EXPECT_STREQ(GetSystemTypeName(43), "2D");
  EXPECT_EQ(GetSystemTypeShortText(28), "3D\n2 x GPS");
  EXPECT_EQ(GetSystemTypeShortText(9), "3D\nQYJ");
  EXPECT_EQ(GetSystemTypeShortText(26), "");
  EXPECT_EQ(GetSystemTypeShortText(45), "");
  EXPECT_EQ(GetSystemTypeModeText(12), "Mode: 2D");
  EXPECT_EQ(GetSensorCombinationText(4, 3, 9), "Sonic Left, Laser Right");
  // Two sonics under method 10 have no text, even though the choice itself can still yield a
  // system type for them.
  EXPECT_EQ(GetSensorCombinationText(4, 4, 10), "");
}

// One row of the choice table: the inputs of Choose2DSystemType and the type it must return, 46
// standing for none.
struct CChoiceCase {
  int m_nMachineType;
  std::initializer_list<int> m_present;
  int m_nMethod, m_nLeft, m_nRight;
  int m_nExpected;
};

TEST(SystemTypes, SensorCombinationsChooseA2DType) {
  // Lasers need a receiver on their side while sonics do not: method 8 with left 1 and right 4
  // gives 24 with nothing present, whereas method 9 with two lasers gives 46 until a device for
  // each side is there, as 32 and 37 are for 41.
  const CChoiceCase cases[] = {
      {24, {12, 14, 1}, 7, 1, 0, 32},
      {23, {12, 14, 1}, 7, 1, 0, 25},
      {24, {}, 10, 3, 3, 11},
      {24, {32, 34, 37}, 9, 3, 3, 11},
      {24, {32, 37}, 9, 3, 3, 41},
      {24, {36, 34}, 9, 3, 3, 43},
      {24, {}, 9, 3, 3, 46},
      {24, {35}, 8, 3, 1, 15},
      {24, {33, 34}, 8, 1, 3, 13},
      {24, {}, 8, 1, 4, 24},
      {24, {36}, 9, 3, 4, 40},
      {24, {37}, 9, 4, 3, 38},
      {24, {}, 11, 4, 0, 23},
      {24, {33}, 11, 0, 3, 14},
      {24, {}, 12, 3, 3, 46},
  };
  for (const CChoiceCase& c : cases)
    EXPECT_EQ(Choose2DSystemType(c.m_nMachineType, Present(c.m_present), c.m_nMethod, c.m_nLeft, c.m_nRight),
              c.m_nExpected)
        << "method " << c.m_nMethod << " left " << c.m_nLeft << " right " << c.m_nRight;
}

// Two conditions are switched one at a time: type 9 is refused without the setting, allowed with
// it, and refused again on control box type 3 although the setting is still on.
TEST(SystemTypes, TrackingStationTypesNeedControlBox1AndPermission) {
  CMachineTestRegistry registry(23);
  EXPECT_FALSE(IsSystemTypeAllowed(23, 9));
  registry.Set(ESection::eMachineApplication, MachineApplication::AllowQYJSupport, true);
  EXPECT_TRUE(IsSystemTypeAllowed(23, 9));
  SetControlBoxType(3);
  EXPECT_FALSE(IsSystemTypeAllowed(23, 9));
  // Back on type 1 so that the refusal of 46 cannot come from the control box; type 0 needs
  // neither condition.
  SetControlBoxType(1);
  EXPECT_FALSE(IsSystemTypeAllowed(23, 46));
  EXPECT_TRUE(IsSystemTypeAllowed(23, 0));
}

TEST(SystemTypes, BestAndNearestTypes) {
  // The devices the machine is set up with, as opposed to those present on the bus; the functions
  // below take both sets.
  CDeviceSet machine;
  for (int code : {45, 47, 35}) machine.insert(CDeviceEntry(code, 0, 1, 95));
  EXPECT_EQ(FindBest3DSystemType(23, Present({16, 18}), machine), 27);
  // The list is ordered by preference, and its first element is the type FindBest3DSystemType
  // returns.
  EXPECT_EQ(ListUsable3DSystemTypes(23, Present({16, 18}), machine), (std::vector<int>{27, 0, 29, 1, 2}));
  EXPECT_EQ(FindBest3DSystemType(23, Present({}), machine), 46);
  // In the choice table 42 belongs to 35 on the left with 34 on the right; here 34 is present and
  // 35 is in the machine's set.
  EXPECT_EQ(FindBest2DSystemType(23, Present({34}), machine), 42);
  // The nearest type is found with each type's own devices; a dozer with masts but no cross
  // slope sensor cannot keep 25 and falls back to the first 2D type its masts allow.
  EXPECT_EQ(FindNearestSystemType(23, 0, machine), 0);
  EXPECT_EQ(FindNearestSystemType(23, 25, machine), 11);
  // With no devices at all there is nothing to fall back to, so the answer is 46.
  EXPECT_EQ(FindNearestSystemType(25, 25, CDeviceSet()), 46);
}

// The application side of a system-type change, recorded.
struct CChangeRecord {
  // Text id and parameter id of each request, in call order; an empty vector means no
  // reconfiguration was asked for.
  std::vector<std::pair<unsigned int, unsigned int>> m_reconfigurations;
  int m_nReloads = 0;
  int m_nRecreations = 0;
  // Method, left and right as last written. The start value is -1 because 0 is a real sensor type
  // (none), so -1 proves that nothing was written.
  int m_anGuidance[3] = {-1, -1, -1};
};

// Installs recording hooks for machine type 24 and removes them afterwards. The hooks are global
// to the module, so the tests share them and cannot run side by side in one process.
class SetSystemTypeTest : public ::testing::Test {
 protected:
  SetSystemTypeTest() : m_registry(24) {
    CSystemTypeChangeHooks hooks;
    hooks.m_beginReconfiguration = [this](unsigned int text, unsigned int parameter) {
      m_record.m_reconfigurations.push_back({text, parameter});
    };
    // A filled reload hook replaces the built-in rebuild, so it has to recreate the machine object
    // itself; otherwise the checks on GetMachine would see the old one.
    hooks.m_reloadMachineConfiguration = [this] {
      ++m_record.m_nReloads;
      RecreateMachine();
    };
    hooks.m_recreateThreadedModules = [this] { ++m_record.m_nRecreations; };
    hooks.m_writeVerticalGuidance = [this](int method, int left, int right) {
      m_record.m_anGuidance[0] = method;
      m_record.m_anGuidance[1] = left;
      m_record.m_anGuidance[2] = right;
    };
    // Hands back what the write hook stored, so the record plays the part of the guidance
    // settings; a test may also fill it directly.
    hooks.m_readVerticalGuidanceSensors = [this](int* left, int* right) {
      *left = m_record.m_anGuidance[1];
      *right = m_record.m_anGuidance[2];
    };
    SetSystemTypeChangeHooks(hooks);
    RecreateMachine();
  }
  // The hooks capture this fixture, so they are dropped before its members are destroyed.
  ~SetSystemTypeTest() override { SetSystemTypeChangeHooks({}); }

  CMachineTestRegistry m_registry;
  CChangeRecord m_record;
};

TEST_F(SetSystemTypeTest, ANewCombinationWritesTheSystemTypeAndReconfigures) {
  SetPresentDevices(Present({32, 34}));
  SetSystemType(9, 3, 3);
  EXPECT_EQ(GetSystemType(), 11);
  EXPECT_EQ(GetMastSensorType(), 5);
  // Type 11 takes over the configured mounting location, so this 5 is the configured value and not
  // one fixed by the type.
  EXPECT_EQ(GetCurrentMastMountingLocation(), 5);
  EXPECT_EQ(ReadByte(ESection::eQYJ, QYJ::QYJType), 0);
  EXPECT_EQ(GetUsedDevices().ToText(), "((32, 7), (34, 7))");
  EXPECT_TRUE(ReadBool(ESection::eMachineApplication, MachineApplication::ConfigAllowsAutos));
  // A new system type asks with 0 and 0, while a change of devices alone passes a text and a
  // parameter.
  EXPECT_EQ(m_record.m_reconfigurations, (std::vector<std::pair<unsigned int, unsigned int>>{{0, 0}}));
  EXPECT_EQ(m_record.m_nReloads, 1);
  EXPECT_EQ(m_record.m_nRecreations, 1);
  EXPECT_EQ(m_record.m_anGuidance[0], 9);
  EXPECT_TRUE(m_registry.Log().Contains(
      "SetSystemType: New System 2D,  VGSettings: Laser Left, Laser Right Independent"));
  EXPECT_EQ(GetMachine()->m_bIsDualMast2D, true);
}

TEST_F(SetSystemTypeTest, TheSameChoiceOnlyWritesTheGuidanceSettings) {
  SetPresentDevices(Present({27, 28}));
  SetSystemType(9, 4, 4);
  EXPECT_EQ(GetSystemType(), 22);
  // Also puts the guidance values back to -1, so the 9 and 4 found below can only come from the
  // second call.
  m_record = CChangeRecord{};
  m_registry.Log().Clear();
  SetSystemType(9, 4, 4);
  EXPECT_TRUE(m_record.m_reconfigurations.empty());
  EXPECT_EQ(m_record.m_nReloads, 0);
  EXPECT_FALSE(m_registry.Log().Contains("SetSystemType: New System"));
  EXPECT_EQ(m_record.m_anGuidance[0], 9);
  EXPECT_EQ(m_record.m_anGuidance[1], 4);
}

TEST_F(SetSystemTypeTest, OnlyChangedDevicesAskForAnUpdate) {
  SetPresentDevices(Present({32, 34}));
  SetSystemType(9, 3, 3);
  m_record = CChangeRecord{};
  CDeviceSet present = Present({32, 34});
  // Device 32 again, with 8 instead of 7 as its second value: the combination still amounts to
  // type 11, but the devices behind it are no longer the same.
  present.insert(CDeviceEntry(32, 8, 50, 95));
  SetPresentDevices(present);
  SetSystemType(9, 3, 3);
  EXPECT_EQ(GetSystemType(), 11);
  EXPECT_EQ(m_record.m_reconfigurations, (std::vector<std::pair<unsigned int, unsigned int>>{{6068, 2355}}));
}

TEST_F(SetSystemTypeTest, AnUnrecognisedCombinationChangesNothing) {
  SetPresentDevices(Present({32, 34}));
  SetSystemType(9, 3, 3);
  // A copy taken before the refused call, to compare with afterwards.
  const CDeviceSet used = GetUsedDevices();
  m_record = CChangeRecord{};
  SetPresentDevices(Present({}));
  SetSystemType(8, 3, 1);  // laser left, but no laser receiver is present
  EXPECT_EQ(GetSystemType(), 11);
  EXPECT_TRUE(GetUsedDevices() == used);
  EXPECT_TRUE(m_record.m_reconfigurations.empty());
  // The guidance settings are left alone as well, so they cannot drift away from the system type.
  EXPECT_EQ(m_record.m_anGuidance[0], -1);
  EXPECT_TRUE(m_registry.Log().Contains("configuration unchanged"));
}

TEST_F(SetSystemTypeTest, BladeFocusFollowsTheSensedSide) {
  int focus = 1;
  EXPECT_TRUE(AdjustBladeFocus(&focus, 3, 0));
  EXPECT_EQ(focus, 0);
  EXPECT_TRUE(AdjustBladeFocus(&focus, 0, 4));
  EXPECT_EQ(focus, 1);
  // With both sides sensed, the earlier sensors matter: the read hook reports none on the left and
  // a laser on the right, so the left is the side that was added and the focus moves from 1 to 0.
  m_record.m_anGuidance[1] = 0;
  m_record.m_anGuidance[2] = 3;
  focus = 1;
  EXPECT_TRUE(AdjustBladeFocus(&focus, 3, 3));
  EXPECT_EQ(focus, 0);
  EXPECT_EQ(ReadByte(ESection::eNavigation, Navigation::BladeFocus), 0);
  // Cross slope on both sides gives neither side the focus, which the return value reports.
  EXPECT_FALSE(AdjustBladeFocus(&focus, 1, 1));
}

TEST_F(SetSystemTypeTest, ANewSystemTypeForgetsTheHeadingHistory) {
  CKelvorRegKey* gps = m_registry.Registry().GetGPSRegKey();
  gps->SetCoordDeque(GPS::OrientationBuffer, {C3DCoord{1, 2, 3}}, eLogNever);
  gps->SetCoordDeque(GPS::PitchBuffer, {C3DCoord{4, 5, 6}}, eLogNever);
  gps->SetBool(GPS::DirectionIsForwards, true, eLogNever);
  // The change to type 11 is what clears the buffers and the direction flag; the second call with
  // 11 shows that applying the type already stored does not.
  ApplySystemType(24, 11, Present({32, 34}), CDeviceSet{});
  EXPECT_TRUE(gps->GetCoordDeque(GPS::OrientationBuffer).empty());
  EXPECT_TRUE(gps->GetCoordDeque(GPS::PitchBuffer).empty());
  EXPECT_FALSE(gps->GetBool(GPS::DirectionIsForwards));

  // The same system type again keeps them.
  gps->SetCoordDeque(GPS::OrientationBuffer, {C3DCoord{1, 2, 3}}, eLogNever);
  ApplySystemType(24, 11, Present({32, 34}), CDeviceSet{});
  EXPECT_EQ(gps->GetCoordDeque(GPS::OrientationBuffer).size(), 1u);
}

TEST_F(SetSystemTypeTest, ApplyingA3DTypeWithoutCrossSlopeRefusesAutomatics) {
  // Device 16 is enough for type 1, but no cross slope sensor is present, so automatics are
  // refused, whereas the two-laser type 11 allows them.
  ApplySystemType(24, 1, Present({16}), CDeviceSet{CDeviceEntry(45, 47, 3, 95)});
  EXPECT_EQ(GetMastSensorType(), 2);
  EXPECT_EQ(GetCurrentMastMountingLocation(), 1);
  EXPECT_EQ(ReadByte(ESection::eDimensions, Dimensions::CurrentLeftMastType), 2);
  EXPECT_FALSE(ReadBool(ESection::eMachineApplication, MachineApplication::ConfigAllowsAutos));
}
}  // namespace
