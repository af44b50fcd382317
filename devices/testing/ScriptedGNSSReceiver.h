#pragma once
// A GNSS receiver's side of the J1939 link in a test, scripted by the test: it takes the
// display's proprietary-A messages to it (single frames, or connection transfers that it clears
// in one go and acknowledges), keeps each complete message, and builds the frames of its
// transfer responses and data messages for the test to deliver.

#include <cstdint>
#include <vector>

#include "devices/can/CANFrame.h"

namespace testing_can {

class CScriptedGNSSReceiver {
 public:
  CScriptedGNSSReceiver(uint8_t address, uint8_t displayAddress) : m_address(address), m_display(displayAddress) {}

  // A frame the display sent; returns the frames the receiver answers with (clear to send, end
  // of message acknowledgement).
  std::vector<CCANFrame> OnFrame(const CCANFrame& frame);
  // Whether this receiver clears connection transfers (false: it lets them time out).
  bool m_bClearsTransfers = true;

  // A transfer response: 0xE1, kind, packet type, status, detail, 0xFF x 3.
  CCANFrame Response(uint8_t kind, uint8_t type, uint8_t status, uint8_t detail = 0) const;
  // A proprietary-A frame of up to eight bytes from the receiver to the display.
  CCANFrame Message(const std::vector<uint8_t>& data) const;
  // A part message of up to eight bytes on the receiver's broadcast PGN 0xFFD2: 0xD2, the part
  // number in bits 3-7 with 1 in bits 0-2, then `rest`.
  CCANFrame Part(uint8_t part, const std::vector<uint8_t>& rest) const;

  std::vector<std::vector<uint8_t>> m_vecMessages;  // proprietary-A messages taken, in order

 private:
  uint8_t m_address;
  uint8_t m_display;
  std::vector<uint8_t> m_vecIncoming;
  uint32_t m_dwIncomingSize = 0;
  uint8_t m_bIncomingPackets = 0;
  bool m_bReceiving = false;
};

}  // namespace testing_can
