#include "Kelvor/wizard/MenuOperations.h"

#include <gtest/gtest.h>

#include "Kelvor/machine/testing/MachineTestRegistry.h"
#include "Kelvor/wizard/OperatorOptions.h"
#include "SharedLib/threads/LatestMessage.h"
#include "SharedLib/time/DrivenTickClock.h"
#include "devices/j1939/J1939Message.h"
#include "devices/valves/K7W3SoftwareID.h"
#include "settings/AppSettings.h"

namespace {

constexpr double kNoValue = 1e308;

TEST(MenuOperations, J1939ByteAtAndPastTheDataLengthIsZero) {
  CJ1939Message message;
  const uint8_t bytes[] = {0x11, 0x22, 0x33};
  message.Append(bytes, 3);
  EXPECT_EQ(message.GetByte(0), 0x11);
  EXPECT_EQ(message.GetByte(2), 0x33);
  EXPECT_EQ(message.GetByte(3), 0);
  EXPECT_EQ(message.GetByte(0xFFFFFFFFu), 0);
}

TEST(MenuOperations, LatestControlModuleIdentityByAge) {
  CDrivenTickClock clock(100000);
  using Latest = SubscribeMessage::GetLatest<CK7W3SoftwareID>;
  {
    std::lock_guard<CCriticalSection> guard(Latest::GetLock());
    Latest::GetRecord().m_pMessage = std::make_shared<CK7W3SoftwareID>("GP_UI=1");
    Latest::GetRecord().m_dwTick = clock.Now();
  }
  clock.Advance(5000);
  EXPECT_NE(Latest::Get(0), nullptr);     // any age
  EXPECT_NE(Latest::Get(5001), nullptr);  // younger than the limit
  EXPECT_EQ(Latest::Get(5000), nullptr);  // at the limit: too old
  std::lock_guard<CCriticalSection> guard(Latest::GetLock());
  Latest::GetRecord() = {};
}

TEST(MenuOperations, DistanceWithNoValueCoordinates) {
  EXPECT_DOUBLE_EQ(Distance3D(0, 0, 0, 3, 4, 12), 13.0);
  for (int missing = 0; missing < 6; ++missing) {
    double c[6] = {1, 2, 3, 4, 5, 6};
    c[missing] = kNoValue;
    EXPECT_EQ(Distance3D(c[0], c[1], c[2], c[3], c[4], c[5]), kNoValue) << missing;
  }
}

TEST(MenuOperations, SettingObjectsReadCheckWriteAndGiveTheirLimits) {
  store::CAppSettings settings;
  store::CKeyID<int> count;
  count.Initialise(settings, "Test.Count", store::MakeIntegerKeyAttributes(3, 1, 9));
  store::CKeyID<int> open;
  open.Initialise(settings, "Test.Open", store::MakeKeyAttributes(0, kNoValue, kNoValue, kNoValue, kNoValue));
  store::CKeyID<double> length;
  length.Initialise(settings, "Test.Length", store::MakeKeyAttributes(1.5, kNoValue, 20.0, kNoValue, kNoValue));

  UI::CSettingObject<int> countSetting(count);
  EXPECT_EQ(countSetting.GetValue(), 3);
  EXPECT_EQ(countSetting.GetLimits().m_min, 1);
  EXPECT_EQ(countSetting.GetLimits().m_max, 9);
  EXPECT_TRUE(countSetting.IsValueInRange(9));
  EXPECT_FALSE(countSetting.IsValueInRange(10));
  {
    store::CChangeSet changes;
    EXPECT_TRUE(countSetting.SetValue(7, &changes));
  }
  EXPECT_EQ(countSetting.GetValue(), 7);
  EXPECT_FALSE(countSetting.SetValue(8, nullptr));

  UI::CSettingObject<int> openSetting(open);
  EXPECT_EQ(openSetting.GetLimits().m_min, INT_MIN);  // no lower bound
  EXPECT_EQ(openSetting.GetLimits().m_max, INT_MAX);
  UI::CSettingObject<double> lengthSetting(length);
  EXPECT_EQ(lengthSetting.GetLimits().m_min, kNoValue);
  EXPECT_EQ(lengthSetting.GetLimits().m_max, 20.0);
}

class UnitsTestsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_options.ApplyStoredForm({});
    SetProgramOperatorOptions(&m_options);
  }
  void TearDown() override { SetProgramOperatorOptions(nullptr); }
  void Configure(int mast, bool mainFall, bool pitch) {
    m_registry.SetByte(ESection::eMachineApplication, regid::MachineApplication::MastSensorType, mast);
    m_registry.Set(ESection::eMachineApplication, regid::MachineApplication::UsingMainFallSensor, mainFall);
    m_registry.Set(ESection::eMachineApplication, regid::MachineApplication::UsingBladePitchSensor, pitch);
  }
  CMachineTestRegistry m_registry{23};
  COperatorOptions m_options{[] {
    SOperatorOptionsMachine machine;
    machine.m_nMachineType = 23;
    return machine;
  }()};
};

TEST_F(UnitsTestsTest, GradeEntryOnADozerNeedsAMastOrAGradeSensor) {
  m_options.SetManagerMode(true);  // option 74 enabled
  Configure(0, false, false);
  EXPECT_FALSE(IsGradeUnitsItemShown());
  Configure(0, true, false);
  EXPECT_TRUE(IsGradeUnitsItemShown());
  Configure(0, false, true);
  EXPECT_TRUE(IsGradeUnitsItemShown());
  Configure(1, false, false);
  EXPECT_TRUE(IsGradeUnitsItemShown());
  // Distance, speed, grade, cross slope, station format and UTC offset with a 3D mast.
  EXPECT_EQ(CountUnitsDialogItems(), 6);
  m_options.SetManagerMode(false);  // the defaults: every unit entry off
  EXPECT_FALSE(IsGradeUnitsItemShown());
  EXPECT_EQ(CountUnitsDialogItems(), 0);
}

}  // namespace
