#include "Kelvor/wizard/OperatorOptions.h"

#include <algorithm>
#include <atomic>

#include "Kelvor/runscreen/ConfigListBox.h"
#include "Kelvor/sync/SharedOperations.h"
#include "SharedLib/app/RegistryAccessor.h"
#include "SharedLib/trace/Trace.h"
#include "settings/RegistryBlob.h"
#include "settings/registry/Registry.h"
#include "settings/schema/CommonSections.h"
#include "settings/schema/MachineCodes.h"

namespace {

struct SOptionRow {
  int m_nId;
  BYTE m_bDefault;
  BYTE m_bLevel;
  int m_nTextId;
};

// The option table in tree order: id, default (0 off, 1 on, 2 machine), level, text id.
const SOptionRow kOptionTable[] = {
    {0, 1, 0, 2684},     // "Configuration"
    {162, 1, 1, 20050},  // "Select Design"
    {115, 1, 2, 2724},   // "New Level"
    {116, 1, 2, 2725},   // "New Slope"
    {156, 1, 2, 3433},   // "New Map"
    {117, 1, 2, 2726},   // "Edit"
    {118, 1, 2, 2727},   // "Side Slope"
    {143, 1, 2, 2851},   // "Set 3D line width"
    {144, 1, 2, 2852},   // "Extend 3D line"
    {193, 1, 1, 2289},   // "Select/Create Bucket"
    {161, 1, 1, 20515},  // "Bench"
    {157, 1, 1, 20288},  // "Vertical Offset"
    {159, 1, 1, 20289},  // "Horizontal Offset"
    {179, 1, 1, 3352},   // "GPS Accuracy"
    {198, 1, 1, 117},    // "ZWJ Accuracy"
    {1, 1, 1, 1459},     // "Blade Wear"
    {158, 1, 1, 237},    // "Guidance Method"
    {131, 2, 2, 4054},   // "Select vertical guidance method"
    {7, 1, 3, 2476},     // "1 Point Center"
    {8, 1, 3, 2477},     // "1 Point Focus"
    {9, 1, 3, 2478},     // "2 Points Tips"
    {10, 0, 3, 2479},    // "1 Point Custom"
    {11, 0, 3, 2480},    // "2 Points Custom"
    {132, 1, 3, 2654},   // "3D + Lift"
    {133, 1, 3, 2655},   // "3D + Cross Slope"
    {12, 1, 3, 2687},    // "Avoid Overcut"
    {142, 0, 3, 2987},   // "Bench GPS"
    {151, 1, 3, 3165},   // "Automatic swap"
    {186, 1, 3, 4275},   // "Depth"
    {187, 1, 3, 4276},   // "Depth Slope"
    {213, 1, 3, 5297},   // "Depth Dual Slope"
    {188, 1, 3, 4277},   // "Profile"
    {223, 1, 3, 238},    // "Level and Sloping Planes"
    {224, 1, 3, 239},    // "Alignments with Profiles"
    {225, 1, 3, 240},    // "Pads/Pits"
    {226, 1, 3, 241},    // "Foundations and Footings"
    {211, 1, 3, 5304},   // "Select Methods"
    {217, 1, 1, 5425},   // "Linked Elevation Adjustment"
    {197, 1, 1, 1953},   // "Blade Roll"
    {13, 0, 1, 1685},    // "Increment Switch Adjustment"
    {202, 1, 1, 5199},   // "Grade Control Method"
    {194, 1, 1, 4349},   // "Measure Mode"
    {185, 1, 1, 72},     // "Increment Adjustment"
    {16, 2, 1, 1201},    // "Lightbar Scales"
    {17, 1, 2, 1377},    // "Vertical"
    {18, 1, 2, 1376},    // "Horizontal"
    {20, 1, 1, 1917},    // "On-Grade Tolerance"
    {21, 1, 1, 2073},    // "Display and Lightbar Brightness"
    {22, 1, 2, 1587},    // "Display Brightness"
    {23, 1, 2, 1598},    // "Lightbar Brightness"
    {215, 1, 2, 13},     // "Keypad Backlight Brightness"
    {35, 1, 1, 2044},    // "Zero Cable Encoders"
    {19, 1, 1, 20522},   // "Calibrate Sensors"
    {168, 1, 2, 1169},   // "Mainfall, blade slope and rotation sensors"
    {169, 1, 2, 1233},   // "Blade slope sensor"
    {170, 1, 2, 1230},   // "Blade pitch sensor"
    {171, 1, 2, 1238},   // "Blade rotation sensor"
    {172, 1, 2, 1202},   // "Mainfall sensor"
    {173, 1, 2, 3113},   // "Electric mast(s)"
    {167, 1, 2, 4039},   // "Linked UW755 Calibration"
    {24, 2, 1, 2488},    // "Map Recording"
    {176, 2, 2, 2485},   // "None"
    {25, 0, 2, 2482},    // "Coverage"
    {26, 0, 2, 2483},    // "Ripper"
    {27, 0, 2, 2486},    // "Radio coverage"
    {28, 0, 2, 2484},    // "Terrain"
    {29, 0, 2, 2523},    // "Cut/Fill"
    {153, 2, 2, 3242},   // "KZQ and coverage"
    {208, 2, 2, 5258},   // "Cut/Fill, KZQ and coverage"
    {210, 0, 2, 5270},   // "Record Points"
    {129, 0, 2, 2487},   // "Reset Map"
    {163, 1, 1, 3308},   // "KZQ Color Scales"
    {228, 0, 1, 6014},   // "Blade On Ground Adjustment"
    {30, 1, 1, 1699},    // "Valve Speed"
    {166, 1, 1, 4048},   // "Stability"
    {34, 0, 1, 2086},    // "Adjust Bolt Hole"
    {51, 0, 1, 2032},    // "Avoidance Zone"
    {36, 0, 1, 1203},    // "Text Items"
    {37, 0, 2, 2689},    // "Plan View"
    {38, 0, 2, 2690},    // "Cross Section View"
    {39, 0, 2, 2691},    // "Profile View"
    {40, 0, 2, 2692},    // "Text View 1"
    {41, 0, 2, 2693},    // "Text View 2"
    {189, 0, 2, 75},     // "Level View"
    {191, 2, 2, 77},     // "Split Cross Section and Profile View"
    {43, 0, 1, 1856},    // "Display Direction"
    {147, 0, 1, 3034},   // "ZB655 Connections"
    {42, 0, 1, 31},      // "Plan View"
    {52, 2, 1, 20569},   // "Beeper"
    {44, 0, 1, 1430},    // "Save Settings"
    {45, 0, 2, 1293},    // "Display Settings"
    {46, 0, 2, 1292},    // "Machine Settings"
    {47, 1, 1, 1431},    // "Restore Settings"
    {48, 1, 2, 1293},    // "Display Settings"
    {49, 1, 2, 1292},    // "Machine Settings"
    {53, 0, 1, 1393},    // "GPS Receiver Configuration"
    {199, 1, 2, 4450},   // "KQR CAN Bus"
    {196, 0, 1, 4385},   // "Select Radio Band"
    {200, 1, 1, 5000},   // "Synchronize Now"
    {54, 1, 1, 20070},   // "Diagnostics"
    {55, 1, 2, 1721},    // "GPS"
    {56, 0, 3, 2694},    // "Receiver Tests"
    {57, 0, 4, 2695},    // "Send Break"
    {58, 0, 4, 2696},    // "Restart Receiver"
    {145, 0, 4, 1855},   // "Get Identity"
    {59, 0, 4, 2697},    // "Hard Reset"
    {180, 1, 3, 47},     // "Sky Plot"
    {182, 0, 4, 63},     // "Edit GLONASS Ability"
    {127, 1, 2, 20173},  // "QYJ/ZWJ"
    {61, 0, 2, 1736},    // "Valves"
    {128, 0, 2, 1556},   // "Sensors"
    {66, 1, 2, 20106},   // "Recheck"
    {62, 0, 2, 2734},    // "Arm Sensors"
    {63, 0, 2, 2699},    // "Arm Positions"
    {64, 0, 2, 2700},    // "Arm Lengths"
    {65, 0, 2, 2701},    // "Machine Vectors"
    {67, 1, 0, 20072},   // "Installation"
    {68, 0, 1, 20226},   // "Machine Settings"
    {71, 0, 1, 20184},   // "Units"
    {72, 0, 2, 20224},   // "Distance"
    {73, 0, 2, 20225},   // "Speed"
    {74, 0, 2, 20237},   // "Grade"
    {75, 0, 2, 20236},   // "Cross Slope"
    {76, 0, 2, 20240},   // "Station Format"
    {219, 0, 2, 5470},   // "UTC Offset"
    {227, 0, 2, 20245},  // "Temperature"
    {77, 0, 1, 20306},   // "Machine Dimensions"
    {78, 0, 1, 2340},    // "GPS Radio Port"
    {126, 0, 1, 1396},   // "Control Box's Radio Port"
    {141, 1, 1, 2982},   // "Machine Radio Configuration"
    {79, 0, 1, 20156},   // "Lightbar Connections"
    {222, 0, 1, 5516},   // "Remote Base Configuration"
    {89, 0, 1, 20522},   // "Calibrate Sensors"
    {82, 0, 1, 2025},    // "Arm Sensor Connections"
    {195, 0, 1, 4364},   // "Laser Catcher Support"
    {214, 0, 1, 5298},   // "Cab Rotation Support"
    {81, 0, 1, 1670},    // "Valve Calibration"
    {216, 0, 1, 5424},   // "Dip Reduction"
    {212, 0, 1, 5310},   // "Cross Coupling"
    {155, 0, 1, 1131},   // "Valve Tune"
    {218, 0, 1, 5442},   // "Modem Settings"
    {201, 0, 1, 5001},   // "Quenrix Orvanet Settings"
    {164, 0, 1, 3421},   // "Production Reporting"
    {85, 0, 1, 20333},   // "Upgrade Firmware"
    {90, 1, 1, 20211},   // "Guidance Hours"
    {148, 0, 1, 20198},  // "Select Language"
    {87, 0, 1, 1217},    // "Operator Configuration"
    {91, 1, 0, 2704},    // "Softkeys"
    {92, 1, 1, 2705},    // "Blade / Bucket / Drum Tip"
    {149, 1, 1, 5303},   // "Sensors"
    {105, 1, 1, 2715},   // "Bucket"
    {106, 0, 2, 2716},   // "Modify"
    {107, 0, 2, 2717},   // "Create New"
    {108, 0, 2, 2718},   // "Delete"
    {93, 1, 1, 2269},    // "Direction"
    {110, 0, 2, 3210},   // "Direction Lock"
    {95, 2, 1, 20283},   // "H. Offset"
    {94, 1, 2, 2706},    // "Alignment"
    {96, 1, 1, 20287},   // "V. Offset"
    {97, 0, 2, 2707},    // "Working Surface"
    {98, 0, 3, 2708},    // "Design Surface"
    {99, 0, 3, 2709},    // "Reference Surface"
    {100, 0, 3, 2710},   // "Layered Lift"
    {101, 0, 3, 2711},   // "Perpendicular Lift"
    {102, 0, 3, 2712},   // "Vertical Lift"
    {154, 1, 1, 3270},   // "Proofing"
    {165, 0, 1, 2487},   // "Reset Map"
    {113, 1, 1, 2722},   // "Map Recording"
    {119, 1, 1, 1403},   // "QYJ/ZWJ"
    {175, 1, 2, 4053},   // "NK255 Target ID"
    {139, 2, 1, 1721},   // "GPS"
    {103, 1, 2, 2685},   // "Laser Transmitter"
    {3, 1, 3, 2686},     // "New Laser"
    {4, 0, 3, 2559},     // "Edit"
    {174, 1, 2, 3432},   // "Laser augmentation (on/off)"
    {15, 0, 2, 3422},    // "Edit GPS accuracy modes"
    {14, 1, 2, 2853},    // "Select GPS accuracy mode"
    {140, 1, 1, 2688},   // "Laser"
    {120, 1, 0, 2728},   // "Views"
    {121, 1, 1, 2729},   // "Plan View"
    {122, 1, 1, 2730},   // "Cross Section View"
    {123, 1, 1, 2731},   // "Profile View"
    {124, 1, 1, 2732},   // "Text View 1"
    {125, 1, 1, 2733},   // "Text View 2"
    {190, 1, 1, 4274},   // "Level View"
    {192, 2, 1, 76},     // "Split Cross Section and Profile View"
    {206, 1, 0, 2132},   // "Other"
    {207, 1, 1, 2133},   // "File Transfer"
    {203, 1, 2, 2126},   // "To USB Softkey"
    {220, 1, 2, 5510},   // "Add from USB Softkey"
    {221, 1, 2, 2129},   // "Overwrite from USB Softkey"
    {205, 0, 2, 2131},   // "Advanced Softkey"
};

// The groups that are hidden when none of their members is selected.
constexpr int kMemberGroups[] = {19, 21, 36, 44, 47, 71};
// The view options, which follow the list even in manager mode.
constexpr int kViewOptions[] = {121, 122, 123, 124, 125, 190, 192};

template <size_t N>
bool Contains(const int (&ids)[N], int id) {
  return std::find(std::begin(ids), std::end(ids), id) != std::end(ids);
}

}  // namespace

