#include "settings/schema/MachineSections.h"

#include <gtest/gtest.h>

#include "SharedLib/testing/TraceCapture.h"
#include "settings/KeyID.h"
#include "settings/schema/ProgramFacts.h"
#include "settings/testing/SettingsTestSupport.h"

namespace {

namespace MA = regid::MachineApplication;
namespace RA = regid::Radio;
namespace AZ = regid::AvoidanceZone;
namespace VC = regid::ValveCal;

constexpr double kUSSurveyFeetPerMetre = 3.28083333333;
constexpr double kInternationalFeetPerMetre = 3.28083989501;

struct Facts {
  BYTE machineType = 23;
  LONG controlBox = 1;
  bool jxo = false;
  int units = 1;
};

class MachineSections : public ::testing::Test {
 protected:
  CKelvorRegKey* Declare(void (*declare)(CKelvorRegKey*, CSectionBuildContext&), const Facts& f,
                         const char* name = "Section") {
    CSectionBuildContext::Facts facts;
    facts.m_readMachineType = [type = f.machineType] { return type; };
    facts.m_controlBoxType = f.controlBox;
    facts.m_bJxoMode = f.jxo;
    facts.m_languageDistanceUnits = f.units;
    CSectionBuildContext context(facts, &m_groups);
    CKelvorRegKey* key = m_root.CreateSubKey(name);
    declare(key, context);
    return key;
  }

  static std::vector<CRegEntryBase*> Entries(CKelvorRegKey* key) {
    std::vector<CRegEntryBase*> entries;
    key->AppendEntries(&entries);
    return entries;
  }

