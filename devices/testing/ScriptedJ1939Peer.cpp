#include "devices/testing/ScriptedJ1939Peer.h"

#include <algorithm>
#include <utility>

#include "devices/j1939/J1939Stack.h"

namespace testing_can {

CScriptedJ1939Peer::CScriptedJ1939Peer(CJ1939DeviceHandlerTestBench& bench, uint8_t address, J1939_NAME name)
    : m_bench(bench), m_address(address), m_name(name) {}

void CScriptedJ1939Peer::Claim(DWORD settleMs) {
  m_bClaimed = true;
  m_bench.ReceiveAddressClaim(m_address, m_name);
  Run(settleMs);
}

void CScriptedJ1939Peer::Run(DWORD milliseconds) {
  for (DWORD done = 0; done < milliseconds; done += CJ1939TestBench::kEpoch) {
    m_bench.Run(std::min(CJ1939TestBench::kEpoch, milliseconds - done));
    Collect();
  }
}

void CScriptedJ1939Peer::Send(uint32_t pgn, std::initializer_list<uint8_t> bytes) {
  Send(pgn, std::vector<uint8_t>(bytes));
}

void CScriptedJ1939Peer::Send(uint32_t pgn, const std::vector<uint8_t>& bytes) {
  CCANFrame frame;
  frame.id =
      J1939::MakeIdentifier(J1939::kDefaultPriority, pgn, CJ1939DeviceHandlerTestBench::kDisplayAddress, m_address);
  frame.length = static_cast<uint8_t>(std::min<size_t>(bytes.size(), 8));
  std::copy_n(bytes.begin(), frame.length, frame.data);
  m_bench.Receive(frame);
  Collect();
}

std::vector<CJ1939Message> CScriptedJ1939Peer::TakeMessages() {
  Collect();
  return std::exchange(m_vecMessages, {});
}

std::vector<CCANFrame> CScriptedJ1939Peer::TakeOtherFrames() {
  Collect();
  return std::exchange(m_vecOther, {});
}

void CScriptedJ1939Peer::Collect() {
  // Answers go in while collecting, and may bring further frames (the data after a CTS).
  for (std::vector<CCANFrame> sent = m_bench.TakeSent(); !sent.empty(); sent = m_bench.TakeSent()) {
    for (const CCANFrame& frame : sent) {
      const bool toDevice =
          frame.extended && J1939::PduFormatOf(frame.id) < 240 && J1939::DestinationOf(frame.id) == m_address;
      const uint32_t pgn = J1939::PgnOf(frame.id);
      const bool toAll = frame.extended && J1939::IsGlobal(frame.id);
      if ((toDevice || toAll) && pgn == J1939::kPgnRequest && frame.length >= 3 &&
          J1939::ReadPgn(frame.data) == J1939::kPgnAddressClaimed) {
        if (m_bClaimed && !m_bSilent) m_bench.ReceiveAddressClaim(m_address, m_name);
      } else if (!toDevice) {
        m_vecOther.push_back(frame);
      } else if (pgn == J1939::kPgnTransportConnection) {
        OnConnectionFrame(frame);
      } else if (pgn == J1939::kPgnTransportData) {
        OnDataFrame(frame);
      } else {
        m_vecMessages.push_back(CJ1939Message::FromFrame(frame));
      }
    }
  }
}

void CScriptedJ1939Peer::OnConnectionFrame(const CCANFrame& frame) {
  if (frame.data[0] != J1939::kTpRequestToSend) return;
  m_bReceiving = true;
  m_dwSize = frame.data[1] | frame.data[2] << 8;
  m_dwPackets = frame.data[3];
  m_dwPgn = J1939::ReadPgn(frame.data + 5);
  m_dwIdentifier = J1939::MakeIdentifier(J1939::PriorityOf(frame.id), m_dwPgn, m_address, J1939::SourceOf(frame.id));
  m_vecBytes.clear();
  uint8_t cts[8] = {J1939::kTpClearToSend, static_cast<uint8_t>(m_dwPackets), 1, 0xFF, 0xFF};
  J1939::WritePgn(cts + 5, m_dwPgn);
  m_bench.Receive(J1939::MakeIdentifier(7, J1939::kPgnTransportConnection,
                                        CJ1939DeviceHandlerTestBench::kDisplayAddress, m_address),
                  {cts[0], cts[1], cts[2], cts[3], cts[4], cts[5], cts[6], cts[7]});
}

void CScriptedJ1939Peer::OnDataFrame(const CCANFrame& frame) {
  if (!m_bReceiving || frame.length != 8) return;
  m_vecBytes.insert(m_vecBytes.end(), frame.data + 1, frame.data + 8);
  if (frame.data[0] < m_dwPackets) return;
  m_bReceiving = false;
  m_vecBytes.resize(std::min<size_t>(m_vecBytes.size(), m_dwSize));
  CJ1939Message message;
  message.SetIdentifier(m_dwIdentifier);
  message.Append(m_vecBytes.data(), static_cast<uint32_t>(m_vecBytes.size()));
  m_vecMessages.push_back(message);
  uint8_t ack[8] = {J1939::kTpEndOfMessageAck, static_cast<uint8_t>(m_dwSize), static_cast<uint8_t>(m_dwSize >> 8),
                    static_cast<uint8_t>(m_dwPackets), 0xFF};
  J1939::WritePgn(ack + 5, m_dwPgn);
  m_bench.Receive(J1939::MakeIdentifier(7, J1939::kPgnTransportConnection,
                                        CJ1939DeviceHandlerTestBench::kDisplayAddress, m_address),
                  {ack[0], ack[1], ack[2], ack[3], ack[4], ack[5], ack[6], ack[7]});
}

}  // namespace testing_can
