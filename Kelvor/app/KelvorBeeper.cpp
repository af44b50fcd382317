/*
 * Moves the beeper's pattern switches and volume between memory and the registry settings, and
 * turns laser-catcher events into starting and stopping of repeating beeps. Loading falls back to
 * saving when the stored blob is unusable, and start-up loads and then stores. These operations
 * nest while holding the same lock, so it has to be recursive.
 */
#include "Kelvor/app/KelvorBeeper.h"

#include <vector>

#include "SharedLib/app/RegistryAccessor.h"
#include "SharedLib/platform/ControlBox.h"
#include "settings/registry/Registry.h"
#include "settings/schema/CommonSections.h"

namespace {

namespace ca = regid::CommonApplication;

constexpr DWORD kCountBytes = 4;
constexpr DWORD kFlagBytes = (CBeeper::kPatternCount + 7) / 8;

// Reads four bytes without a length check, so callers test the blob size first. Widening each byte
// to DWORD before shifting keeps a high top byte out of the sign bit of an int.
DWORD StoredCount(const CRegistryBlob& blob) {
  const BYTE* data = blob.GetData();
  return static_cast<DWORD>(data[0]) | static_cast<DWORD>(data[1]) << 8 | static_cast<DWORD>(data[2]) << 16 |
         static_cast<DWORD>(data[3]) << 24;
}

// Pattern 10, for example, is bit 2 of byte 5: four count bytes, then 10 / 8 = 1.
bool StoredBit(const CRegistryBlob& blob, int pattern) {
  return (blob.GetData()[kCountBytes + pattern / 8] >> (pattern % 8)) & 1;
}

}  // namespace

CKelvorRegKey* CKelvorBeeper::SettingsKey() {
  CRegistry* registry = GetRegistry();
  return registry ? registry->GetCommonApplicationRegKey() : nullptr;
}

bool CKelvorBeeper::HasChanged() {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  CKelvorRegKey* key = SettingsKey();
  if (!key) return true;
  if (key->GetByte(ca::BeeperVolume) != m_bVolume) return true;
  const CRegistryBlob blob = key->GetBlob(ca::BeeperConfiguration);
  // The size test must come first, as it guards the reads in StoredCount and StoredBit. A
  // different stored count is reported as a change even if the shared bits agree.
  if (blob.GetSize() < static_cast<LONG>(kCountBytes + kFlagBytes) || StoredCount(blob) != kPatternCount) return true;
  for (int pattern = 0; pattern < kPatternCount; ++pattern) {
    if (StoredBit(blob, pattern) != IsEnabled(pattern)) return true;
  }
  return false;
}

void CKelvorBeeper::Reload() {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  Load();
  StopWhenNothingRepeats();
}

void CKelvorBeeper::Store() {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  Save();
}

void CKelvorBeeper::Load() {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  // With the state reset, the next strike event counts as a change and starts its pattern again.
  m_nLaserCatcherState = kLaserCatcherNone;
  m_nGradeState = kGradeStateNone;
  CKelvorRegKey* key = SettingsKey();
  if (!key) return;
  m_bVolume = key->GetByte(ca::BeeperVolume);
  const CRegistryBlob blob = key->GetBlob(ca::BeeperConfiguration);
  bool valid = blob.GetSize() >= static_cast<LONG>(kCountBytes);
  if (valid) {
    DWORD count = StoredCount(blob);
    // Clamping keeps the loop within the known patterns. A count of 10 needs 6 bytes, while 40 is
    // cut to 23 and needs 7.
    if (count > kPatternCount) count = kPatternCount;
    valid = blob.GetSize() >= static_cast<LONG>(kCountBytes + (count + 7) / 8);
    // Patterns beyond the stored count keep their flags.
    for (DWORD pattern = 0; valid && pattern < count; ++pattern) {
      SetOwnFlag(static_cast<int>(pattern), StoredBit(blob, static_cast<int>(pattern)));
    }
  }
  if (!valid) Save();
  // Applied after a rewrite too, so that the key click follows the flags on a first start.
  EnableKeyClick(IsEnabled(eKeySwitch));
}

void CKelvorBeeper::Save() {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  CKelvorRegKey* key = SettingsKey();
  if (!key) return;
  // The remaining bytes start at zero, so the loop only has to set bits.
  BYTE bytes[kCountBytes + kFlagBytes] = {static_cast<BYTE>(kPatternCount), 0, 0, 0};
  for (int pattern = 0; pattern < kPatternCount; ++pattern) {
    if (IsEnabled(pattern)) bytes[kCountBytes + pattern / 8] |= static_cast<BYTE>(1u << (pattern % 8));
  }
  CRegistryBlob blob;
  blob.SetData(sizeof bytes, bytes);
  key->SetBlob(ca::BeeperConfiguration, blob, eLogIfChanged);
  key->SetByte(ca::BeeperVolume, m_bVolume, eLogIfChanged);
}

void CKelvorBeeper::Initialise() {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  m_bInternalLightbar = HasInternalLightbar();
  Load();
  Store();
}

void CKelvorBeeper::OnGradeEvent(const CSimpleMessage<EBeeperGradeEvent, unsigned int>& message) {
  SetGradeState(static_cast<int>(message.GetEvent()));
}

void CKelvorBeeper::OnLaserCatcherEvent(const CSimpleMessage<EBeeperLaserCatcherEvent, unsigned int>& message) {
  SetLaserCatcherState(static_cast<int>(message.GetEvent()));
}

void CKelvorBeeper::SetLaserCatcherState(int state) {
  if (state < kLaserStrikeOffGrade || state > kLaserCatcherEventNone) return;
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  // A repeated event leaves the running pattern alone.
  if (state == m_nLaserCatcherState) return;
  // The old pattern stops before the new one starts, so going from state 0 to 1 swaps the two.
  if (m_nLaserCatcherState == kLaserStrikeOffGrade) StopRepeating(eLaserStrike);
  if (m_nLaserCatcherState == kLaserStrikeOnGrade) StopRepeating(eLaserGradeStrike);
  if (state == kLaserCatcherEventNone) {
    m_nLaserCatcherState = kLaserCatcherNone;
    return;
  }
  m_nLaserCatcherState = state;
  if (state == kLaserStrikeOffGrade) PlayBeep(eLaserStrike);
  if (state == kLaserStrikeOnGrade) PlayBeep(eLaserGradeStrike);
}
