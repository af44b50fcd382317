#pragma once
// Front ends of the beeper: the key click (a message hook on the UI thread that beeps on every
// key press it retrieves) and beep requests. The beeper itself receives CBeeperMessage: the
// command is the number of pattern bytes in use (0 to 8), the value the repeat flag and the flag
// the stop flag. Every request also goes to the desktop's buzzer record (host/sound/Buzzer.h).

#include "host/win/WinTypes.h"

class CBeeperMessage {
 public:
  CBeeperMessage(BYTE command, const BYTE (&pattern)[8], BYTE value, BYTE flag);
  BYTE m_bCommand;
  BYTE m_abPattern[8];
  BYTE m_bValue;
  BYTE m_bFlag;
};

// True installs the hook once on the calling thread; false removes it. The hook also goes at exit.
void EnableKeyClick(bool enable);
void PublishBeep(const BYTE (&pattern)[8], BYTE command, BYTE value);
// Command 0, an empty pattern, flag 1.
void PublishBeepStop();
