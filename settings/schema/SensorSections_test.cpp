/*
 * Checks which registry entries the sensor section declarations create for a machine type, brand
 * and jxo mode, and with what order, type, default, range and reset group. The fixture owns a
 * temporary hive and one root key; Declare builds the machine key and eleven sections under it and
 * leaves a pointer to each for the test body. A test that goes through several machine types
 * repeats Declare, checks and DeleteTree on the root, so section and entry pointers belong to one
 * round only. Two tests also call CreateAndValidate to run the defaults through the registry, and
 * the last one looks at the global key store as well.
 */
#include "settings/schema/SensorSections.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "SharedLib/testing/TraceCapture.h"
#include "settings/KeyID.h"
#include "settings/testing/SettingsTestSupport.h"

namespace {

using namespace regid;

// The inputs that a declaration may depend on. Tests fill it by position, as in {24, false,
// c.jxo}, so the field order is part of its use; fields left out keep these defaults, and {34}
// means type 34 without brand 2 or jxo mode.
struct CFacts {
  BYTE machineType = 23;
  bool brand2 = false;
  bool jxo = false;
};

// The sensor sections of one machine, declared as a rebuild does, on a fresh hive.
class SensorSections : public ::testing::Test {
 protected:
  // machineKey: the name of the Machine key, kept by pointer.
  void Declare(const CFacts& facts, const char* machineKey = "Machine") {
    CSectionBuildContext::Facts f;
    const BYTE type = facts.machineType;
    // Captures a copy of the type, not the facts reference: callers pass a temporary, and the copy
    // keeps the callback valid however long the function object is held.
    f.m_readMachineType = [type] { return type; };
    f.m_bBrand2 = facts.brand2;
    f.m_bJxoMode = facts.jxo;
    // The groups hold pointers to entries. Without this, those of the previous declaration would
    // stay in front of the new ones, and the group sizes checked by the reset test would add up
    // over rounds.
    m_groups.Clear();
    CSectionBuildContext context(f, &m_groups);
    // Has to come before the sections, because Section creates its key under m_pMachine.
    m_pMachine = m_root.CreateSubKey(machineKey);
    // All eleven sections are created whatever the machine type. The conditions lie inside the
    // declare functions, so a section that does not apply is still a valid key with no entries;
    // the tests rely on this when they expect a size of 0 rather than a null pointer.
    m_pGPS = Section("GPS", DeclareGPSSection, context);
    m_pQYJ = Section("QYJ", DeclareQYJSection, context);
    m_pKV83 = Section("KV83", DeclareKV83Section, context);
    m_pKV655 = Section("KV655", DeclareKV655Section, context);
    m_pKV635 = Section("KV635", DeclareKV635Section, context);
    m_pKV755 = Section("KV755Tilt", DeclareKV755TiltSection, context);
    m_pWQ755 = Section("WQ755", DeclareWQ755Section, context);
    m_pUW755 = Section("UW755", DeclareUW755Section, context);
    m_pQJ655 = Section("QJ655", DeclareQJ655Section, context);
    m_pPB83 = Section("PB83", DeclarePB83Section, context);
    m_pLaser = Section("LaserReceiver", DeclareLaserReceiverSection, context);
  }

  // Creates the section key under the machine key and lets the given function fill it. The context
  // is shared by all sections of one Declare call, so they see the same facts and add to the same
  // reset groups.
  CKelvorRegKey* Section(const char* name, void (*declare)(CKelvorRegKey*, CSectionBuildContext&),
                         CSectionBuildContext& context) {
    CKelvorRegKey* key = m_pMachine->CreateSubKey(name);
    declare(key, context);
    return key;
  }

  // Lists the entry names in the order AppendEntries delivers them, which is what the position
  // checks compare. The names are copied into strings, so the result stays usable after the tree
  // is deleted.
  static std::vector<std::string> Names(const CKelvorRegKey* key) {
    std::vector<CRegEntryBase*> entries;
    key->AppendEntries(&entries);
    std::vector<std::string> names;
    for (CRegEntryBase* e : entries) names.emplace_back(e->GetName());
    return names;
  }

