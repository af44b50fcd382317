#pragma once
// The radio's mode status as it reports it (four bytes), and the test whether the radio can run a
// wanted protocol before a handler switches its mode.

#include <cstdint>

class CBaseRadioModeStatus {
 public:
  // Protocol codes, numbered as the base radio mode in bits 0-3 of byte 1.
  enum EProtocol : int32_t {
    eJurvikWithTurbo = 1,
    eIPDataOnly = 2,
    eQYJ155 = 3,
    eJurvik2WayData = 4,
    eIPStandard = 5,
    eDirectCirronet = 6,
  };
  static constexpr int32_t kCanRun = 0, kCannotRun = 1, kFellBackToTurbo = 2;

  // 0 the radio can run the wanted protocol, 1 it cannot, 2 it cannot run standard IP but can run
  // the turbo protocol, to which `wanted` has then been changed. Only standard IP (5) ever changes
  // `wanted`, and to 1 even when the turbo protocol is not available either.
  int32_t CheckWantedProtocol(int32_t& wanted) const;

  uint8_t m_bytes[4] = {0, 0, 0, 0};
};
