#pragma once
// A scripted J1939 device on the bus of a J1939 device-handler bench: it claims its address with
// its NAME, takes what the display sends to it (single frames, and connection-mode transfers,
// which it clears in one go and acknowledges at their end) as whole messages, and sends single
// frames to the display. Once it has claimed, it answers requests for its claim unless silent. Frames
// the display sends elsewhere are kept apart.

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "devices/j1939/J1939Message.h"
#include "devices/testing/J1939DeviceHandlerTestBench.h"

namespace testing_can {

class CScriptedJ1939Peer {
 public:
  CScriptedJ1939Peer(CJ1939DeviceHandlerTestBench& bench, uint8_t address, J1939_NAME name);

  // Claims the address and runs on (by default until the claim has settled); from here on it
  // answers requests for its claim.
  void Claim(DWORD settleMs = 260);
  // Runs the bench for that time in its epochs, answering and collecting after each.
  void Run(DWORD milliseconds);
  // One frame from the device to the display: PGN (PDU1), priority 6.
  void Send(uint32_t pgn, std::initializer_list<uint8_t> bytes);
  void Send(uint32_t pgn, const std::vector<uint8_t>& bytes);

  // The complete messages the display sent to the device, transport frames left out.
  std::vector<CJ1939Message> TakeMessages();
  // Frames the display sent that were not for the device.
  std::vector<CCANFrame> TakeOtherFrames();
  uint8_t GetAddress() const { return m_address; }
  void SetSilent(bool silent) { m_bSilent = silent; }

 private:
  void Collect();
  void OnConnectionFrame(const CCANFrame& frame);
  void OnDataFrame(const CCANFrame& frame);

  CJ1939DeviceHandlerTestBench& m_bench;
  uint8_t m_address;
  J1939_NAME m_name;
  bool m_bClaimed = false;
  bool m_bSilent = false;
  std::vector<CJ1939Message> m_vecMessages;
  std::vector<CCANFrame> m_vecOther;
  // The transfer being received: its PGN, size, packet count and the bytes so far.
  bool m_bReceiving = false;
  uint32_t m_dwPgn = 0;
  uint32_t m_dwSize = 0;
  uint32_t m_dwPackets = 0;
  uint32_t m_dwIdentifier = 0;
  std::vector<uint8_t> m_vecBytes;
};

}  // namespace testing_can
