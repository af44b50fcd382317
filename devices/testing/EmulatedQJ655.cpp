/*
 * Answers the display's frames and builds receiver frames, handing both back to the caller; it
 * queues and sends nothing itself.
 */
#include "devices/testing/EmulatedQJ655.h"

namespace testing_qj655 {

namespace {

constexpr uint32_t kVersionsId = 0x1555555B;
constexpr uint32_t kStrikeId = 0x155555A5;
constexpr uint32_t kStatusId = 0x15555B55;
constexpr uint32_t kSetBenchId = 0x15555558;

CCANFrame Make(uint32_t id, std::initializer_list<uint8_t> bytes) {
  CCANFrame frame{};
  frame.id = id;
  frame.extended = 1;
  frame.length = static_cast<uint8_t>(bytes.size());
  int i = 0;
  for (uint8_t byte : bytes) frame.data[i++] = byte;
  return frame;
}

}  // namespace

std::vector<CCANFrame> CEmulatedQJ655::OnFrame(const CCANFrame& frame) {
  if (frame.id == kVersionsId && frame.length == 1 && frame.data[0] == 0x22) {
    // Counted even when the answer is switched off.
    ++m_nVersionRequests;
    if (!m_bAnswersVersions) return {};
    return {
        Make(kVersionsId, {0x21, m_uAddress, m_aApplication[0], m_aApplication[1], m_aLoader[0], m_aLoader[1], 0, 0})};
  }
  if (frame.id == kSetBenchId && frame.length == 3 && frame.data[0] == 0x20) {
    // The bench height arrives low byte first, the reverse of the order Strike uses.
    m_benchCodes.push_back(static_cast<uint16_t>(frame.data[1] | (frame.data[2] << 8)));
  }
  return {};
}

// Both words go high byte first: a value of 32000 is sent as 0x7D, 0x00.
CCANFrame CEmulatedQJ655::Strike(uint16_t value, uint16_t position) const {
  return Make(kStrikeId, {static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value), 2, 0, 0,
                          static_cast<uint8_t>(position >> 8), static_cast<uint8_t>(position)});
}

// The value bytes read 0xFA03, or 64003, which falls in the range of conditions rather than
// strikes.
CCANFrame CEmulatedQJ655::BeamLoss() const { return Make(kStrikeId, {0xFA, 0x03, 0}); }

CCANFrame CEmulatedQJ655::Status() const { return Make(kStatusId, {0, 0}); }

}  // namespace testing_qj655
