/*
 * Reads the switch wiring from the registry once and turns live key states into switch states.
 * Load has to find a configuration first, because Initialise, Poll and RestoreNumLock return at
 * once without one. Initialise then resets the baseline that Poll compares against. The free
 * functions at the end all work on one process-wide instance.
 */
#include "SharedLib/platform/KeyboardSwitches.h"

#include <cstdio>

#include "host/registry/Registry.h"
#include "host/user/WinUser.h"

namespace {

constexpr const char* kKey = "SOFTWARE\\Quenrix\\KelvorHAL";
constexpr BYTE kNumLockScanCode = 69;
constexpr BYTE kMomentary = 0x80;
constexpr BYTE kToggle = 0;

// The key's current state (high bit) or a press since the previous query (low bit): the low bit
// alone would read a switch held in place as released from its second poll on.
bool IsDown(BYTE vk) { return (GetAsyncKeyState(vk) & 0x8001) != 0; }

void PressNumLock() {
  // Press and release together flip the lock once, whatever its state, so callers check the state
  // first.
  keybd_event(VK_NUMLOCK, kNumLockScanCode, KEYEVENTF_EXTENDEDKEY, 0);
  keybd_event(VK_NUMLOCK, kNumLockScanCode, KEYEVENTF_EXTENDEDKEY | KEYEVENTF_KEYUP, 0);
}

CKeyboardSwitches& ProcessSwitches() {
  static CKeyboardSwitches* switches = new CKeyboardSwitches;
  return *switches;
}

}  // namespace

bool CKeyboardSwitches::Load() {
  if (m_bLoaded) return m_bConfigured;
  // Set before the registry is opened, so a missing key also counts as loaded and is not looked up
  // again.
  m_bLoaded = true;
  HKEY key = nullptr;
  if (RegOpenKeyEx(HKEY_CURRENT_USER, kKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  BYTE words[2 * kSwitchCount] = {};
  DWORD size = sizeof words;
  const LONG result = RegQueryValueEx(key, "KeyboardSwitches_ScanCodes", nullptr, nullptr, words, &size);
  if (result == ERROR_SUCCESS) {
    // An odd trailing byte is ignored. Bytes 0x42, 0x80 give the word 0x8042.
    for (DWORD i = 0; i < kSwitchCount && 2 * i + 1 < size; ++i)
      m_awKeys[i] = static_cast<WORD>(words[2 * i] | (words[2 * i + 1] << 8));
  }
  // Only the full table of seven words configures the switches; a shorter value leaves them off
  // unless a single switch value below does.
  m_bConfigured = result == ERROR_SUCCESS && size == sizeof words;
  // Read after the table so that a single switch value wins over the table's word.
  for (DWORD i = 0; i < kSwitchCount; ++i) {
    char name[40];
    snprintf(name, sizeof name, "KeyboardSwitches_SW%u", static_cast<unsigned>(i));
    DWORD value = 0;
    DWORD valueSize = sizeof value;
    if (RegQueryValueEx(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &valueSize) == ERROR_SUCCESS &&
        valueSize == sizeof value) {
      m_awKeys[i] = static_cast<WORD>(value & 0xFFFF);
      m_bConfigured = true;
    }
  }
  DWORD optionSize = sizeof m_bNumLockOption;
  RegQueryValueEx(key, "KeyboardSwitches_NumLock", nullptr, nullptr, &m_bNumLockOption, &optionSize);
  RegCloseKey(key);
  return m_bConfigured;
}

void CKeyboardSwitches::Initialise() {
  if (!m_bConfigured) return;
  for (LONG& state : m_alLastStates) state = kUnknown;
  if (m_bNumLockOption) {
    // The low bit is the toggle state. Remembering it keeps RestoreNumLock from switching off a
    // lock that was already on.
    m_bNumLockWasOff = (GetKeyState(VK_NUMLOCK) & 1) == 0;
    if (m_bNumLockWasOff) PressNumLock();
  }
}

LONG CKeyboardSwitches::GetState(DWORD index) const {
  if (!m_bConfigured || index >= kSwitchCount) return kUnknown;
  const BYTE onKey = static_cast<BYTE>(m_awKeys[index] & 0xFF);
  const BYTE mode = static_cast<BYTE>(m_awKeys[index] >> 8);
  if (onKey == 0) return kUnknown;
  if (mode == kMomentary) return IsDown(onKey) ? kOn : kOff;
  if (mode == kToggle) return (GetKeyState(onKey) & 1) ? kOn : kOff;
  // The on key is tested first and wins when both are down. With word 0x4443, key 0x43 gives on,
  // key 0x44 off, neither middle.
  if (IsDown(onKey)) return kOn;
  return IsDown(mode) ? kOff : kMiddle;
}

bool CKeyboardSwitches::Poll(DWORD index, LONG* state, std::vector<bool>* states, WORD* changed) {
  if (!m_bConfigured || index >= kSwitchCount) return false;
  // Reading the state uses up the key's "pressed since the last query" bit, so a tap is reported
  // to one reader only.
  const LONG now = GetState(index);
  if (state) *state = now;
  if (now == m_alLastStates[index]) return false;
  m_alLastStates[index] = now;
  // Appended after whatever the vector holds. State 3 sets the fourth flag; unknown (7) sets none,
  // as the indexes end at 6.
  if (states)
    for (LONG i = 0; i < static_cast<LONG>(kSwitchCount); ++i) states->push_back(i == now);
  if (changed) *changed = 1;
  return true;
}

void CKeyboardSwitches::RestoreNumLock() {
  if (m_bConfigured && m_bNumLockOption && m_bNumLockWasOff) PressNumLock();
}

bool HasKeyboardSwitches() { return ProcessSwitches().Load(); }
bool HasNoKeyboardSwitches() { return !HasKeyboardSwitches(); }
void InitialiseKeyboardSwitches() { ProcessSwitches().Initialise(); }
LONG GetKeyboardSwitchState(DWORD index) { return ProcessSwitches().GetState(index); }
bool PollKeyboardSwitch(DWORD index, LONG* state, std::vector<bool>* states, WORD* changed) {
  return ProcessSwitches().Poll(index, state, states, changed);
}
void RestoreNumLock() { ProcessSwitches().RestoreNumLock(); }
