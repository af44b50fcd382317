/*
 * Builds the list of sensor combinations a 2D machine offers and steps through those left on. Load
 * fills the shared switched-off set from the registry, Rebuild asks the machine callback for the
 * current state and writes one entry per offered combination with its allowed flag, and GetNext
 * and GetFirst read these entries. SetAllowed changes the set but not the entries, so its effect
 * shows after the next Save or Rebuild. All list objects share the set: a Load on one discards
 * what another has switched off and not yet saved.
 */
#include "Kelvor/runscreen/SensorComboList.h"

#include <algorithm>
#include <utility>

#include "Kelvor/machine/Machine.h"
#include "Kelvor/machine/MachineQueries.h"
#include "NavigationEngineLib/vguidance/VerticalGuidanceMachine.h"
#include "NavigationEngineLib/vguidance/VerticalGuidanceMethodTable.h"
#include "NavigationEngineLib/vguidance/VerticalGuidanceSettings.h"
#include "SharedLib/app/RegistryAccessor.h"
#include "SharedLib/platform/ControlBox.h"
#include "settings/registry/Registry.h"
#include "settings/schema/CommonSections.h"
#include "settings/schema/MachineCodes.h"

namespace ca = regid::CommonApplication;

namespace {

constexpr int kMaxMethod = 19;
constexpr int kMaxSource = 4;
constexpr int kIndependentLifts = 9;
constexpr int kLinkedLifts = 10;
constexpr int kLaser = 3;

// Null while there is no registry; callers then read the switch as off and skip the write.
CKelvorRegKey* ApplicationKey() {
  CRegistry* registry = GetRegistry();
  return registry ? registry->GetCommonApplicationRegKey() : nullptr;
}

void StoreValue(const std::vector<uint8_t>& bytes) {
  CRegistryBlob blob;
  blob.SetData(static_cast<LONG>(bytes.size()), bytes.data());
  if (CKelvorRegKey* key = ApplicationKey()) key->SetBlob(ca::FavouriteVGMethodList, blob, eLogIfChanged);
}

}  // namespace

SSensorComboMachine ReadSensorComboMachine() {
  SSensorComboMachine machine;
  machine.m_b2DSystem = Is2DSystemType(GetSystemType());
  const std::shared_ptr<const CMachine> current = GetMachine();
  machine.m_bExcavator = current && IsExcavatorFamilyType(current->m_nMachineType);
  const CVerticalGuidanceSettings settings;
  machine.m_nMethod = settings.GetVerticalGuidanceMethod();
  machine.m_nLeft = settings.GetLeftSensorType();
  machine.m_nRight = settings.GetRightSensorType();
  BuildVerticalGuidanceMethodTable();
  const CVerticalGuidanceMachine* guidance = GetVerticalGuidanceMachine();
  const CDeviceSet devices = GetSensorComboDevices(guidance->GetPresentDevices(), IsControlBoxType1());
  // The rule keeps the device set by value but the guidance machine by pointer, so it may be
  // called only while that object exists. Rebuild takes a fresh record each time and drops it on
  // return.
  machine.m_offered = [guidance, devices](int method, int left, int right) {
    return IsMethodAvailableForDevices(*guidance, method, left, right, devices);
  };
  machine.m_name = [](int method) { return GetVerticalGuidanceMethodNameId(method); };
  return machine;
}

CDeviceSet GetSensorComboDevices(CDeviceSet detected, bool controlBoxType1) {
  if (controlBoxType1) return detected;
  constexpr int32_t kSonicModel = 26;
  // The Contains test keeps a detected tracer's own entry and avoids a second one with the same
  // code.
  for (int32_t code : {27, 28})
    if (!detected.Contains(code)) detected.Insert(CDeviceEntry(code, kSonicModel, -1, 95));
  return detected;
}

std::map<uint32_t, bool>& CSensorComboList::SwitchedOff() {
  static std::map<uint32_t, bool> set;
  return set;
}

