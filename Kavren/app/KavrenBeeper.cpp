/*
 * Carries the two beeper settings into the pattern flags and back. Expected turns the settings
 * into a wanted state per pattern; Load writes that state into the flags, HasChanged compares
 * against it, and Save goes the other way. Reload, Store and Initialise take the lock and then
 * call Load or Save, which take it again, so the mutex has to be recursive.
 */
#include "Kavren/app/KavrenBeeper.h"

#include "Kavren/settings/PavingKeys.h"

namespace kavren {

CKavrenBeeper::~CKavrenBeeper() { SetKeyClick(false); }

bool CKavrenBeeper::IsConfigurablePattern(int pattern) {
  return pattern == eWarningMessages || pattern == eMessageAppears || pattern == eMessageDisappears ||
         pattern == eKeySwitch;
}

bool CKavrenBeeper::Expected(int pattern) const {
  const CPavingKeys& k = GetPavingKeys();
  if (pattern == eKeySwitch) return k.BeeperKeyOrSwitch.GetValue() != 0;
  if (pattern == eWarningMessages || pattern == eMessageAppears || pattern == eMessageDisappears)
    return k.BeeperWarningMessages.GetValue() != 0;
  return false;
}

void CKavrenBeeper::SetKeyClick(bool on) {
  // Always passed on (installing or removing the hook twice changes nothing): the beeper options
  // switch the hook through the base while they edit, so the flag alone may be out of date.
  EnableKeyClick(on);
  m_bKeyClick = on;
}

bool CKavrenBeeper::HasChanged() {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  for (int pattern = 0; pattern < kPatternCount; ++pattern)
    if (IsEnabled(pattern) != Expected(pattern)) return true;
  return false;
}

void CKavrenBeeper::Reload() {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  Load();
  StopWhenNothingRepeats();
}

void CKavrenBeeper::Store() {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  Save();
}

void CKavrenBeeper::Load() {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  for (int pattern = 0; pattern < kPatternCount; ++pattern) SetOwnFlag(pattern, Expected(pattern));
  // Must follow the loop: it reads the flag for pattern 10 that the loop has just set.
  SetKeyClick(IsEnabled(eKeySwitch));
}

void CKavrenBeeper::Save() {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  const CPavingKeys& k = GetPavingKeys();
  // Pattern 3 speaks for the whole group. If only pattern 4 was enabled, 0 is stored and the next
  // Load switches 4 off again.
  k.BeeperWarningMessages.Set(IsEnabled(eWarningMessages), nullptr);
  k.BeeperKeyOrSwitch.Set(IsEnabled(eKeySwitch), nullptr);
}

void CKavrenBeeper::Initialise() {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  Load();
  Store();
}

}  // namespace kavren
