#include "devices/radio/BaseRadioModeStatus.h"

namespace {
bool All(uint8_t value, uint8_t bits) { return (value & bits) == bits; }
}  // namespace

int32_t CBaseRadioModeStatus::CheckWantedProtocol(int32_t& wanted) const {
  const uint8_t modes = m_bytes[1];
  const uint8_t twoWay = m_bytes[2];
  switch (wanted) {
    case eJurvikWithTurbo: return All(modes, 0x10) ? kCanRun : kCannotRun;
    case eIPDataOnly: return All(modes, 0x20) ? kCanRun : kCannotRun;
    case eQYJ155: return All(modes, 0x40) ? kCanRun : kCannotRun;
    case eJurvik2WayData: return All(twoWay, 0x04 | 0x08) ? kCanRun : kCannotRun;
    case eIPStandard:
      if (All(twoWay, 0x10 | 0x20)) return kCanRun;
      wanted = eJurvikWithTurbo;
      return All(modes, 0x10) ? kFellBackToTurbo : kCannotRun;
    case eDirectCirronet: return All(modes, 0x80) ? kCanRun : kCannotRun;
    default: return kCannotRun;
  }
}
