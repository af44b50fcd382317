#pragma once
// Test support: the receiver's answers to a sender in the same process, kept until the sender's
// own call has returned (as they would be on the wire) and then handed to its transmit list as
// received responses. Header-only.

#include <cstdint>
#include <deque>
#include <utility>
#include <vector>

#include "Kelvor/office/FileXferTx.h"
#include "Kelvor/office/ZOLKMessages.h"

namespace office_testing {

class CReceiverAnswers {
 public:
  int Queue(const CZOLKMessage& m) {
    const MacPacketDescriptor& d = m.Record().m_descriptor;
    m_pending.push_back({m.Code(), std::vector<uint8_t>(d.m_pPayload, d.m_pPayload + d.m_payloadLength)});
    return 0;
  }
  void DeliverTo(CFileXferTxList& transmit) {
    while (!m_pending.empty()) {
      const auto [code, payload] = m_pending.front();
      m_pending.pop_front();
      MacReceivedPacket record{};
      record.m_category = kMacResponse;
      record.m_descriptor.m_code = code;
      record.m_descriptor.m_payloadLength = static_cast<uint16_t>(payload.size());
      record.m_descriptor.m_pPayload = payload.data();
      if (code == zolk::eFileStartResponse) transmit.ProcessFileStartResponse(CZOLKRelFileStartResponse(record));
      if (code == zolk::eFileSentResponse) transmit.ProcessFilePortionDoneResponse(CZOLKRelFileSentResponse(record));
    }
  }

 private:
  std::deque<std::pair<uint16_t, std::vector<uint8_t>>> m_pending;
};

}  // namespace office_testing
