#pragma once
// The position of an auto/manual switch of one control side, published by the switch handlers.

#include "host/win/WinTypes.h"

class CAutoManualSwitchState {
 public:
  static constexpr BYTE kSideRight = 1;
  static constexpr BYTE kSideAuxiliary = 2;
  static constexpr BYTE kSideLeft = 4;

  BYTE m_bSide = 0;
  BYTE m_bAuto = 0;  // 1: auto
  DWORD m_dwTick = 0;

  bool operator==(const CAutoManualSwitchState&) const = default;
};

// Asks for the valves to be requested for automatic control but held inactive (not driven) until
// the operator switches them on again.
class CSwitchToInActiveAutoState {
 public:
  BYTE m_bValves = 0;
  DWORD m_dwTick = 0;
};