COperatorOptions::COperatorOptions(const SOperatorOptionsMachine& machine) : m_machine(machine) {
  m_anRecordOf.fill(-1);
  m_records.reserve(std::size(kOptionTable));
  for (const SOptionRow& row : kOptionTable) {
    SOperatorOptionRecord record;
    record.m_nId = row.m_nId;
    record.m_bDefault = row.m_bDefault;
    record.m_bLevel = row.m_bLevel;
    record.m_nTextId = row.m_nTextId;
    m_anRecordOf[static_cast<size_t>(row.m_nId)] = static_cast<short>(m_records.size());
    m_records.push_back(record);
  }
  // Texts of this run: options the dialog does not show, or shows with another text.
  ClearText(132);
  ClearText(133);
  if (machine.m_nBrand == 2)
    for (int id : {57, 78, 142, 174, 103, 3, 4}) ClearText(id);
  if (!machine.m_bAllowOnePointGPSBenching) ClearText(142);
  ClearText(35);
  if (IsExcavatorFamilyType(machine.m_nMachineType)) {
    SetText(191, 77);
    SetText(192, 76);
  } else {
    ClearText(191);
    ClearText(192);
  }
  if (machine.m_nControlBoxType == 1)
    for (int id : {206, 207, 203, 220, 221, 205, 215}) ClearText(id);
  std::vector<BYTE> defaults;
  SetDefaults(&defaults);
  std::copy(defaults.begin(), defaults.end(), m_abFlags.begin());
  if (IsCompactorFamilyType(machine.m_nMachineType) &&
      (machine.m_nIntelligentCompaction == 1 || machine.m_nIntelligentCompaction == 2)) {
    const auto brand = [&machine](UINT id) { return machine.m_brandStringId ? machine.m_brandStringId(id) : id; };
    SetText(153, static_cast<int>(brand(3242)));
    SetText(208, static_cast<int>(brand(5258)));
    SetText(163, static_cast<int>(brand(3308)));
  }
  // Parent links: the nearest preceding record of a lower level.
  std::vector<SOperatorOptionRecord*> stack;
  for (SOperatorOptionRecord& record : m_records) {
    while (!stack.empty() && stack.back()->m_bLevel >= record.m_bLevel) stack.pop_back();
    record.m_pParent = stack.empty() ? nullptr : stack.back();
    stack.push_back(&record);
  }
}

