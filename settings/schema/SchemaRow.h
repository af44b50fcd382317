#pragma once
// The settings schema as data. Every section is declared from one or more tables of rows, one
// row per registry entry in declaration order (the order fixes each entry's index in its key).
// A row gives the entry's identifier, value type, default and, for ranged entries, the warning
// and valid ranges in the order warning low, warning high, valid minimum, valid maximum:
//
//   {&CommonApplication::BeeperVolume, ERegType::Byte, 1, Limits(0, 100, 0, 100)},
//   {&Coverage::TerrainRecordingMode, ERegType::Byte, 0, Limits(0, 8, 0, 8), eResetGroupB},
//   {&Lightbars::VerticalThreshold, ERegType::Double, Units(0.05, 0.2), Limits(0, 12.5, 0, 12.5)},
//
// Defaults and limits that depend on the machine type, the brand or the control box are rules:
// plain functions of the build context. Blocks of entries that exist only for some machine
// types are separate tables, declared or not by the section's declarer.

#include <functional>
#include <span>
#include <string>
#include <vector>

#include "settings/RegKey.h"

enum class ERegType : BYTE {
  Bool,             // CRegEntry<bool>, code 1
  Byte,             // CRegEntry<BYTE>, code 2
  NullableByte,     // 255 means no value, code 2
  Int32,            // code 3
  Long32,           // code 3
  UInt32,           // code 4
  UInt16,           // code 5
  Double,           // code 6
  NullableDouble,   // 1e308 means no value, code 6
  String,           // code 7
  Extent,           // CYawExtent, code 9
  CoordList,        // deque of C3DCoord, code 10
  Coord,            // C3DCoord, code 11
  UInt64,           // code 12
  ReceiverRecords,  // vector of CReceiverConfigurationRecord, code 13
  KV655,            // CKV655CalibrationObservations, code 14
  Blob,             // CRegistryBlob, code 15
  StampedBlob,      // CRegistryTimestampedBlob, code 16
  DeviceSet,        // CDeviceSet, code 18
};

// Row flags: the reset group (at most one) and the serial port number rule.
enum ESchemaRowFlags : BYTE {
  eNoResetGroup = 0,
  eResetGroupA = 1,
  eResetGroupB = 2,
  eResetGroupC = 3,
  eResetGroupMask = 3,
  // A serial port number: in jxo mode the warning high and the valid maximum become 3.
  eJxoPort = 4,
};

// Wide enough to hold every double and every 64-bit unsigned value exactly.
using SchemaNumber = long double;

// The largest unsigned 64-bit value, for the full-range uint64 limits.
inline constexpr SchemaNumber kSchemaUInt64Max = 18446744073709551615.0L;
// "No value" of doubles, coordinates and nullable doubles.
inline constexpr SchemaNumber kSchemaNoValue = 1e308;

class CSectionBuildContext;

using SchemaNumberRule = SchemaNumber (*)(CSectionBuildContext& context);
using SchemaTextRule = std::string (*)(CSectionBuildContext& context);

struct SchemaDefault {
  SchemaNumber m_number = 0;
  SchemaNumber m_feet = 0;  // with m_bUnitsRule: m_number metres, or m_feet feet
  bool m_bUnitsRule = false;
  const char* m_pszText = nullptr;
  SchemaNumberRule m_pfnRule = nullptr;
  SchemaTextRule m_pfnTextRule = nullptr;

  constexpr SchemaDefault() = default;
  // Plain numbers: a row's default column is usually just the number.
  constexpr SchemaDefault(SchemaNumber value) : m_number(value) {}  // NOLINT(google-explicit-constructor)
};

// A text default (string entries; other types ignore it).
constexpr SchemaDefault Text(const char* text) {
  SchemaDefault d;
  d.m_pszText = text;
  return d;
}
// "x m; y ft by the units rule": x when the language's default distance unit is metres, else
// y feet in metres for the language's foot.
constexpr SchemaDefault Units(SchemaNumber metres, SchemaNumber feet) {
  SchemaDefault d;
  d.m_number = metres;
  d.m_feet = feet;
  d.m_bUnitsRule = true;
  return d;
}
constexpr SchemaDefault Rule(SchemaNumberRule rule) {
  SchemaDefault d;
  d.m_pfnRule = rule;
  return d;
}
constexpr SchemaDefault TextRule(SchemaTextRule rule) {
  SchemaDefault d;
  d.m_pfnTextRule = rule;
  return d;
}
// No value (kNoValueDefault): 1e308 for doubles and all three coordinates, 255 for nullable bytes.
inline constexpr SchemaDefault kNoValueDefault = SchemaDefault(kSchemaNoValue);
// Empty texts, blobs, lists and sets.
inline constexpr SchemaDefault kEmptyDefault = SchemaDefault();

