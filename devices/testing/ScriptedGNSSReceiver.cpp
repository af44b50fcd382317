#include "devices/testing/ScriptedGNSSReceiver.h"

#include "devices/j1939/J1939Stack.h"

namespace testing_can {

namespace {

constexpr uint32_t kPgnProprietaryA = 0xEF00;
constexpr uint32_t kPgnReceiverParts = 0xFFD2;

}  // namespace

std::vector<CCANFrame> CScriptedGNSSReceiver::OnFrame(const CCANFrame& frame) {
  std::vector<CCANFrame> replies;
  if (!frame.extended || J1939::DestinationOf(frame.id) != m_address || J1939::SourceOf(frame.id) != m_display)
    return replies;
  const uint32_t pgn = J1939::PgnOf(frame.id);
  if (pgn == kPgnProprietaryA) {
    m_vecMessages.emplace_back(frame.data, frame.data + frame.length);
  } else if (pgn == J1939::kPgnTransportConnection && frame.length == 8 && frame.data[0] == J1939::kTpRequestToSend &&
             J1939::ReadPgn(frame.data + 5) == kPgnProprietaryA) {
    if (!m_bClearsTransfers) return replies;
    m_dwIncomingSize = frame.data[1] | frame.data[2] << 8;
    m_bIncomingPackets = frame.data[3];
    m_vecIncoming.clear();
    m_bReceiving = true;
    CCANFrame cts{};
    cts.id = J1939::MakeIdentifier(7, J1939::kPgnTransportConnection, m_display, m_address);
    cts.extended = true;
    cts.length = 8;
    const uint8_t bytes[8] = {J1939::kTpClearToSend, m_bIncomingPackets, 1, 0xFF, 0xFF, 0x00, 0xEF, 0x00};
    for (int i = 0; i < 8; ++i) cts.data[i] = bytes[i];
    replies.push_back(cts);
  } else if (pgn == J1939::kPgnTransportData && m_bReceiving && frame.length == 8) {
    m_vecIncoming.insert(m_vecIncoming.end(), frame.data + 1, frame.data + 8);
    if (frame.data[0] == m_bIncomingPackets) {
      m_vecIncoming.resize(m_dwIncomingSize);
      m_vecMessages.push_back(m_vecIncoming);
      m_bReceiving = false;
      CCANFrame eom{};
      eom.id = J1939::MakeIdentifier(7, J1939::kPgnTransportConnection, m_display, m_address);
      eom.extended = true;
      eom.length = 8;
      const uint8_t bytes[8] = {J1939::kTpEndOfMessageAck,
                                static_cast<uint8_t>(m_dwIncomingSize),
                                static_cast<uint8_t>(m_dwIncomingSize >> 8),
                                m_bIncomingPackets,
                                0xFF,
                                0x00,
                                0xEF,
                                0x00};
      for (int i = 0; i < 8; ++i) eom.data[i] = bytes[i];
      replies.push_back(eom);
    }
  }
  return replies;
}

CCANFrame CScriptedGNSSReceiver::Response(uint8_t kind, uint8_t type, uint8_t status, uint8_t detail) const {
  return Message({0xE1, kind, type, status, detail, 0xFF, 0xFF, 0xFF});
}

CCANFrame CScriptedGNSSReceiver::Message(const std::vector<uint8_t>& data) const {
  CCANFrame frame{};
  frame.id = J1939::MakeIdentifier(6, kPgnProprietaryA, m_display, m_address);
  frame.extended = true;
  frame.length = static_cast<uint8_t>(data.size() < 8 ? data.size() : 8);
  for (uint8_t i = 0; i < frame.length; ++i) frame.data[i] = data[i];
  return frame;
}

CCANFrame CScriptedGNSSReceiver::Part(uint8_t part, const std::vector<uint8_t>& rest) const {
  CCANFrame frame{};
  frame.id = J1939::MakeIdentifier(6, kPgnReceiverParts, J1939::kGlobalAddress, m_address);
  frame.extended = true;
  std::vector<uint8_t> data{0xD2, static_cast<uint8_t>(part << 3 | 1)};
  data.insert(data.end(), rest.begin(), rest.end());
  frame.length = static_cast<uint8_t>(data.size() < 8 ? data.size() : 8);
  for (uint8_t i = 0; i < frame.length; ++i) frame.data[i] = data[i];
  return frame;
}

}  // namespace testing_can
