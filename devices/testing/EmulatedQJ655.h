#pragma once
// A QJ655 laser receiver as its handler meets it on the bus: it answers the Lindove versions
// request with its address and versions, keeps the bench strike height it is told, and sends
// strikes, beam losses and status frames when the test asks. A strike is given as the receiver
// codes it: the strike value E (32000 is on the bench, 64000 and above are conditions) and the
// position D along the receiver in 0.1 mm.

#include <cstdint>
#include <vector>

#include "devices/can/CANFrame.h"

namespace testing_qj655 {

class CEmulatedQJ655 {
 public:
  explicit CEmulatedQJ655(uint8_t address) : m_uAddress(address) {}

  // The answers to one frame that went out on the bus.
  std::vector<CCANFrame> OnFrame(const CCANFrame& frame);
  CCANFrame Strike(uint16_t value, uint16_t position) const;
  CCANFrame BeamLoss() const;
  CCANFrame Status() const;

  uint8_t m_uAddress;
  uint8_t m_aApplication[2] = {1, 11};
  uint8_t m_aLoader[2] = {4, 31};
  bool m_bAnswersVersions = true;

  // What it saw.
  int m_nVersionRequests = 0;
  std::vector<uint16_t> m_benchCodes;  // every bench strike height it was told
};

}  // namespace testing_qj655