  // Gives null in two cases: the id is not declared in this section, or it is declared with
  // another value type. A caller that dereferences the result directly therefore also requires the
  // entry to exist with exactly that type.
  template <class T>
  static CRegEntry<T>* Typed(const CKelvorRegKey* key, const CRegEntryID& id) {
    return dynamic_cast<CRegEntry<T>*>(key->FindEntry(id));
  }
  // Turns a missing entry, or one that is not a double, into -1, so a table row can state "not
  // declared" as a number. This works as long as no default under test is itself -1.
  static double DefaultDouble(const CKelvorRegKey* key, const CRegEntryID& id) {
    const auto* entry = Typed<double>(key, id);
    return entry ? entry->GetDefault() : -1;
  }

  // Declared before m_root so that the temporary hive exists before the root key is built and is
  // released only after the root key is gone; members are destroyed in reverse order.
  CTemporaryHive m_hive;
  CTraceCapture m_trace;
  CKelvorRegKey m_root{"Kelvor", nullptr};
  // Refilled by every Declare. Its entry pointers lead into the tree under m_root, so they are of
  // no use after DeleteTree until the next Declare.
  CResetGroups m_groups;
  CKelvorRegKey* m_pMachine = nullptr;
  CKelvorRegKey *m_pGPS = nullptr, *m_pQYJ = nullptr, *m_pKV83 = nullptr, *m_pKV655 = nullptr, *m_pKV635 = nullptr,
                *m_pKV755 = nullptr, *m_pWQ755 = nullptr, *m_pUW755 = nullptr, *m_pQJ655 = nullptr,
                *m_pPB83 = nullptr, *m_pLaser = nullptr;
};

// The two types for which the tests expect the excavator layout: no orientation block, but entries
// in KV635 and PB83.
bool IsExcavator(int type) { return type == 25 || type == 37; }

// Which sections and blocks exist, for every machine type (and two codes outside the list).
TEST_F(SensorSections, EntryCountsFollowTheMachineType) {
  // Runs one code past each end of the list, 22 and 40. Both are expected to get the ordinary
  // non-excavator layout, so an unknown type still has usable sections.
  for (int type = 22; type <= 40; ++type) {
    SCOPED_TRACE("machine type " + std::to_string(type));
    Declare({static_cast<BYTE>(type)});
    const bool excavator = IsExcavator(type);
    // 15 general, 5 pitch, 9 orientation (not on excavators), 1 generic-only, 14 accuracy, 36 total
    // station, 2 of the serial handlers.
    EXPECT_EQ(Names(m_pGPS).size(), 15u + 5 + (excavator ? 0 : 9) + (type == 34 ? 1 : 0) + 14 + 36 + 2);
    // The total alone could hide one block missing and another too many, so one entry of each
    // conditional block is looked up as well.
    EXPECT_EQ(m_pGPS->FindEntry(GPS::OrientationIntervalLength) != nullptr, !excavator);
    EXPECT_EQ(m_pGPS->FindEntry(GPS::UseFixedPitch) != nullptr, type == 34);
    EXPECT_EQ(Names(m_pQYJ).size(), 2u);
    EXPECT_EQ(Names(m_pLaser).size(), 7u);
    EXPECT_EQ(Names(m_pKV83).size(), excavator ? 8u : 7u);
    EXPECT_EQ(Names(m_pKV655).size(), excavator ? 15u : 1u);
    EXPECT_EQ(Names(m_pKV635).size(), excavator ? 2u : 0u);
    EXPECT_EQ(Names(m_pKV755).size(), excavator ? 4u : 14u);
    EXPECT_EQ(Names(m_pWQ755).size(), excavator ? 0u : 1u);
    EXPECT_EQ(Names(m_pUW755).size(), excavator ? 0u : 5u);
    EXPECT_EQ(Names(m_pQJ655).size(), excavator ? 0u : 3u);
    EXPECT_EQ(Names(m_pPB83).size(), excavator ? 2u : 0u);
    // Clears the root so that the next type can declare "Machine" again from nothing; otherwise
    // entries of this type could count towards the next.
    m_root.DeleteTree();
  }
}

// Block order and the entries declared outside the tables keep their places.
TEST_F(SensorSections, BlocksKeepTheirOrder) {
  // Type 34 has the fullest GPS section, as it gets both the orientation block and the
  // generic-only entry: 15 + 5 + 9 + 1 + 14 + 36 + 2 = 82. The indexes below are the block starts
  // that follow from these sizes: 15, 20, 29, 30, 44 and 80.
  Declare({34});
  std::vector<std::string> gps = Names(m_pGPS);
  ASSERT_EQ(gps.size(), 82u);
  EXPECT_EQ(gps[0], "GPSCommPort");
  EXPECT_EQ(gps[15], "KQRsOnGPSBus");
  EXPECT_EQ(gps[20], "OrientationIntervalLength");
  EXPECT_EQ(gps[29], "UseFixedPitch");
  EXPECT_EQ(gps[30], "AntennaType");
  EXPECT_EQ(gps[44], "GPSTrackingLoopIsLowDynamics");
  EXPECT_EQ(gps[77], "BenchMaximum3DPosDeviation");
  EXPECT_EQ(gps[79], "MissingPositionAllowance");
  // The index stored in the id matches the position in this fullest layout. On a type that lacks a
  // block the entry sits earlier, so the index cannot be used as a position there.
  EXPECT_EQ(GPS::MissingPositionAllowance.m_wIndex, 79);
  EXPECT_EQ(gps[80], "GPSRecordingOn");
  EXPECT_EQ(gps[81], "BenchHeightAdjustment");
  EXPECT_EQ(Names(m_pLaser)[2], "TopOfLaserToMastTop");

  // The four filter entries close the section at positions 10 to 13, behind ten entries that
  // excavators do not get. For type 25 below, the same four are all that is left.
  const std::vector<std::string> bladeTilt = Names(m_pKV755);
  EXPECT_EQ(bladeTilt.front(), "TiltCalibrationValue");
  EXPECT_EQ(bladeTilt[10], "KV755FilterCutOffFreq_05Nov2007");
  EXPECT_EQ(bladeTilt.back(), "KV755LagDervFilterCutOffFreq_05Nov2007");
  EXPECT_EQ(Names(m_pKV83).front(), "PitchSensorCornerFrequency");
  m_root.DeleteTree();

  // Without the nine orientation entries and the generic-only one, AntennaType moves from position
  // 30 to 20, directly behind the pitch block.
  Declare({25});
  gps = Names(m_pGPS);
  EXPECT_EQ(gps[20], "AntennaType");
  EXPECT_EQ(Names(m_pKV755), (std::vector<std::string>{"KV755FilterCutOffFreq_05Nov2007",
                                                        "KV755MaxRateOfChangeDegPerSec_05Nov2007",
                                                        "KV755LagDervGain_05Nov2007",
                                                        "KV755LagDervFilterCutOffFreq_05Nov2007"}));
  EXPECT_EQ(Names(m_pKV83).front(), "CalibrationRotationTolerance");
  EXPECT_EQ(Names(m_pKV655).front(), "FilterBadPackets");
  EXPECT_EQ(Names(m_pPB83), (std::vector<std::string>{"BoomEncoderLookupTable", "StickEncoderLookupTable"}));
}

// The defaults that depend on the machine type and the brand. Orientation values are -1 where
// the block is not declared.
TEST_F(SensorSections, ConditionalDefaults) {
  struct Case {
    int type;
    bool brand2;
    bool kqrsOnBus;
    double pitchLength, pitchLowAccuracy, orientationLength;
    int orientationCount;
    double orientationLowAccuracy;
    DWORD antenna;
    bool lowDynamics;
    BYTE mainfallInverted;
    double tiltFilterCutOff;
  };
  // Brand 2 changes two defaults in the types tested with it (24, 33 and 36): KQRsOnGPSBus turns
  // false and MainfallSensorInverted turns 0. Type 36 has shorter intervals, with low accuracy
  // lengths of 0.9 instead of 1.5. Types 29 to 32 and 39 shorten only the orientation length and
  // count, to 0.3 and 3, and keep 1.5 for low accuracy.
  const Case cases[] = {
      {23, false, true, 0.5, 1.5, 0.5, 5, 1.5, 65535, false, 1, 0.8995},
      {24, false, true, 0.5, 1.5, 0.5, 5, 1.5, 65535, false, 1, 0.8995},
      {24, true, false, 0.5, 1.5, 0.5, 5, 1.5, 65535, false, 0, 0.8995},
      {25, false, false, 0.5, 1.5, -1, -1, -1, 65535, true, 255, 0.8995},
      {26, false, true, 0.5, 1.5, 0.5, 5, 1.5, 65535, false, 1, 0.8995},
      {27, false, true, 0.5, 1.5, 0.5, 5, 1.5, 65535, false, 1, 0.8995},
      {28, false, true, 0.5, 1.5, 0.5, 5, 1.5, 65535, false, 1, 0.8995},
      {29, false, true, 0.5, 1.5, 0.3, 3, 1.5, 65535, false, 1, 0.8995},
      {30, false, true, 0.5, 1.5, 0.3, 3, 1.5, 65535, false, 1, 0.8995},
      {31, false, true, 0.5, 1.5, 0.3, 3, 1.5, 65535, false, 1, 0.8995},
      {32, false, false, 0.5, 1.5, 0.3, 3, 1.5, 65535, false, 1, 0.8995},
      {33, false, true, 0.5, 1.5, 0.5, 5, 1.5, 85, false, 1, 0.8995},
      {33, true, false, 0.5, 1.5, 0.5, 5, 1.5, 85, false, 0, 0.8995},
      {34, false, true, 0.5, 1.5, 0.5, 5, 1.5, 65535, false, 1, 0.8995},
      {35, false, true, 0.5, 1.5, 0.5, 5, 1.5, 65535, false, 1, 0.8995},
      {36, false, true, 0.3, 0.9, 0.3, 5, 0.9, 65535, false, 1, 0.2995},
      {36, true, false, 0.3, 0.9, 0.3, 5, 0.9, 65535, false, 0, 0.2995},
      {37, false, false, 0.5, 1.5, -1, -1, -1, 65535, true, 255, 0.8995},
      {38, false, true, 0.5, 1.5, 0.5, 5, 1.5, 65535, false, 1, 0.8995},
      {39, false, false, 0.5, 1.5, 0.3, 3, 1.5, 65535, false, 1, 0.8995},
      {40, false, true, 0.5, 1.5, 0.5, 5, 1.5, 65535, false, 1, 0.8995},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("machine type " + std::to_string(c.type) + (c.brand2 ? ", brand 2" : ""));
    Declare({static_cast<BYTE>(c.type), c.brand2});
    EXPECT_EQ(Typed<bool>(m_pGPS, GPS::KQRsOnGPSBus)->GetDefault(), c.kqrsOnBus);
    EXPECT_EQ(DefaultDouble(m_pGPS, GPS::PitchIntervalLength), c.pitchLength);
    EXPECT_EQ(DefaultDouble(m_pGPS, GPS::PitchLowAccuracyIntervalLength), c.pitchLowAccuracy);
    EXPECT_EQ(DefaultDouble(m_pGPS, GPS::OrientationIntervalLength), c.orientationLength);
    // The orientation count is a BYTE and cannot hold -1. The conditional expression below
    // promotes it to int, so an undeclared entry compares equal to the -1 in the table without
    // being confused with a stored 255.
    const auto* count = Typed<BYTE>(m_pGPS, GPS::OrientationIntervalCount);
    EXPECT_EQ(count ? count->GetDefault() : -1, c.orientationCount);
    EXPECT_EQ(DefaultDouble(m_pGPS, GPS::OrientationLowAccuracyIntervalLength), c.orientationLowAccuracy);
    EXPECT_EQ(Typed<DWORD>(m_pGPS, GPS::AntennaType)->GetDefault(), c.antenna);
    EXPECT_EQ(Typed<bool>(m_pGPS, GPS::GPSTrackingLoopIsLowDynamics)->GetDefault(), c.lowDynamics);
    const auto* mainfall = Typed<BYTE>(m_pKV755, KV755Tilt::MainfallSensorInverted);
    // Here 255 means not declared, since the table column is a BYTE; real defaults in this test
    // are 0 or 1.
    EXPECT_EQ(mainfall ? mainfall->GetDefault() : 255, c.mainfallInverted);
    EXPECT_EQ(DefaultDouble(m_pKV755, KV755Tilt::KV755FilterCutOffFreq_05Nov2007), c.tiltFilterCutOff);
    m_root.DeleteTree();
  }
}

// Valid and warning ranges where they are not the same, or depend on jxo mode or on pi.
TEST_F(SensorSections, RangesRefuseAndWarn) {
  // The limits and defaults are compared without tolerance, so this expression has to give exactly
  // the same double as the one the schema uses. A rounded literal could put 2 pi + 1 just outside
  // its own limit.
  const double pi = 4 * std::atan(1.0);
  // Indexes the sections array in the loop below; both must keep the same order.
  enum ESection { eGPS, eKV755, eQJ655, eUW755, eKV83 };
  struct Case {
    ESection section;
    const CRegEntryID* id;
    bool jxo;
    double value;
    bool valid, warns;
  };
  // A value may be valid and still warn: a PitchIntervalCount of 2 is accepted with a warning,
  // while 1 is refused. The limits themselves count as inside, as 2 pi + 1 shows against 2 pi +
  // 1.001. For nullable doubles 1e308 means "not set" and passes without a warning although it is
  // far above the upper limit, where 10001 is refused for LastQYJStationInstHeight.
  const Case cases[] = {
      {eGPS, &GPS::GPSCommPort, false, 5, true, false},
      {eGPS, &GPS::GPSCommPort, false, 7, false, true},
      {eGPS, &GPS::GPSCommPort, true, 5, false, true},
      {eGPS, &GPS::GPSCommPort, true, 3, true, false},
      {eGPS, &GPS::GPSCommPort, true, 0, false, true},
      {eGPS, &GPS::PitchIntervalCount, false, 2, true, true},
      {eGPS, &GPS::PitchIntervalCount, false, 1, false, true},
      {eGPS, &GPS::BenchMaximumCEDeviation, false, 50, true, true},
      {eGPS, &GPS::BenchMaximumCEDeviation, false, 100.5, false, true},
      {eGPS, &GPS::LastSearchWindowTop, false, 2 * pi + 1, true, false},
      {eGPS, &GPS::LastSearchWindowTop, false, 2 * pi + 1.001, false, true},
      {eGPS, &GPS::BenchMaximumTiltDeviation, false, pi / 4, true, false},
      {eGPS, &GPS::BenchMaximumTiltDeviation, false, 0.8, false, true},
      {eGPS, &GPS::OrientationIntervalLength, false, 50, true, true},
      {eGPS, &GPS::MinimumSatellitesForPDOPCalculation, false, 0, true, true},
      {eGPS, &GPS::SkyPlotDataRequestIntervalInSeconds, false, 36001, false, true},
      {eGPS, &GPS::LastQYJStationInstHeight, false, 1e308, true, false},
      {eGPS, &GPS::LastQYJStationInstHeight, false, 10001, false, true},
      {eKV755, &KV755Tilt::TiltCalibrationValue, false, -pi, true, false},
      {eKV755, &KV755Tilt::TiltCalibrationValue, false, 3.15, false, true},
      {eKV83, &KV83::ValveCalSensitivity, false, 0, true, true},
      {eKV83, &KV83::MeasurementsToAverage, false, 31, true, true},
      {eQJ655, &QJ655::LeftQJ655StrikeHeightAt1DBench, false, 1e8, true, false},
      {eQJ655, &QJ655::RightQJ655StrikeHeightAt1DBench, false, 1.0000001e8, false, true},
      {eQJ655, &QJ655::LeftQJ655StrikeHeightAt1DBench, false, -10000, true, false},
      {eQJ655, &QJ655::LeftQJ655StrikeHeightAt1DBench, false, -10000.5, false, true},
      {eQJ655, &QJ655::LeftQJ655StrikeHeightAt1DBench, false, 1e308, true, false},
      {eUW755, &UW755::LeftElectricMastExtensionAtBottom, false, 10000, true, false},
      {eUW755, &UW755::RightElectricMastExtensionAtBottom, false, 10001, false, true},
      {eUW755, &UW755::MaxQYJEMExtension, false, 5, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.id->m_pszName) + " = " + std::to_string(c.value) + (c.jxo ? " in jxo mode" : ""));
    // Type 24 is not an excavator, so the orientation, tilt, UW755 and QJ655 entries named in the
    // table exist. Jxo mode is read at declaration time, which is why every case declares anew.
    Declare({24, false, c.jxo});
    // Built inside the loop because Declare has just replaced the section pointers.
    const CKelvorRegKey* sections[] = {m_pGPS, m_pKV755, m_pQJ655, m_pUW755, m_pKV83};
    CRegEntryBase* entry = sections[c.section]->FindEntry(*c.id);
    ASSERT_NE(entry, nullptr);
    // Finds the value type of the entry at run time, as one table serves doubles, bytes and
    // DWORDs. Nullable doubles are expected to take this first branch. The casts further down lose
    // nothing only while the table gives integer entries whole values that fit their type.
    if (auto* d = dynamic_cast<CRegEntry<double>*>(entry)) {
      EXPECT_EQ(d->IsInRange(c.value), c.valid);
      EXPECT_EQ(d->IsOutsideWarningRange(c.value), c.warns);
    } else if (auto* b = dynamic_cast<CRegEntry<BYTE>*>(entry)) {
      EXPECT_EQ(b->IsInRange(static_cast<BYTE>(c.value)), c.valid);
      EXPECT_EQ(b->IsOutsideWarningRange(static_cast<BYTE>(c.value)), c.warns);
    } else if (auto* u = dynamic_cast<CRegEntry<DWORD>*>(entry)) {
      EXPECT_EQ(u->IsInRange(static_cast<DWORD>(c.value)), c.valid);
      EXPECT_EQ(u->IsOutsideWarningRange(static_cast<DWORD>(c.value)), c.warns);
    } else {
      ADD_FAILURE() << "unexpected entry type " << entry->GetTypeName();
    }
    m_root.DeleteTree();
  }
}

