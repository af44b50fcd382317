#include "Kelvor/wizard/MenuOperations.h"

#include <gtest/gtest.h>

#include "Kelvor/machine/Machine.h"
#include "Kelvor/machine/MachineMessages.h"
#include "Kelvor/machine/testing/MachineTestRegistry.h"
#include "Kelvor/wizard/OperatorOptions.h"
#include "SharedLib/bus/payloads/SettingsPayloads.h"
#include "SharedLib/bus/payloads/SyncPayloads.h"
#include "SharedLib/testing/PublishedMessages.h"
#include "SharedLib/threads/LatestMessage.h"
#include "SharedLib/time/DrivenTickClock.h"
#include "devices/j1939/J1939Message.h"
#include "devices/valves/K7W3SoftwareID.h"
#include "settings/AppSettings.h"
#include "settings/dialog/RegEntryTree.h"
#include "settings/schema/ExcavatorDimensions.h"
#include "settings/schema/MachineSections.h"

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

TEST(MenuPublishers, DialUpAndOptionsEventsCarryEventAndValue) {
  CPublishedMessages<CSimpleMessage<ERASManagerEvent, unsigned int>> dialUp;
  CPublishedMessages<CSimpleMessage<EOptionsChange, unsigned int>> options;
  PublishRASManagerEvent(7, 42);
  PublishOptionsChange(3, 9);
  const auto ras = dialUp.WaitFor(1);
  ASSERT_NE(ras, nullptr);
  EXPECT_EQ(static_cast<int>(ras->GetEvent()), 7);
  EXPECT_EQ(ras->GetParam(), 42u);
  const auto change = options.WaitFor(1);
  ASSERT_NE(change, nullptr);
  EXPECT_EQ(static_cast<int>(change->GetEvent()), 3);
  EXPECT_EQ(change->GetParam(), 9u);
}

TEST(MenuRegistry, TheTotalStationSectionIsMachineQYJ) {
  CMachineTestRegistry registry{23};
  CKelvorRegKey* key = registry.Registry().GetQYJRegKey();
  ASSERT_NE(key, nullptr);
  EXPECT_STREQ(key->GetName(), "QYJ");
  ASSERT_NE(key->GetParent(), nullptr);
  EXPECT_EQ(key->GetParent(), registry.Registry().GetMachineRegKey());
  EXPECT_NE(FindRegEntryInTree(key, "QYJType"), nullptr);
}

// Every option selected except the ones a case turns off, on a machine built from the settings.
class UnitsEntries : public testing::Test {
 protected:
  void TearDown() override {
    SetProgramOperatorOptions(nullptr);
    DeleteMachine();
  }
  void Build(int machineType, int mast, int bodySensor, bool mainFall, bool pitch, bool crossSlope,
             std::initializer_list<int> optionsOff) {
    DeleteMachine();
    m_registry.SetMachineType(machineType);
    m_registry.SetByte(ESection::eMachineApplication, regid::MachineApplication::MastSensorType, mast);
    m_registry.SetByte(ESection::eDimensions, regid::Dimensions::ExcavatorBodySensor, bodySensor);
    m_registry.Set(ESection::eMachineApplication, regid::MachineApplication::UsingMainFallSensor, mainFall);
    m_registry.Set(ESection::eMachineApplication, regid::MachineApplication::UsingBladePitchSensor, pitch);
    m_registry.Set(ESection::eMachineApplication, regid::MachineApplication::UsingBladeCrossSlopeSensor, crossSlope);
    RecreateMachine();
    SOperatorOptionsMachine machine;
    machine.m_nMachineType = machineType;
    m_options = std::make_unique<COperatorOptions>(machine);
    std::vector<BYTE> stored = m_options->ToStoredForm();
    for (size_t i = 2; i < stored.size(); ++i) stored[i] = 1;
    for (int id : optionsOff) stored[2 + static_cast<size_t>(id)] = 0;
    m_options->ApplyStoredForm(stored);
    SetProgramOperatorOptions(m_options.get());
  }
  CMachineTestRegistry m_registry{23};
  std::unique_ptr<COperatorOptions> m_options;
};

TEST_F(UnitsEntries, GradeEntryOnExcavatorsAndBackhoes) {
  struct Case {
    int type, mast, body;
    bool shown;
  } cases[] = {
      {25, 0, 0, true}, {25, 0, 1, false}, {25, 0, 2, true}, {25, 0, 3, true}, {37, 0, 1, true}, {23, 0, 0, false},
  };
  for (const Case& c : cases) {
    Build(c.type, c.mast, c.body, false, false, false, {});
    EXPECT_EQ(IsGradeUnitsItemShown(), c.shown) << c.type << " body " << c.body;
  }
  Build(25, 0, 0, false, false, false, {74});
  EXPECT_FALSE(IsGradeUnitsItemShown());
}

TEST_F(UnitsEntries, CountAddsOneForEachEntryItsConditionsAllow) {
  struct Case {
    const char* what;
    int type, mast;
    bool crossSlope;
    std::initializer_list<int> off;
    int count;
  } cases[] = {
      // Without a 3D mast speed and station format are not offered; cross slope needs its sensor.
      {"dozer, no mast, no sensors", 23, 0, false, {}, 2},
      {"dozer, cross slope sensor", 23, 0, true, {}, 3},
      {"dozer, cross slope sensor, option 75 off", 23, 0, true, {75}, 2},
      {"dozer with a 3D mast", 23, 1, false, {}, 6},
      {"3D mast, speed and station format off", 23, 1, false, {73, 76}, 4},
      {"dozer, only distance", 23, 0, false, {219}, 1},
      {"dozer, only UTC offset", 23, 0, false, {72}, 1},
      {"excavator, body sensor 1: distance, cross slope, UTC", 25, 0, false, {}, 3},
  };
  for (const Case& c : cases) {
    Build(c.type, c.mast, 1, false, false, c.crossSlope, c.off);
    EXPECT_EQ(CountUnitsDialogItems(), c.count) << c.what;
  }
}

}  // namespace