void COperatorOptions::ClearText(int id) { SetText(id, 0); }
void COperatorOptions::SetText(int id, int textId) {
  const short index = m_anRecordOf[static_cast<size_t>(id)];
  if (index >= 0) m_records[static_cast<size_t>(index)].m_nTextId = textId;
}

const SOperatorOptionRecord* COperatorOptions::FindRecord(int id) const {
  if (id < 0 || id >= kOperatorOptionCount) return nullptr;
  const short index = m_anRecordOf[static_cast<size_t>(id)];
  return index < 0 ? nullptr : &m_records[static_cast<size_t>(index)];
}

bool COperatorOptions::MachineDefault(int id) const {
  const int type = m_machine.m_nMachineType;
  if (id < 16 || id > 208) return true;
  switch (id) {
    case 16:
    case 95:
    case 131:
    case 139: return !(IsCompactorFamilyType(type) && m_machine.m_nIntelligentCompaction == 1);
    case 24:
    case 153:
    case 176:
    case 208: return IsCompactorFamilyType(type);
    case 52: return m_machine.m_nControlBoxType == 2;
    case 191:
    case 192: return IsExcavatorFamilyType(type);
    default: return true;
  }
}

void COperatorOptions::SetDefaults(std::vector<BYTE>* list) const {
  list->assign(kOperatorOptionCount, 0);
  for (const SOperatorOptionRecord& record : m_records) {
    BYTE flags = record.m_bDefault;
    if (flags == 2 && MachineDefault(record.m_nId)) flags |= 1;
    (*list)[static_cast<size_t>(record.m_nId)] = flags;
  }
}