// Types and the defaults that the tables cannot show as one number.
TEST_F(SensorSections, TypesAndCompositeDefaults) {
  Declare({24});
  const double pi = 4 * std::atan(1.0);
  EXPECT_EQ(DefaultDouble(m_pGPS, GPS::LastSearchWindowTop), 2 * pi + 1);
  EXPECT_EQ(DefaultDouble(m_pGPS, GPS::FullSearchWindowBottom), pi);
  EXPECT_EQ(DefaultDouble(m_pGPS, GPS::FullSearchWindowRight), 2 * pi);
  EXPECT_EQ(Typed<C3DCoord>(m_pGPS, GPS::LastQYJStationCoord)->GetDefault(), (C3DCoord{1e308, 1e308, 1e308}));
  EXPECT_EQ(Typed<C3DCoord>(m_pGPS, GPS::BenchMaximum3DPosDeviation)->GetDefault(), (C3DCoord{0.015, 0.015, 0.03}));
  EXPECT_EQ(Typed<C3DCoord>(m_pLaser, LaserReceiver::TopOfLaserToMastTop)->GetDefault(), (C3DCoord{0, 0, 0.1665}));
  // The derived type matters here: a plain double entry would have the same value type but would
  // not accept 1e308 as "not set".
  EXPECT_NE(dynamic_cast<CRegEntryNullableDouble*>(m_pGPS->FindEntry(GPS::LastQYJStationInstHeight)), nullptr);
  EXPECT_NE(dynamic_cast<CRegEntryNullableDouble*>(m_pQJ655->FindEntry(QJ655::LeftQJ655StrikeHeightAt1DBench)),
            nullptr);

  struct TypeCase {
    const CKelvorRegKey* key;
    const CRegEntryID* id;
    DWORD code;
  };
  // This array copies the section pointers of the Declare above, so it has to be used up before
  // the DeleteTree that follows the loop.
  const TypeCase types[] = {
      {m_pGPS, &GPS::GPSFixedBaselineTest, 1},
      {m_pGPS, &GPS::GPSCommPort, 2},
      {m_pGPS, &GPS::LowAccPositionIndex, 3},
      {m_pGPS, &GPS::SkyPlotDataRequestIntervalInSeconds, 4},
      {m_pGPS, &GPS::SkyPlotAlmanacMaximumAgeDays, 5},
      {m_pGPS, &GPS::SkyPlotRedrawOnReceiverLLHDeltaAngles, 6},
      {m_pGPS, &GPS::PitchBuffer, 10},
      {m_pGPS, &GPS::OrientationBuffer, 10},
      {m_pGPS, &GPS::LastQYJStationCoord, 11},
      {m_pLaser, &LaserReceiver::TopOfLaserToMastTop, 11},
      {m_pKV83, &KV83::PitchSensorCornerFrequency, 4},
      {m_pKV755, &KV755Tilt::MainfallSensorInverted, 2},
  };
  for (const TypeCase& t : types) {
    SCOPED_TRACE(t.id->m_pszName);
    ASSERT_NE(t.key->FindEntry(*t.id), nullptr);
    EXPECT_EQ(t.key->FindEntry(*t.id)->GetTypeCode(), t.code);
  }
  m_root.DeleteTree();

  // The lookup tables and the KV655 timeout exist only on excavators, so they need a second
  // declaration.
  Declare({37});
  EXPECT_EQ(m_pPB83->FindEntry(PB83::BoomEncoderLookupTable)->GetTypeCode(), 15u);
  EXPECT_EQ(m_pKV655->FindEntry(KV655::KV655NoDataTimeout)->GetTypeCode(), 4u);
}