CSensorComboList::CSensorComboList(std::function<SSensorComboMachine()> machine) : m_machine(std::move(machine)) {
  const CKelvorRegKey* key = ApplicationKey();
  m_bEnabled = key && key->GetBool(ca::SupportFavouriteVGMethods);
}

// Example: method 8, left 3, right 1 gives 0x080103.
uint32_t CSensorComboList::MakeKey(int method, int left, int right) {
  return static_cast<uint32_t>(method) << 16 | static_cast<uint32_t>(right & 0xFF) << 8 |
         static_cast<uint32_t>(left & 0xFF);
}

// 0x13FFFF is the top of method 19 (0x13). Method 9 needs a source on both sides: 0x090303 is
// valid, 0x090300 is not.
bool CSensorComboList::IsValidKey(uint32_t key) {
  const uint32_t left = key & 0xFF, right = key >> 8 & 0xFF, method = key >> 16;
  if (key > 0x13FFFF || left > kMaxSource || right > kMaxSource) return false;
  return method != kIndependentLifts || (left != 0 && right != 0);
}

bool CSensorComboList::IsAllowed(int method, int left, int right) const {
  if (!m_bEnabled) return true;
  const auto found = SwitchedOff().find(MakeKey(method, left, right));
  return found == SwitchedOff().end() || !found->second;
}

// The range tests come before MakeKey, whose masks would turn a left of 0x103 into 3. Switching on
// stores false under the key rather than erasing it.
void CSensorComboList::SetAllowed(int method, int left, int right, bool allowed) {
  if (!m_bEnabled || method < 0 || left < 0 || right < 0 || left > 0xFF || right > 0xFF) return;
  const uint32_t key = MakeKey(method, left, right);
  if (IsValidKey(key)) SwitchedOff()[key] = !allowed;
}

void CSensorComboList::Rebuild() {
  m_entries.clear();
  const SSensorComboMachine machine = m_machine ? m_machine() : SSensorComboMachine{};
  if (!machine.m_b2DSystem || machine.m_bExcavator) return;
  const auto name = [&](int method) { return machine.m_name ? machine.m_name(method) : 0u; };
  bool current = false;
  for (int method = 0; method <= kMaxMethod; ++method) {
    for (int left = 0; left <= kMaxSource; ++left) {
      for (int right = 0; right <= kMaxSource; ++right) {
        if (!machine.m_offered || !machine.m_offered(method, left, right)) continue;
        m_entries.push_back({name(method), method, left, right, IsAllowed(method, left, right)});
        if (method == machine.m_nMethod && left == machine.m_nLeft && right == machine.m_nRight) current = true;
      }
    }
  }
  // The combination in use is listed even when it is not offered, so GetNext has a place to start
  // from. It then comes last, outside the method order.
  if (!current)
    m_entries.push_back({name(machine.m_nMethod), machine.m_nMethod, machine.m_nLeft, machine.m_nRight,
                         IsAllowed(machine.m_nMethod, machine.m_nLeft, machine.m_nRight)});
}

std::map<uint32_t, bool> CSensorComboList::DecodeValue(const std::vector<uint8_t>& value) {
  std::map<uint32_t, bool> set;
  // At least the magic and one key are required. The word reader takes four bytes at a time, so
  // the size has to be checked first.
  if (value.size() <= 4 || value.size() % 4 != 0 || value.size() < 8) return set;
  const auto word = [&](size_t at) {
    return static_cast<uint32_t>(value[at]) | static_cast<uint32_t>(value[at + 1]) << 8 |
           static_cast<uint32_t>(value[at + 2]) << 16 | static_cast<uint32_t>(value[at + 3]) << 24;
  };
  if (word(0) != kMagic) return set;
  for (size_t at = 4; at < value.size(); at += 4)
    if (IsValidKey(word(at))) set[word(at)] = true;
  return set;
}

