/*
 * Checks the queries against real settings sections declared on a temporary hive. The fixture
 * builds the sections; its tests write entries through the section keys and then call the query
 * forms that take a key, so no program registry is needed. The notices after a design choice are
 * caught by a bus subscriber that writes each one down as text. The access codes and the
 * display-units store are shared by the whole process, so tests that change them set them again
 * before they end.
 */
#include "Kelvor/app/SharedQueries.h"

#include <gtest/gtest.h>

#include <cmath>

#include "SharedLib/bus/MessageBus.h"
#include "SharedLib/bus/MessageTrigger.h"
#include "SharedLib/numeric/Numeric.h"
#include "SharedLib/testing/TraceCapture.h"
#include "settings/AppSettings.h"
#include "settings/KeyID.h"
#include "settings/RegKey.h"
#include "settings/schema/CommonSections.h"
#include "settings/schema/SchemaRow.h"
#include "settings/schema/SensorSections.h"
#include "settings/testing/SettingsTestSupport.h"

namespace {

// The real sections the queries read, declared on a fresh hive.
class SharedQueries : public ::testing::Test {
 protected:
  // Declares the three sections under one root, as the queries find them: Application and Coverage
  // below Common, GPS below Machine. The build context is local and lives just for the
  // declarations, while the reset groups it points to are a member and stay for the whole test.
  void SetUp() override {
    CSectionBuildContext::Facts facts;
    facts.m_readMachineType = [] { return BYTE{23}; };
    CSectionBuildContext context(facts, &m_groups);
    m_pCommon = m_root.CreateSubKey("Common");
    m_pApplication = Section(m_pCommon, "Application", DeclareCommonApplicationSection, context);
    m_pCoverage = Section(m_pCommon, "Coverage", DeclareCoverageSection, context);
    m_pGPS = Section(m_root.CreateSubKey("Machine"), "GPS", DeclareGPSSection, context);
  }

  static CKelvorRegKey* Section(CKelvorRegKey* parent, const char* name,
                                void (*declare)(CKelvorRegKey*, CSectionBuildContext&), CSectionBuildContext& context) {
    // The entries are declared before CreateAndValidate, which can only deal with entries the key
    // already knows. The returned pointer is borrowed; the fixture never deletes a section key.
    CKelvorRegKey* key = parent->CreateSubKey(name);
    declare(key, context);
    key->CreateAndValidate(false);
    return key;
  }

