#pragma once
// Front ends of the beeper: the key click (a message hook on the UI thread that beeps on every
// key press it retrieves) and beep requests. The beeper itself receives CBeeperMessage.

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