// The serial GNSS receiver's and total station's own keys, on every machine type: recording off
// and no bench height adjustment on a fresh registry, and the adjustment kept within 10 km.
TEST_F(SensorSections, TheSerialHandlersRecordingAndBenchAdjustmentAreDeclared) {
  std::vector<std::string> keyNames;  // one empty registry key per machine type
  // Declare keeps the name by pointer. The reserve stops the vector from moving its strings, since
  // a short string stores its characters inside the object and c_str() would change with a move.
  // The number must cover all passes of the loop.
  keyNames.reserve(4);
  for (BYTE type : {23, 24, 25, 34}) {
    SCOPED_TRACE("machine type " + std::to_string(type));
    // The hive lasts for the whole test, so a name of its own gives each type a key in which no
    // earlier pass has stored values. CreateAndValidate can then report 1, filled, every time.
    keyNames.push_back("Machine" + std::to_string(type));
    Declare({type}, keyNames.back().c_str());
    const auto* recording = Typed<bool>(m_pGPS, GPS::GPSRecordingOn);
    const auto* bench = Typed<double>(m_pGPS, GPS::BenchHeightAdjustment);
    ASSERT_NE(recording, nullptr);
    ASSERT_NE(bench, nullptr);
    EXPECT_FALSE(recording->GetDefault());
    EXPECT_EQ(bench->GetDefault(), 0.0);
    EXPECT_TRUE(bench->IsInRange(-10000));
    EXPECT_TRUE(bench->IsInRange(10000));
    EXPECT_FALSE(bench->IsInRange(10000.5));
    EXPECT_FALSE(bench->IsInRange(-10000.5));
    EXPECT_EQ(m_root.CreateAndValidate(false), 1);
    EXPECT_FALSE(m_pGPS->GetBool(GPS::GPSRecordingOn));
    EXPECT_EQ(m_pGPS->GetDouble(GPS::BenchHeightAdjustment), 0.0);
    m_root.DeleteTree();
  }
}

