/*
 * Broadcasts the strike and absolute height words, low byte first, whenever 100 ms have passed.
 */
#include "devices/testing/EmulatedLaserReceiver.h"

#include <cmath>

namespace testing_can {

// Tenths of a millimetre around 32000: 0.0123 m gives 32123. Exactly 1e308 stands for no value and
// gives kNotAvailable.
uint16_t CEmulatedLaserReceiver::Word(double metres) {
  return metres == 1e308 ? kNotAvailable : static_cast<uint16_t>(std::lround(metres * 10000) + 32000);
}

void CEmulatedLaserReceiver::Periodic(DWORD now) {
  if (m_bSilent || !m_bBroadcasting || now - m_dwLastBroadcast < 100) return;
  m_dwLastBroadcast = now;
  const uint8_t data[8] = {static_cast<uint8_t>(m_wStrike),   static_cast<uint8_t>(m_wStrike >> 8),   0xFF, 0xFF, 0xFF,
                           static_cast<uint8_t>(m_wAbsolute), static_cast<uint8_t>(m_wAbsolute >> 8), 0xFF};
  Broadcast(kStrikePgn, data, 8);
}

}  // namespace testing_can