void COperatorOptions::ApplyMachineDefaults(std::vector<BYTE>* list) const {
  std::lock_guard<std::mutex> guard(m_lock);
  list->assign(m_abFlags.begin(), m_abFlags.end());
  for (int id = 0; id < kOperatorOptionCount; ++id) {
    BYTE& flags = (*list)[static_cast<size_t>(id)];
    if (flags & 2) flags = static_cast<BYTE>((flags & ~1) | (MachineDefault(id) ? 1 : 0));
  }
}

std::vector<BYTE> COperatorOptions::GetFlags() const {
  std::lock_guard<std::mutex> guard(m_lock);
  return std::vector<BYTE>(m_abFlags.begin(), m_abFlags.end());
}

std::vector<BYTE> COperatorOptions::ToStoredForm() const {
  std::lock_guard<std::mutex> guard(m_lock);
  std::vector<BYTE> stored(2 + m_abFlags.size());
  stored[0] = static_cast<BYTE>(kOperatorOptionsHeader & 0xFF);
  stored[1] = static_cast<BYTE>(kOperatorOptionsHeader >> 8);
  std::copy(m_abFlags.begin(), m_abFlags.end(), stored.begin() + 2);
  return stored;
}

bool COperatorOptions::ApplyStoredForm(const std::vector<BYTE>& stored) {
  if (stored.size() <= 2) {
    WriteCategoryTrace(GetDefaultTraceCategory(), eTraceWarning,
                       "Setting Operator Options to default values as given options are empty");
    std::vector<BYTE> defaults;
    SetDefaults(&defaults);
    std::lock_guard<std::mutex> guard(m_lock);
    std::copy(defaults.begin(), defaults.end(), m_abFlags.begin());
    return true;
  }
  const WORD header = static_cast<WORD>(stored[0] | stored[1] << 8);
  size_t count = header == kOperatorOptionsHeader ? stored.size() - 2 : 0;
  count = std::min<size_t>(count, kOperatorOptionCount);
  std::lock_guard<std::mutex> guard(m_lock);
  std::copy_n(stored.begin() + 2, count, m_abFlags.begin());
  return false;
}