// Only the two sonic tracer strike heights are reset with the transient settings.
TEST_F(SensorSections, StrikeHeightsAreInResetGroupA) {
  // The order is part of the check: left is declared before right. Type 25 below has no QJ655
  // entries, so its group A must come out empty after the same Declare call.
  Declare({24});
  ASSERT_EQ(m_groups.m_groupA.size(), 2u);
  EXPECT_STREQ(m_groups.m_groupA[0]->GetName(), "LeftQJ655StrikeHeightAt1DBench");
  EXPECT_STREQ(m_groups.m_groupA[1]->GetName(), "RightQJ655StrikeHeightAt1DBench");
  EXPECT_TRUE(m_groups.m_groupB.empty());
  EXPECT_TRUE(m_groups.m_groupC.empty());
  m_root.DeleteTree();

  Declare({25});
  EXPECT_TRUE(m_groups.m_groupA.empty());
}

// Every default lies inside its own valid range: an empty registry is filled (1) and then reads
// back as valid (0) on every machine type, and the unstored search window reads 2 pi + 1.
TEST_F(SensorSections, DefaultsValidateOnEveryMachineType) {
  std::vector<std::string> keyNames;  // one empty registry key per machine type
  // One slot for each type from 23 to 39, so that the name pointers given to Declare stay valid as
  // in the test above.
  keyNames.reserve(17);
  for (int type = 23; type <= 39; ++type) {
    SCOPED_TRACE("machine type " + std::to_string(type));
    keyNames.push_back("Machine" + std::to_string(type));
    Declare({static_cast<BYTE>(type)}, keyNames.back().c_str());
    EXPECT_EQ(m_root.CreateAndValidate(false), 1);
    // The second pass reads what the first one wrote. A default outside its own range, or one that
    // changes when stored and read, would keep this from returning 0.
    EXPECT_EQ(m_root.CreateAndValidate(false), 0);
    EXPECT_EQ(m_pGPS->GetDouble(GPS::LastSearchWindowTop), 2 * (4 * std::atan(1.0)) + 1);
    EXPECT_EQ(m_pGPS->GetCoord(GPS::BenchMaximum3DPosDeviation), (C3DCoord{0.015, 0.015, 0.03}));
    m_root.DeleteTree();
  }
}

