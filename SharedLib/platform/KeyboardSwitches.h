#pragma once
// Switches wired to keys of the keyboard controller, configured in the registry below
// HKEY_CURRENT_USER\SOFTWARE\Quenrix\KelvorHAL:
//   "KeyboardSwitches_ScanCodes"  binary, exactly 14 bytes: seven little-endian key words;
//   "KeyboardSwitches_SW0".."SW6" 32-bit, the low 16 bits replace that switch's key word;
//   "KeyboardSwitches_NumLock"    one byte, non-zero: keep Num Lock on while the program runs.
// A key word's low byte is the virtual key of the switch's "on" key (0: not wired); its high
// byte is 0x80 (a momentary key), 0 (a toggle key) or the virtual key of the "off" key.
//
// Switch states: 1 off, 3 on, 4 neither key (a three-position switch in its middle), 7 unknown.

#include <vector>

#include "host/win/WinTypes.h"

class CKeyboardSwitches {
 public:
  static constexpr DWORD kSwitchCount = 7;
  static constexpr LONG kOff = 1;
  static constexpr LONG kOn = 3;
  static constexpr LONG kMiddle = 4;
  static constexpr LONG kUnknown = 7;

  // Reads the configuration once; later calls return the cached answer: whether any switch is
  // configured.
  bool Load();
  bool IsConfigured() const { return m_bConfigured; }

  // Sets every last state to unknown and, with the Num Lock option, switches Num Lock on.
  void Initialise();
  LONG GetState(DWORD index) const;
  // False when unconfigured, out of range or unchanged. On a change: the state, seven flags
  // appended (the one of the state's index set) and *changed = 1.
  bool Poll(DWORD index, LONG* state, std::vector<bool>* states, WORD* changed);
  // Switches Num Lock back off when Initialise switched it on.
  void RestoreNumLock();

  WORD GetKeyWord(DWORD index) const { return index < kSwitchCount ? m_awKeys[index] : 0; }

 private:
  bool m_bLoaded = false;
  bool m_bConfigured = false;
  WORD m_awKeys[kSwitchCount] = {};
  BYTE m_bNumLockOption = 0;
  bool m_bNumLockWasOff = false;
  LONG m_alLastStates[kSwitchCount] = {kUnknown, kUnknown, kUnknown, kUnknown, kUnknown, kUnknown, kUnknown};
};

// The process's switches (read by the I/O switches device handler's thread).
bool HasKeyboardSwitches();
bool HasNoKeyboardSwitches();
void InitialiseKeyboardSwitches();
LONG GetKeyboardSwitchState(DWORD index);
bool PollKeyboardSwitch(DWORD index, LONG* state, std::vector<bool>* states, WORD* changed);
void RestoreNumLock();