  // Member order counts: the hive is built before the keys and, as members die in reverse order,
  // goes after m_root, so the keys never live without it.
  CTemporaryHive m_hive;
  CTraceCapture m_trace;
  CResetGroups m_groups;
  CKelvorRegKey m_root{"KelvorQueriesTest", nullptr};
  CKelvorRegKey* m_pCommon = nullptr;
  CKelvorRegKey* m_pApplication = nullptr;
  CKelvorRegKey* m_pCoverage = nullptr;
  CKelvorRegKey* m_pGPS = nullptr;
};

TEST_F(SharedQueries, AccuracyLimitOfTheCurrentMode) {
  m_pGPS->SetDouble(regid::GPS::GPSAccuracyFineSigmaLimit, 0.02, eLogNever);
  m_pGPS->SetDouble(regid::GPS::GPSAccuracyMediumLimit, 0.04, eLogNever);
  m_pGPS->SetDouble(regid::GPS::GPSAccuracyCoarseLimit, 0.2, eLogNever);
  const double limits[] = {0.02, 0.04, 0.2};
  for (BYTE mode = 0; mode < 3; ++mode) {
    m_pGPS->SetByte(regid::GPS::GPSAccuracyCurrentMode, mode, eLogNever);
    EXPECT_DOUBLE_EQ(GetCurrentGPSAccuracyLimit(*m_pGPS), limits[mode]) << "mode " << int(mode);
  }

  // The settings refuse mode 3, so it is given through a key of its own.
  CKelvorRegKey other{"KelvorQueriesOther", nullptr};
  CKelvorRegKey* gps = other.CreateSubKey("GPS");
  gps->AddEntry<BYTE>(regid::GPS::GPSAccuracyCurrentMode, BYTE{3});
  gps->AddEntry<double>(regid::GPS::GPSAccuracyFineSigmaLimit, 0.02);
  gps->CreateAndValidate(false);
  // Makes sure mode 3 really arrived; had the key fallen back to mode 0, the next check would be
  // testing the fine limit of 0.02 instead.
  ASSERT_EQ(gps->GetByte(regid::GPS::GPSAccuracyCurrentMode), 3);
  EXPECT_EQ(GetCurrentGPSAccuracyLimit(*gps), 0.0);
}

TEST_F(SharedQueries, AccessCodesOpenOnlyWhatTheyBelongTo) {
  struct Case {
    DWORD stored;
    bool developer;
    bool canDebug;
  };
  // Each stored value goes into both entries, so a row also shows that one feature's code does not
  // open the other. The third row misses the developer code by one.
  const Case cases[] = {{0, false, false},       {2718081, true, false}, {2718080, false, false},
                        {8140267, false, true}, {9999999, false, false}};
  for (const Case& c : cases) {
    m_pApplication->SetULong(regid::CommonApplication::EnableDeveloperMenu, c.stored, eLogNever);
    m_pApplication->SetULong(regid::CommonApplication::EnableCANDebugMessages, c.stored, eLogNever);
    EXPECT_EQ(IsDeveloperMenuEnabled(*m_pApplication), c.developer) << c.stored;
    EXPECT_EQ(IsCANDebugMessagesEnabled(*m_pApplication), c.canDebug) << c.stored;
  }

  // The codes are settings: a changed code opens the menu, the default one no longer does, and
  // a code of 0 never matches the entry's default.
  SetDeveloperAccessCode(1234567);
  m_pApplication->SetULong(regid::CommonApplication::EnableDeveloperMenu, 1234567, eLogNever);
  EXPECT_TRUE(IsDeveloperMenuEnabled(*m_pApplication));
  m_pApplication->SetULong(regid::CommonApplication::EnableDeveloperMenu, kDefaultDeveloperAccessCode, eLogNever);
  EXPECT_FALSE(IsDeveloperMenuEnabled(*m_pApplication));
  SetCANDebugAccessCode(0);
  m_pApplication->SetULong(regid::CommonApplication::EnableCANDebugMessages, 0, eLogNever);
  EXPECT_FALSE(IsCANDebugMessagesEnabled(*m_pApplication));
  // The codes outlive this test, so both defaults go back in for the tests that run after it.
  SetDeveloperAccessCode(kDefaultDeveloperAccessCode);
  SetCANDebugAccessCode(kDefaultCANDebugAccessCode);
  // Compared with literal numbers and not with the constants, so that a changed default fails
  // here.
  EXPECT_EQ(GetDeveloperAccessCode(), 2718081u);
  EXPECT_EQ(GetCANDebugAccessCode(), 8140267u);
}

// Writes each notice as kind, event and parameter, so that one list shows the order across both
// message types: configuration change 7 with parameter 0 becomes "C7:0", device change 1 with 750
// becomes "D1:750". It is subscribed exactly as long as it lives, which keeps the bus from calling
// a destroyed object.
class CSelectionRecorder : public CMessageTrigger {
 public:
  using Change = CSimpleMessage<EConfigurationChange, unsigned int>;
  using DeviceChange = CSimpleMessage<EDeviceConfigurationChangeEvent, unsigned int>;
  CSelectionRecorder() {
    SubscribeToMessage<Change>(this);
    SubscribeToMessage<DeviceChange>(this);
  }
  ~CSelectionRecorder() override {
    UnsubscribeFromMessage<Change>(this);
    UnsubscribeFromMessage<DeviceChange>(this);
  }
  using CMessageTrigger::ProcessMessage;
  void ProcessMessage(std::shared_ptr<const Change> m) override { Record('C', m->GetEvent(), m->GetParam()); }
  void ProcessMessage(std::shared_ptr<const DeviceChange> m) override { Record('D', m->GetEvent(), m->GetParam()); }
  void Record(char kind, int event, unsigned int parameter) {
    m_events.push_back(std::string(1, kind) + std::to_string(event) + ":" + std::to_string(parameter));
  }
  std::vector<std::string> m_events;
};

TEST_F(SharedQueries, DesignSelectionNoticesInOrderWithTheCoverageTarget) {
  // A target other than 0 tells the stored value apart from the 0 that is sent when there is no
  // section.
  m_pCoverage->SetUShort(regid::Coverage::CoverageTargetKZQ, 750, eLogNever);
  CSelectionRecorder recorder;
  PublishDesignSelectionChanges(m_pCoverage);
  EXPECT_EQ(recorder.m_events, (std::vector<std::string>{"C7:0", "C18:0", "C2:0", "D1:750", "C3:0"}));
}

TEST(SharedQueriesUnits, DistancesRoundToTheDisplayedDecimals) {
  const double usFoot = 1200.0 / 3937.0;
  struct Case {
    int units;
    double metres;
    double expected;
  };
  // Inputs are a length in the display unit turned into metres: 2.346 ft rounds up to 2.35 ft and
  // 1.234 ft down to 1.23 ft, then back to metres. The negative row shows that rounding mirrors
  // around zero. For units 4, 0.04 ft is 0.4 tenths, which rounds to 0.
  const Case cases[] = {
      {1, 1.23456, 1.23456},                       // metres are never rounded
      {3, 1.23456, 1.23456},                       // nor centimetres
      {2, 1.234 * 0.3048, 1.23 * 0.3048},          // international feet, 2 decimals
      {0, 2.346 * usFoot, 2.35 * usFoot},          // US survey feet, 2 decimals
      {0, -2.346 * usFoot, -2.35 * usFoot},
      {4, 0.3048 * 0.04, 0.0},                     // tenths of feet, no decimals
      {9, 1.23456, 1.23456},                       // unknown units pass
  };
  for (const Case& c : cases) EXPECT_NEAR(RoundToDisplayPrecision(c.metres, c.units), c.expected, 1e-12) << c.units;
  // The marker for a missing value has to come through unchanged in each unit; rounded, it would
  // no longer compare equal to kNoValue.
  for (int units = 0; units <= 5; ++units) EXPECT_EQ(RoundToDisplayPrecision(kNoValue, units), kNoValue) << units;
}

// A display-units store key of the program's store at this value, declared (again) with a range
// that holds it: another test may have declared the key with the program's narrower range.
void SetUnitsKey(const char* name, int value) {
  store::CKeyID<int> key;
  key.Initialise(store::GetAppSettings(), name, store::MakeIntegerKeyAttributes(value, 0, 6));
  key.SetValue(value, nullptr);
}

TEST(SharedQueriesUnits, UnitSymbolsAndTheCurrentUnits) {
  // Several codes share one symbol. Codes just outside the known range, 7 and -1, give id 0, and
  // the text for 7 is then empty.
  const std::pair<int, UINT> symbols[] = {{0, 20102}, {1, 20403}, {2, 20403}, {3, 20182}, {4, 20403},
                                          {5, 20102}, {6, 20182}, {7, 0},     {-1, 0}};
  for (const auto& [units, id] : symbols) EXPECT_EQ(GetSlopeUnitSymbolId(units), id) << units;
  EXPECT_EQ(GetSlopeUnitSymbol(7), "");

  SetUnitsKey("Display.Units.Distance", 2);
  SetUnitsKey("Display.Units.Grade", 7);
  SetUnitsKey("Display.Units.Crossfall", 7);
  EXPECT_NEAR(RoundToDisplayPrecision(1.234 * 0.3048), 1.23 * 0.3048, 1e-12) << "reads the current distance units";
  // Starting from -1 shows that the queries really wrote the code through the pointer.
  int grade = -1;
  int crossfall = -1;
  EXPECT_EQ(GetGradeUnitSymbol(&grade), "");
  EXPECT_EQ(GetCrossfallUnitSymbol(&crossfall), "");
  EXPECT_EQ(grade, 7);
  EXPECT_EQ(crossfall, 7);
  EXPECT_EQ(GetGradeUnitSymbol(), "") << "the code is optional";
  // The store outlives the test. Grade 0 and cross-fall 1 are also what the queries fall back to
  // when the key is not declared.
  SetUnitsKey("Display.Units.Distance", 1);
  SetUnitsKey("Display.Units.Grade", 0);
  SetUnitsKey("Display.Units.Crossfall", 1);
}

TEST(SharedQueriesMasts, AMastInModeFourNeverCounts) {
  struct Case {
    bool leftUsed, rightUsed;
    int leftMode, rightMode;
    bool leftUW755, rightUW755;
    bool active;
  };
  // In the second row neither side passes all three conditions: the left is in mode 4 and the
  // right, though a UW755, is not used. In the last row the left drops out through mode 4 and the
  // right, in mode 1, is enough.
  const Case cases[] = {
      {true, false, 0, 0, true, false, true},   {true, false, 4, 0, true, true, false},
      {false, true, 0, 0, true, true, true},    {false, true, 0, 4, true, true, false},
      {true, true, 4, 4, true, true, false},    {true, true, 0, 0, false, false, false},
      {false, false, 0, 0, true, true, false},  {true, true, 4, 1, true, true, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(IsUW755MastActive(c.leftUsed, c.rightUsed, c.leftMode, c.rightMode, c.leftUW755, c.rightUW755), c.active);
}

}  // namespace