// The body sensor calibration angles are key-store keys, declared only on excavating machines.
TEST_F(SensorSections, KV635CalibrationKeysOnlyForExcavators) {
  store::CAppSettings& keyStore = store::GetAppSettings();
  // The key store is global and may already hold keys from other tests in the process, so the
  // check compares with the count before Declare rather than with a fixed number.
  const LONG before = keyStore.GetEntryCount();
  Declare({24});
  EXPECT_EQ(keyStore.GetEntryCount(), before);
  m_root.DeleteTree();

  Declare({37});
  const double pi = 4 * std::atan(1.0);
  for (const char* name : {kKV635PitchCalibrationAngleKey, kKV635RollCalibrationAngleKey}) {
    SCOPED_TRACE(name);
    store::CKeyID<double> key;
    ASSERT_TRUE(key.Find(keyStore, name));
    EXPECT_EQ(key.GetValue(), 0);
    // Compares default, limits and warning limits in one go: 0, then plus or minus pi / 2, then
    // plus or minus pi / 4. Below, pi / 2 itself is in range and 1.6 is just beyond it, as pi / 2
    // is about 1.5708.
    EXPECT_EQ(key.GetAttributes(), store::MakeKeyAttributes(0, -pi / 2, pi / 2, -pi / 4, pi / 4));
    EXPECT_TRUE(key.IsValueInRange(pi / 2));
    EXPECT_FALSE(key.IsValueInRange(1.6));
  }
  EXPECT_EQ(Names(m_pKV635),
            (std::vector<std::string>{"KV635PitchMeasurementsToAverage", "KV635RollMeasurementsToAverage"}));
}

}  // namespace