void COperatorOptions::Load() {
  CRegistry* registry = GetRegistry();
  CKelvorRegKey* key = registry ? registry->GetCommonApplicationRegKey() : nullptr;
  if (!key) return;
  const CRegistryBlob blob = key->GetBlob(regid::CommonApplication::OptionsConfigurationValues);
  std::vector<BYTE> stored;
  if (blob.GetSize() > 0) stored.assign(blob.GetData(), blob.GetData() + blob.GetSize());
  if (ApplyStoredForm(stored)) Save();
}

void COperatorOptions::Save() const {
  CRegistry* registry = GetRegistry();
  CKelvorRegKey* key = registry ? registry->GetCommonApplicationRegKey() : nullptr;
  if (!key) return;
  const std::vector<BYTE> stored = ToStoredForm();
  CRegistryBlob blob;
  blob.SetData(static_cast<LONG>(stored.size()), stored.data());
  key->SetBlob(regid::CommonApplication::OptionsConfigurationValues, blob, eLogIfChanged);
}

std::shared_ptr<std::vector<int>> COperatorOptions::Edit(const COptionsEditor& editor) {
  auto changed = std::make_shared<std::vector<int>>();
  std::vector<BYTE> copy = GetFlags();
  if (!editor || !editor(&copy) || copy.size() != static_cast<size_t>(kOperatorOptionCount)) return changed;
  std::lock_guard<std::mutex> guard(m_lock);
  for (int id = 0; id < kOperatorOptionCount; ++id)
    if (copy[static_cast<size_t>(id)] != m_abFlags[static_cast<size_t>(id)]) changed->push_back(id);
  if (!changed->empty()) std::copy(copy.begin(), copy.end(), m_abFlags.begin());
  return changed;
}