struct SchemaLimits {
  SchemaNumber m_warnLow = 0;
  SchemaNumber m_warnHigh = 0;
  SchemaNumber m_min = 0;
  SchemaNumber m_max = 0;
  bool m_bPresent = false;
};
inline constexpr SchemaLimits kNoLimits{};
constexpr SchemaLimits Limits(SchemaNumber warnLow, SchemaNumber warnHigh, SchemaNumber min, SchemaNumber max) {
  return SchemaLimits{warnLow, warnHigh, min, max, true};
}

using SchemaLimitsRule = SchemaLimits (*)(CSectionBuildContext& context);
using SchemaCondition = bool (*)(CSectionBuildContext& context);

struct SchemaRow {
  CRegEntryID* m_pID;
  ERegType m_type;
  SchemaDefault m_default;
  SchemaLimits m_limits = kNoLimits;
  BYTE m_flags = 0;
  // Limits that depend on the context; replaces m_limits when set.
  SchemaLimitsRule m_pfnLimits = nullptr;
  // A row declared only when this holds.
  SchemaCondition m_pfnWhen = nullptr;
};

// The registry object's three reset groups (A reset at every reset of transient settings, B and
// C only at full resets).
struct CResetGroups {
  std::vector<CRegEntryBase*> m_groupA;
  std::vector<CRegEntryBase*> m_groupB;
  std::vector<CRegEntryBase*> m_groupC;
  void Clear() {
    m_groupA.clear();
    m_groupB.clear();
    m_groupC.clear();
  }
};

// The facts one rebuild of the sections declares from, shared by all declarations of that
// rebuild. The two stored values are read on first use and then cached.
class CSectionBuildContext {
 public:
  struct Facts {
    // Read the stored Machine\MachineType and Machine\Dimensions\MastMountingLocation bytes.
    std::function<BYTE()> m_readMachineType;
    std::function<BYTE()> m_readMastMountingLocation;
    bool m_bBrand2 = false;
    bool m_bJxoMode = false;
    LONG m_controlBoxType = 1;
    // 0 US survey foot, 1 metres, 2 international foot.
    int m_languageDistanceUnits = 1;
  };

  CSectionBuildContext(Facts facts, CResetGroups* groups) : m_facts(std::move(facts)), m_pGroups(groups) {}

  BYTE StoredMachineType();
  bool MastMountingLocationIsNot4();
  bool IsBrand2() const { return m_facts.m_bBrand2; }
  bool IsJxoMode() const { return m_facts.m_bJxoMode; }
  LONG ControlBoxType() const { return m_facts.m_controlBoxType; }
  int LanguageDistanceUnits() const { return m_facts.m_languageDistanceUnits; }

  // The units rule: metres, or feet converted to metres for the language's foot.
  double UnitsDefault(SchemaNumber metres, SchemaNumber feet) const;

  void AddToResetGroup(CRegEntryBase* entry, BYTE group);

 private:
  Facts m_facts;
  CResetGroups* m_pGroups;
  int m_machineType = -1;
  int m_mastMountingLocation = -1;
};

// The facts of this run: brand and jxo mode from the process-wide values, the control box type
// from the platform and the distance unit from the loaded language resources.
CSectionBuildContext::Facts MakeRunFacts(std::function<BYTE()> readMachineType,
                                         std::function<BYTE()> readMastMountingLocation);

// Declares the rows' entries on key, in order, and files each into its reset group.
void DeclareRows(CKelvorRegKey* key, CSectionBuildContext& context, std::span<const SchemaRow> rows);

// pi as 4*atan(1), the value every angle default and limit of the schema is computed from.
double SchemaPi();
