#pragma once
// CSideshiftControl: which sideshift state code the controls state shows while a 3D grader's
// sideshift follows the horizontal guidance. Codes 64000 to 64006 come with each horizontal
// guidance message; 64000 is valid guidance (also sent when the sideshift controls are switched
// off) and 64002 guidance too old. A code is sent only when it differs from the one last sent,
// except that switching off always sends 64000.
//
// The age of the guidance is checked on every control cycle as well as on each message: when the
// messages stop, the last code would otherwise stay and the sideshift would keep steering on the
// last line offset. Without any message for more than 600 ms, 64002 is sent once.
//
// The caller says whether the sideshift is under automatic control (`configured`) and whether its
// controls are on (configured and not switched to manual). I/O manager thread only; times in ms
// of the virtual tick, compared as unsigned 32-bit differences so that the tick may wrap.

#include <cstdint>
#include <functional>

#include "host/win/WinTypes.h"

class CSideshiftControl {
 public:
  static constexpr DWORD kValidGuidance = 64000;
  static constexpr DWORD kGuidanceTooOld = 64002;
  static constexpr DWORD kMaxGuidanceAgeMs = 600;

  // send: hands a code to the controls state. start: the tick the manager was made.
  CSideshiftControl(std::function<void(DWORD)> send, DWORD start);

  // The automatic-controls state changed. Returns whether the switch applied (the sideshift is
  // configured for automatic control); the caller logs the new state then.
  bool OnSwitch(bool configured, bool on);
  // A horizontal guidance message; stamp 0 means the message carries no time stamp.
  void OnGuidance(DWORD code, DWORD stamp, DWORD now, bool on);
  // Every control cycle.
  void OnCycle(DWORD now, bool on);

  DWORD GetCommand() const { return m_dwCommand; }

 private:
  void Send(DWORD code);

  std::function<void(DWORD)> m_send;
  DWORD m_dwCommand = kValidGuidance;
  // The time stamp of the newest guidance (the manager's start before the first).
  DWORD m_dwGuidanceTime;
};
