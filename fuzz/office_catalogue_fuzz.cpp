// The office link's message decoders: each input is one received payload; its first byte picks
// the message class that parses the rest (as the connection builds each class from a received
// record), and the kind of the record. Every decoder must stay inside the payload and keep its
// texts NUL-terminated within the 509-byte frame.

#include <cstring>

#include "Kelvor/office/ZOLKMessages.h"
#include "fuzz/FuzzSupport.h"

namespace {

MacReceivedPacket Record(uint32_t kind, const uint8_t* data, size_t size) {
  MacReceivedPacket record{};
  record.m_category = kind;
  record.m_mark = size > 0 ? data[0] : 0;
  record.m_descriptor.m_payloadLength = static_cast<uint16_t>(std::min<size_t>(size, 0xFFFF));
  record.m_descriptor.m_pPayload = data;
  return record;
}

void Check(const std::string& text) {
  if (text.size() > zolk::kTextLimit || text.find('\0') != std::string::npos) __builtin_trap();
}

}  // namespace

void QuenrixFuzzSeeds(fuzz::CSeedWriter& seeds) {
  CZOLKFileInfo portion;
  portion.m_flags = 0x3F;
  portion.m_name = "f.txt";
  portion.m_data = {1, 2, 3};
  portion.Build(1, 2);
  std::vector<uint8_t> bytes = {7};
  bytes.insert(bytes.end(), portion.Payload(), portion.Payload() + portion.PayloadLength());
  seeds.Add("portion", bytes);
  CZOLKRelFileStartRequest start;
  start.m_name = "g.bin";
  start.Build(1, 2);
  bytes = {8};
  bytes.insert(bytes.end(), start.Payload(), start.Payload() + start.PayloadLength());
  seeds.Add("start", bytes);
  seeds.Add("ping", std::vector<uint8_t>{0, 1, 1});
  seeds.Add("position", std::vector<uint8_t>{1, 0, 0, 0, 0, 0, 5, 0, 2, 0, 0, 0, 0, 0});
  seeds.Add("operator", std::vector<uint8_t>{2, 0, 0, 0, 1, 0, 1, 2, 0, 7, 0, 2, 'H', 0, 0, 2, 'i', 0});
  seeds.Add("rename", std::vector<uint8_t>{4, 'a', 0, 'b', 0});
  seeds.Add("ranges", std::vector<uint8_t>{11, 0, 0, 5, 0, 0, 0, 9, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3});
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t which = data[0] % 12;
  const uint8_t* payload = data + 1;
  const size_t length = size - 1;
  switch (which) {
    case 0: CZOLKPingMachine(Record(kMacRequest, payload, length)); break;
    case 1: CZOLKPositionRequest(Record(kMacRequest, payload, length)); break;
    case 2: {
      const CZOLKOperMessage m(Record(kMacRequest, payload, length));
      CZOLKMessageAck(m, SZOLKPositionBlock{}, 0);
      CZOLKOperMessageResponse(m, 1, 10, 10000, SZOLKPositionBlock{}, 0);
      break;
    }
    case 3: Check(CZOLKFileRequest(Record(kMacMessage, payload, length)).m_name); break;
    case 4: {
      const CZOLKFileRename r(Record(kMacMessage, payload, length));
      Check(r.m_oldName);
      Check(r.m_newName);
      break;
    }
    case 5: Check(CZOLKFileDelete(Record(kMacMessage, payload, length)).m_name); break;
    case 6: Check(CZOLKDirectoryAction(Record(kMacMessage, payload, length)).m_folder); break;
    case 7: {
      const CZOLKFileInfo f(Record(kMacInfo, payload, length));
      if (f.m_data.size() > CZOLKMessage::kPayloadLimit) __builtin_trap();
      Check(f.m_name);
      break;
    }
    case 8: Check(CZOLKRelFileStartRequest(Record(kMacRequest, payload, length)).m_name); break;
    case 9: CZOLKRelFileStartResponse(Record(kMacResponse, payload, length)); break;
    case 10: CZOLKRelFileSentRequest(Record(kMacRequest, payload, length)); break;
    default: {
      const CZOLKRelFileSentResponse r(Record(kMacResponse, payload, length));
      if (r.m_ranges.size() * 8 > CZOLKMessage::kPayloadLimit) __builtin_trap();
      break;
    }
  }
  return 0;
}