std::vector<uint8_t> CSensorComboList::EncodeValue(const std::map<uint32_t, bool>& switchedOff) {
  std::vector<uint8_t> bytes;
  const auto push = [&](uint32_t word) {
    for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<uint8_t>(word >> shift));
  };
  push(kMagic);
  // An empty set still writes the four bytes of the magic, which DecodeValue reads back as an
  // empty set.
  for (const auto& [key, off] : switchedOff)
    if (off) push(key);
  return bytes;
}

void CSensorComboList::Load(bool enabled, const std::vector<uint8_t>& value) {
  m_bEnabled = enabled;
  SwitchedOff().clear();
  if (m_bEnabled) SwitchedOff() = DecodeValue(value);
  Rebuild();
}

void CSensorComboList::Load() {
  const CKelvorRegKey* key = ApplicationKey();
  const bool enabled = key && key->GetBool(ca::SupportFavouriteVGMethods);
  std::vector<uint8_t> bytes;
  if (enabled) {
    const CRegistryBlob blob = key->GetBlob(ca::FavouriteVGMethodList);
    if (blob.GetSize() > 0) bytes.assign(blob.GetData(), blob.GetData() + blob.GetSize());
  }
  Load(enabled, bytes);
}

void CSensorComboList::Save() {
  // Load leaves the set empty while switching off is disabled; the test keeps that empty set from
  // overwriting the stored value.
  if (m_bEnabled) StoreValue(EncodeValue(SwitchedOff()));
  Rebuild();
}

bool CSensorComboList::GetNext(int method, int left, int right, int* nextMethod, int* nextLeft, int* nextRight) const {
  if (m_entries.size() < 2) return false;
  const size_t count = m_entries.size();
  bool met = false;
  // Two rounds suffice: the start is met in the first, and the scan then passes all the others and
  // comes back to it. If only the start is on, it is its own successor; if all are off, the result
  // is false but the outputs hold the start.
  for (size_t step = 0; step < 2 * count; ++step) {
    const SEntry& entry = m_entries[step % count];
    if (!met) {
      if (entry.m_nMethod == method && entry.m_nLeft == left && entry.m_nRight == right) {
        met = true;
        *nextMethod = entry.m_nMethod;
        *nextLeft = entry.m_nLeft;
        *nextRight = entry.m_nRight;
      }
      continue;
    }
    if (entry.m_bAllowed || !m_bEnabled) {
      *nextMethod = entry.m_nMethod;
      *nextLeft = entry.m_nLeft;
      *nextRight = entry.m_nRight;
      return true;
    }
  }
  return false;
}

bool CSensorComboList::GetFirst(int* method, int* left, int* right) const {
  if (m_entries.empty()) return false;
  const SEntry& last = m_entries.back();
  // Stepping on from the last entry wraps to the front, which gives the first one left on. This
  // fails for a single entry, which is then returned itself if allowed.
  if (GetNext(last.m_nMethod, last.m_nLeft, last.m_nRight, method, left, right)) return true;
  if (!last.m_bAllowed) return false;
  *method = last.m_nMethod;
  *left = last.m_nLeft;
  *right = last.m_nRight;
  return true;
}

// Works whatever the switch says; lists already built keep their flags until they are rebuilt.
void ClearSwitchedOffCombinations() {
  CSensorComboList::SwitchedOff().clear();
  if (CKelvorRegKey* key = ApplicationKey()) key->SetBlob(ca::FavouriteVGMethodList, CRegistryBlob(), eLogIfChanged);
}

void ApplyDefaultSwitchedOff(CSensorComboList& list) {
  if (!IsVerticalGuidanceMethodAvailable(kLinkedLifts, kLaser, kLaser)) return;
  // Load comes first because Save writes the whole set: the combinations already stored stay off,
  // and 0x090303 joins them.
  list.Load();
  if (list.IsEnabled()) list.SetAllowed(kIndependentLifts, kLaser, kLaser, false);
  list.Save();
}