  CTemporaryHive m_hive;
  CResetGroups m_groups;
  CKelvorRegKey m_root{"Kelvor", nullptr};
};

TEST_F(MachineSections, ApplicationDefaultsFollowTheControlBoxType) {
  struct Case {
    LONG controlBox;
    BYTE systemType, mastSensorType, lightbar;
  };
  for (const Case c : {Case{1, 0, 1, 1}, Case{2, 25, 0, 2}, Case{3, 0, 1, 1}}) {
    SCOPED_TRACE(c.controlBox);
    CKelvorRegKey* key = Declare(DeclareMachineApplicationSection, {23, c.controlBox});
    EXPECT_EQ(key->GetByteEntry(MA::SystemType)->GetDefault(), c.systemType);
    EXPECT_EQ(key->GetByteEntry(MA::MastSensorType)->GetDefault(), c.mastSensorType);
    EXPECT_EQ(key->GetByteEntry(MA::Lightbar)->GetDefault(), c.lightbar);
    EXPECT_TRUE(key->GetByteEntry(MA::SystemType)->IsInRange(44));
    EXPECT_FALSE(key->GetByteEntry(MA::SystemType)->IsInRange(45));
  }
}

TEST_F(MachineSections, ApplicationEntriesInOrderWithTheirTypes) {
  CKelvorRegKey* key = Declare(DeclareMachineApplicationSection, {});
  const auto entries = Entries(key);
  ASSERT_EQ(entries.size(), 58u);
  EXPECT_STREQ(entries.front()->GetName(), "DisableTindrell");
  EXPECT_STREQ(entries[52]->GetName(), "IntelligentCompactionSetting");
  EXPECT_STREQ(entries[53]->GetName(), "HasExtendableStick");
  EXPECT_STREQ(entries[56]->GetName(), "Is3DLite");
  EXPECT_STREQ(entries.back()->GetName(), "PasswordScrambleKey");
  EXPECT_TRUE(m_groups.m_groupA.empty() && m_groups.m_groupB.empty() && m_groups.m_groupC.empty());

  struct Typed {
    const CRegEntryID* id;
    DWORD code;
  };
  for (const Typed t : {Typed{&MA::WirelessCommsPin, 15}, Typed{&MA::WirelessCommsPassword, 15},
                        Typed{&MA::WQXSyncPassword, 15}, Typed{&MA::WQXSyncPort, 5}, Typed{&MA::PoguCommsIPAddress, 4},
                        Typed{&MA::WQXSyncMaxArchiveData, 3}, Typed{&MA::UsedDevices, 18},
                        Typed{&MA::PresentDevices, 18}, Typed{&MA::ReversingSwitchReverseVoltage, 6},
                        Typed{&MA::WirelessCommsDialString, 7}}) {
    SCOPED_TRACE(t.id->m_pszName);
    EXPECT_EQ(key->GetEntry(*t.id)->GetTypeCode(), t.code);
  }
  EXPECT_EQ(key->GetStringEntry(MA::WirelessCommsDialString)->GetDefault(), "*99***1#");
  EXPECT_EQ(key->GetStringEntry(MA::WQXSyncWorkGroupFolder)->GetDefault(), "/");
  EXPECT_EQ(key->GetUShortEntry(MA::WQXSyncPort)->GetDefault(), 21);
  EXPECT_TRUE(key->GetTypedEntry<CRegistryBlob>(MA::WQXSyncPassword)->GetDefault() == CRegistryBlob{});
  EXPECT_TRUE(key->GetTypedEntry<DWORD>(MA::PoguCommsIPAddress)->IsInRange(4294967295u));
  EXPECT_FALSE(key->GetTypedEntry<DWORD>(MA::PoguCommsPortNum)->IsInRange(65536));

  auto* voltage = key->GetDoubleEntry(MA::ReversingSwitchForwardVoltage);
  EXPECT_EQ(voltage->GetDefault(), 1e308);
  EXPECT_TRUE(voltage->IsInRange(1e308));
  EXPECT_FALSE(voltage->IsOutsideWarningRange(1e308));
  EXPECT_TRUE(voltage->IsInRange(5));
  EXPECT_FALSE(voltage->IsInRange(5.01));
}

TEST_F(MachineSections, SyncHostDefaultIsTheProcessSetting) {
  EXPECT_EQ(Declare(DeclareMachineApplicationSection, {}, "First")->GetStringEntry(MA::WQXSyncHostname)->GetDefault(),
            "sync.quenrix.example");
  SetOfficeSyncHostName("office.site.test");
  EXPECT_EQ(Declare(DeclareMachineApplicationSection, {}, "Second")->GetStringEntry(MA::WQXSyncHostname)->GetDefault(),
            "office.site.test");
  SetOfficeSyncHostName("sync.quenrix.example");
}

TEST_F(MachineSections, VABoomStoreKeyIsDeclaredOnceUnbounded) {
  Declare(DeclareMachineApplicationSection, {25}, "First");
  Declare(DeclareMachineApplicationSection, {25}, "Second");
  const auto found = store::GetAppSettings().FindKeys("Machine.Application.Hex.VABoomType");
  ASSERT_EQ(found.size(), 1u);
  store::CKeyID<int> key(found[0]);
  EXPECT_EQ(key.GetType(), store::kTypeInt);
  EXPECT_EQ(key.GetValue(), 0);
  EXPECT_TRUE(key.IsValueInRange(-1000000));
  EXPECT_TRUE(key.IsValueInRange(1000000));
  EXPECT_FALSE(key.GetAttributes().nullable);
}

TEST_F(MachineSections, PasswordsAreNeverWrittenToTheLog) {
  CKelvorRegKey* key = Declare(DeclareMachineApplicationSection, {});
  key->CreateAndValidate(false);
  CTraceCapture trace;
  CRegistryBlob secret;
  const BYTE bytes[] = {'h', 'u', 'n', 't', 'e', 'r', '2'};
  secret.SetData(sizeof bytes, bytes);
  for (const CRegEntryID* id : {&MA::WirelessCommsPin, &MA::WirelessCommsPassword, &MA::WQXSyncPassword})
    key->SetBlob(*id, secret, eLogAlways);
  ASSERT_EQ(trace.Lines().size(), 3u);
  for (const std::string& line : trace.Lines()) {
    EXPECT_EQ(line.find("hunter2"), std::string::npos) << line;
    EXPECT_EQ(line.find(secret.ToDisplayText()), std::string::npos) << line;
  }
  EXPECT_TRUE(key->GetBlob(MA::WQXSyncPassword) == secret);
}

TEST_F(MachineSections, RadioPortRangeNarrowsInJxoMode) {
  for (const bool jxo : {false, true}) {
    SCOPED_TRACE(jxo);
    CKelvorRegKey* key = Declare(DeclareRadioSection, {23, 1, jxo}, jxo ? "Jxo" : "Plain");
    ASSERT_EQ(Entries(key).size(), 18u);
    auto* port = key->GetByteEntry(RA::CommPort);
    EXPECT_EQ(port->IsInRange(4), !jxo);
    EXPECT_EQ(port->IsOutsideWarningRange(4), jxo);
    EXPECT_TRUE(port->IsInRange(3));
    EXPECT_FALSE(port->IsInRange(0));
  }
}

TEST_F(MachineSections, RadioNamesWithLeadingDigitsAreStoredAsWritten) {
  CKelvorRegKey* key = Declare(DeclareRadioSection, {});
  EXPECT_STREQ(key->GetEntry(RA::X2400MHzQWKRadioChannel)->GetName(), "2400MHzQWKRadioChannel");
  auto* channel = key->GetByteEntry(RA::X2400MHzQWKRadioChannel);
  EXPECT_EQ(channel->GetDefault(), 31);
  EXPECT_FALSE(channel->IsInRange(30));
  EXPECT_EQ(key->GetTypedEntry<LONG>(RA::BaudRate)->GetDefault(), 38400);
  EXPECT_FALSE(key->GetTypedEntry<LONG>(RA::BaudRate)->IsInRange(256001));
  EXPECT_STREQ(Entries(key).back()->GetName(), "MachineRadioType");
}

TEST_F(MachineSections, AvoidanceWarningDistanceByMachineTypeAndUnit) {
  struct Case {
    BYTE machineType;
    double metres, feet;
  };
  const Case cases[] = {{23, 15, 50},  {24, 55, 180}, {25, 15, 50},  {26, 70, 230}, {27, 55, 180}, {28, 15, 50},
                        {29, 55, 180}, {30, 55, 180}, {31, 55, 180}, {32, 55, 180}, {33, 140, 460}, {34, 15, 50},
                        {35, 15, 50},  {36, 30, 100}, {37, 15, 50},  {38, 15, 50},  {39, 55, 180},
                        // outside 23 to 39: as the dozer, inside the valid range
                        {0, 15, 50},   {40, 15, 50}};
  int n = 0;
  for (const Case& c : cases) {
    for (const int units : {0, 1, 2}) {
      SCOPED_TRACE(testing::Message() << int(c.machineType) << " units " << units);
      CKelvorRegKey* key = Declare(DeclareAvoidanceZoneSection, {c.machineType, 1, false, units},
                                   ("Zone" + std::to_string(n++)).c_str());
      auto* distance = key->GetDoubleEntry(AZ::AvoidanceWarningDistance);
      const double expected = units == 1   ? c.metres
                              : units == 0 ? c.feet / kUSSurveyFeetPerMetre
                                           : c.feet / kInternationalFeetPerMetre;
      EXPECT_DOUBLE_EQ(distance->GetDefault(), expected);
      EXPECT_TRUE(distance->IsInRange(distance->GetDefault()));
    }
  }
}

TEST_F(MachineSections, AvoidanceBufferWarnsOnEveryValueButOne) {
  CKelvorRegKey* key = Declare(DeclareAvoidanceZoneSection, {});
  auto* buffer = key->GetDoubleEntry(AZ::AvoidanceBufferDistance);
  EXPECT_EQ(buffer->GetDefault(), 1);
  EXPECT_FALSE(buffer->IsOutsideWarningRange(1));
  for (const double v : {0.0, 0.99, 1.01, 100.0}) {
    EXPECT_TRUE(buffer->IsInRange(v)) << v;
    EXPECT_TRUE(buffer->IsOutsideWarningRange(v)) << v;
  }
  EXPECT_FALSE(buffer->IsInRange(100.01));
  EXPECT_FALSE(key->GetDoubleEntry(AZ::AvoidanceWarningDistance)->IsInRange(0.29));
  EXPECT_EQ(key->GetByteEntry(AZ::StartupNoGPSTimeoutSeconds)->GetDefault(), 60);
}

TEST_F(MachineSections, PresetReferencesAndValveFunctions) {
  CKelvorRegKey* presets = Declare(DeclarePartialSettingsSection, {}, "PartialSettings");
  const auto presetEntries = Entries(presets);
  ASSERT_EQ(presetEntries.size(), 6u);
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(presetEntries[i]->GetName(), "MachineModelSettings" + std::to_string(i + 1));
    EXPECT_EQ(presetEntries[i]->GetTypeCode(), 15u);
  }
  EXPECT_EQ(presetEntries[5]->GetTypeCode(), 7u);

  CKelvorRegKey* module = Declare(DeclareValveModuleSection, {}, "Module");
  const auto functions = Entries(module);
  ASSERT_EQ(functions.size(), 5u);
  const char* names[] = {"LiftLift_Left", "LiftLift_Right", "LiftTilt_Lift", "LiftTilt_Tilt", "LiftLift_SideShift"};
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_STREQ(functions[i]->GetName(), names[i]);
    EXPECT_EQ(functions[i]->GetTypeCode(), 16u);
  }
  // A missing value is created with the empty record stamped 0.
  EXPECT_EQ(module->CreateAndValidate(false), 1);
  const CRegistryTimestampedBlob stored = module->GetTimestampedBlob(VC::LiftTilt_Tilt);
  EXPECT_EQ(stored.GetTimestamp(), 0);
  EXPECT_EQ(stored.GetSize(), 0);
}

}  // namespace
