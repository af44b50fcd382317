#include "settings/schema/SchemaRow.h"

#include <cmath>

#include "SharedLib/platform/ControlBox.h"
#include "settings/schema/LanguageUnits.h"
#include "settings/schema/ProgramFacts.h"

namespace {

// Feet per metre of the two feet the units rule knows.
constexpr double kUSSurveyFeetPerMetre = 3.28083333333;
constexpr double kInternationalFeetPerMetre = 3.28083989501;

template <class T>
T As(SchemaNumber value) {
  return static_cast<T>(value);
}

template <class T>
void Add(CKelvorRegKey* key, CRegEntryID& id, const T& def, const SchemaLimits& limits, CRegEntryBase** entry) {
  if (limits.m_bPresent)
    *entry = key->AddEntry<T>(id, def, As<T>(limits.m_warnLow), As<T>(limits.m_warnHigh), As<T>(limits.m_min),
                              As<T>(limits.m_max));
  else
    *entry = key->AddEntry<T>(id, def);
}

template <class T>
void AddEmpty(CKelvorRegKey* key, CRegEntryID& id, CRegEntryBase** entry) {
  *entry = key->AddEntry<T>(id, T{});
}

}  // namespace

double SchemaPi() {
  static const double pi = 4 * std::atan(1.0);
  return pi;
}

BYTE CSectionBuildContext::StoredMachineType() {
  if (m_machineType < 0) m_machineType = m_facts.m_readMachineType ? m_facts.m_readMachineType() : 0;
  return static_cast<BYTE>(m_machineType);
}

bool CSectionBuildContext::MastMountingLocationIsNot4() {
  if (m_mastMountingLocation < 0)
    m_mastMountingLocation = m_facts.m_readMastMountingLocation ? m_facts.m_readMastMountingLocation() : 0;
  return m_mastMountingLocation != 4;
}

double CSectionBuildContext::UnitsDefault(SchemaNumber metres, SchemaNumber feet) const {
  switch (m_facts.m_languageDistanceUnits) {
    case 0:
      return static_cast<double>(feet) / kUSSurveyFeetPerMetre;
    case 2:
      return static_cast<double>(feet) / kInternationalFeetPerMetre;
    default:
      return static_cast<double>(metres);
  }
}

void CSectionBuildContext::AddToResetGroup(CRegEntryBase* entry, BYTE group) {
  if (!m_pGroups) return;
  switch (group & eResetGroupMask) {
    case eResetGroupA:
      m_pGroups->m_groupA.push_back(entry);
      break;
    case eResetGroupB:
      m_pGroups->m_groupB.push_back(entry);
      break;
    case eResetGroupC:
      m_pGroups->m_groupC.push_back(entry);
      break;
    default:
      break;
  }
}

CSectionBuildContext::Facts MakeRunFacts(std::function<BYTE()> readMachineType,
                                         std::function<BYTE()> readMastMountingLocation) {
  CSectionBuildContext::Facts facts;
  facts.m_readMachineType = std::move(readMachineType);
  facts.m_readMastMountingLocation = std::move(readMastMountingLocation);
  facts.m_bBrand2 = GetBrandCode() == 2;
  facts.m_bJxoMode = GetSystemTypeFlag();
  facts.m_controlBoxType = GetControlBoxType();
  facts.m_languageDistanceUnits = GetLanguageDefaultDistanceUnits();
  return facts;
}

void DeclareRows(CKelvorRegKey* key, CSectionBuildContext& context, std::span<const SchemaRow> rows) {
  for (const SchemaRow& row : rows) {
    if (row.m_pfnWhen && !row.m_pfnWhen(context)) continue;
    const SchemaDefault& d = row.m_default;
    SchemaNumber number = d.m_number;
    if (d.m_pfnRule)
      number = d.m_pfnRule(context);
    else if (d.m_bUnitsRule)
      number = context.UnitsDefault(d.m_number, d.m_feet);
    SchemaLimits limits = row.m_pfnLimits ? row.m_pfnLimits(context) : row.m_limits;
    if ((row.m_flags & eJxoPort) && context.IsJxoMode() && limits.m_bPresent) {
      limits.m_warnHigh = 3;
      limits.m_max = 3;
    }
    CRegEntryID& id = *row.m_pID;
    CRegEntryBase* entry = nullptr;
    switch (row.m_type) {
      case ERegType::Bool:
        Add<bool>(key, id, number != 0, limits, &entry);
        break;
      case ERegType::Byte:
        Add<BYTE>(key, id, As<BYTE>(number), limits, &entry);
        break;
      case ERegType::NullableByte: {
        const BYTE def = d.m_number == kSchemaNoValue && !d.m_pfnRule ? 255 : As<BYTE>(number);
        if (limits.m_bPresent)
          entry = key->AddNullableValue(id, def, As<BYTE>(limits.m_warnLow), As<BYTE>(limits.m_warnHigh),
                                        As<BYTE>(limits.m_min), As<BYTE>(limits.m_max));
        else
          entry = key->AddEntry<BYTE>(id, def);
        break;
      }
      case ERegType::Int32:
      case ERegType::Long32:
        Add<LONG>(key, id, As<LONG>(number), limits, &entry);
        break;
      case ERegType::UInt32:
        Add<DWORD>(key, id, As<DWORD>(number), limits, &entry);
        break;
      case ERegType::UInt16:
        Add<WORD>(key, id, As<WORD>(number), limits, &entry);
        break;
      case ERegType::Double:
        Add<double>(key, id, As<double>(number), limits, &entry);
        break;
      case ERegType::NullableDouble:
        if (limits.m_bPresent)
          entry = key->AddNullableDouble(id, As<double>(number), As<double>(limits.m_warnLow),
                                         As<double>(limits.m_warnHigh), As<double>(limits.m_min),
                                         As<double>(limits.m_max));
        else
          entry = key->AddEntry<double>(id, As<double>(number));
        break;
      case ERegType::String: {
        std::string text;
        if (d.m_pfnTextRule)
          text = d.m_pfnTextRule(context);
        else if (d.m_pszText)
          text = d.m_pszText;
        entry = key->AddEntry<std::string>(id, text);
        break;
      }
      case ERegType::Extent:
        AddEmpty<CYawExtent>(key, id, &entry);
        break;
      case ERegType::CoordList:
        AddEmpty<std::deque<C3DCoord>>(key, id, &entry);
        break;
      case ERegType::Coord: {
        const double v = As<double>(number);
        entry = key->AddEntry<C3DCoord>(id, C3DCoord{v, v, v});
        break;
      }
      case ERegType::UInt64:
        Add<ULONGLONG>(key, id, As<ULONGLONG>(number), limits, &entry);
        break;
      case ERegType::ReceiverRecords:
        AddEmpty<std::vector<CReceiverConfigurationRecord>>(key, id, &entry);
        break;
      case ERegType::KV655:
        AddEmpty<CKV655CalibrationObservations>(key, id, &entry);
        break;
      case ERegType::Blob:
        AddEmpty<CRegistryBlob>(key, id, &entry);
        break;
      case ERegType::StampedBlob:
        AddEmpty<CRegistryTimestampedBlob>(key, id, &entry);
        break;
      case ERegType::DeviceSet:
        AddEmpty<CDeviceSet>(key, id, &entry);
        break;
    }
    if (entry) context.AddToResetGroup(entry, row.m_flags);
  }
}