bool COperatorOptions::IsGroupEmpty(size_t recordIndex) const {
  const BYTE level = m_records[recordIndex].m_bLevel;
  for (size_t member = recordIndex + 1; member < m_records.size() && m_records[member].m_bLevel > level; ++member)
    if (m_abFlags[static_cast<size_t>(m_records[member].m_nId)] & 1) return false;
  return true;
}

bool COperatorOptions::IsSelectedLocked(int id) const {
  if (id < 0 || id >= kOperatorOptionCount) return true;
  const short index = m_anRecordOf[static_cast<size_t>(id)];
  if (index < 0) return true;
  const BYTE flags = m_abFlags[static_cast<size_t>(id)];
  if (Contains(kMemberGroups, id) && (!(flags & 1) || IsGroupEmpty(static_cast<size_t>(index)))) return false;
  if (id == 192 && !IsExcavatorFamilyType(m_machine.m_nMachineType)) return false;
  const bool value = (flags & 2) ? MachineDefault(id) : (flags & 1) != 0;
  if (!value) return false;
  const SOperatorOptionRecord* parent = m_records[static_cast<size_t>(index)].m_pParent;
  return !parent || IsSelectedLocked(parent->m_nId);
}

bool COperatorOptions::IsSelected(int id) const {
  std::lock_guard<std::mutex> guard(m_lock);
  return IsSelectedLocked(id);
}

bool COperatorOptions::IsEnabled(int id) const {
  std::lock_guard<std::mutex> guard(m_lock);
  if (m_bManagerMode && !Contains(kViewOptions, id)) return true;
  return IsSelectedLocked(id);
}

unsigned int COperatorOptions::GetSoftkeyState(int id) const {
  std::lock_guard<std::mutex> guard(m_lock);
  return (!m_bManagerMode || IsSelectedLocked(id)) ? 0u : 255u;
}

void COperatorOptions::SetManagerMode(bool manager) {
  std::lock_guard<std::mutex> guard(m_lock);
  m_bManagerMode = manager;
}

bool COperatorOptions::IsManagerMode() const {
  std::lock_guard<std::mutex> guard(m_lock);
  return m_bManagerMode;
}

void COperatorOptions::SetMachine(const SOperatorOptionsMachine& machine) {
  std::lock_guard<std::mutex> guard(m_lock);
  m_machine.m_nMachineType = machine.m_nMachineType;
  m_machine.m_nIntelligentCompaction = machine.m_nIntelligentCompaction;
  m_machine.m_nControlBoxType = machine.m_nControlBoxType;
}

namespace {
std::atomic<COperatorOptions*> g_pProgramOptions{nullptr};
}  // namespace

void SetProgramOperatorOptions(COperatorOptions* options) {
  g_pProgramOptions.store(options);
  if (options) {
    SetConfigListOptions({IsOperatorOptionEnabledInList, IsOperatorOptionSelectedInList});
    SetOperatorOptionEnabledTest(IsOperatorOptionEnabledInList);
  } else {
    SetConfigListOptions({});
    SetOperatorOptionEnabledTest(nullptr);
  }
}

COperatorOptions* GetProgramOperatorOptions() { return g_pProgramOptions.load(); }

bool IsOperatorOptionEnabledInList(int id) {
  COperatorOptions* options = g_pProgramOptions.load();
  return options && options->IsEnabled(id);
}
bool IsOperatorOptionSelectedInList(int id) {
  COperatorOptions* options = g_pProgramOptions.load();
  return options && options->IsSelected(id);
}
unsigned int GetOperatorOptionSoftkeyStateInList(int id) {
  COperatorOptions* options = g_pProgramOptions.load();
  return options ? options->GetSoftkeyState(id) : 0;
}
