#include "devices/radio/RadioLinkLayer.h"

#include "SharedLib/trace/Trace.h"
#include "SharedLib/trace/TraceFormatting.h"

namespace {

int g_nextLinkNumber = 0;  // program-wide: every link created takes the next number

constexpr uint8_t kFlag = 0x7E;
constexpr uint8_t kFooter = 0x81;
constexpr uint32_t kChunkData = 30;

std::string Hex(const uint8_t* data, size_t length) { return FormatHexByteString(length, data); }

}  // namespace

std::vector<uint8_t> EncodeQYXMessage(const BB_QYXMessage& m) {
  const uint32_t total = 5 + m.optionsLength + m.dataLength;
  std::vector<uint8_t> out;
  out.reserve(total);
  out.push_back(static_cast<uint8_t>((m.priority & 3) | (m.optionsLength ? 4 : 0) | (m.internal ? 8 : 0) |
                                     (m.acknowledge ? 16 : 0)));
  out.push_back(static_cast<uint8_t>(total));
  out.push_back(static_cast<uint8_t>(total >> 8));
  out.push_back(static_cast<uint8_t>(m.destination));
  out.push_back(static_cast<uint8_t>(m.source));
  for (uint32_t i = 0; i < m.optionsLength; ++i) {
    const uint8_t b = m.options[i] & 0xFE;
    out.push_back(i + 1 < m.optionsLength ? b | 1 : b);
  }
  out.insert(out.end(), m.data, m.data + m.dataLength);
  return out;
}

bool DecodeQYXMessage(const uint8_t* b, uint32_t length, BB_QYXMessage& m) {
  if (length < 5) return false;
  const uint32_t total = b[1] | b[2] << 8;
  if (total < 5 || total > length) return false;
  m.kind = kControlSendSiteMessage;
  m.priority = b[0] & 3;
  m.internal = (b[0] & 8) != 0;
  m.acknowledge = (b[0] & 16) != 0;
  m.destination = b[3];
  m.source = b[4];
  uint32_t at = 5;
  if (b[0] & 4)
    while (at < total && (b[at] & 1)) ++at;
  m.options = b + 5;
  m.optionsLength = at - 5;
  m.data = b + at;
  m.dataLength = total - at;
  return true;
}

BB_QYXCirronetLL::BB_QYXCirronetLL(TraceCategory* category, const std::string& prefix, BB_QYXCirronetPLBase& physical,
                                   int peer)
    : m_pCategory(category), m_prefix(prefix), m_physical(physical), m_iPeer(peer), m_iLinkNumber(g_nextLinkNumber++) {
  m_connection.SetDuration(1000000);
  m_ack.SetDuration(250000);
}

unsigned BB_QYXCirronetLL::Start(int64_t now, ST_State* parent, ST_Source* source) {
  ST_State1<ST_TickSub>::Start(now, parent, source);
  WriteCategoryTrace(m_pCategory, eTraceDebug, "%sClearing buffered radio ll messages", m_prefix.c_str());
  m_buffer.clear();
  m_bAwaiting = false;
  m_bConnected = false;
  m_iRetries = 0;
  return 0;
}

void BB_QYXCirronetLL::Stop(int64_t now) {
  m_ack.Disarm();
  m_connection.Disarm();
  ST_State1<ST_TickSub>::Stop(now);
}

void BB_QYXCirronetLL::Connect() {
  WriteCategoryTrace(m_pCategory, eTraceDebug, "%sConnect", m_prefix.c_str());
  m_bConnected = true;
  m_connection.Disarm();
  m_uFrameCounter = 0;
  m_uExpectedChunk = 0;
  m_iLastReceived = -1;
}

void BB_QYXCirronetLL::Disconnect(int64_t now) {
  WriteCategoryTrace(m_pCategory, eTraceDebug, "%sDisconnect", m_prefix.c_str());
  m_bConnected = false;
  m_connection.Arm(now);
}

void BB_QYXCirronetLL::Send(int64_t now, const BB_QYXMessage& message) {
  WriteCategoryTrace(m_pCategory, eTraceDebug,
                     "%sSending qyx: Pri %d, Internal %d, Ack %d, Source 0x%02X, Dest 0x%02X, Options %s, Data %s",
                     m_prefix.c_str(), message.priority, message.internal, message.acknowledge, message.source,
                     message.destination, Hex(message.options, message.optionsLength).c_str(),
                     Hex(message.data, message.dataLength).c_str());
  std::vector<uint8_t> payload = EncodeQYXMessage(message);
  const size_t split = payload.size() - message.dataLength;
  const int sequence = static_cast<int>(m_uFrameCounter++ & 0xFF);
  const int type = message.acknowledge ? kDataAcked : kData;
  if (message.acknowledge || m_bAwaiting) {
    WriteCategoryTrace(m_pCategory, eTraceDebug, "%sAdding message to buffer", m_prefix.c_str());
    m_buffer.push_back({type, sequence, payload, split});
    if (m_bAwaiting) return;
  }
  Transmit(now, type, sequence, payload, split);
}

void BB_QYXCirronetLL::Transmit(int64_t now, int type, int sequence, const std::vector<uint8_t>& payload,
                                size_t split) {
  m_bAwaiting = false;
  m_ack.Disarm();
  if (type == kDataAcked) {
    WriteCategoryTrace(m_pCategory, eTraceDebug, "%sStarting ack timer for %d", m_prefix.c_str(), sequence);
    m_bAwaiting = true;
    m_iAwaited = sequence;
    m_ack.Arm(now);
    if (m_iRetries == 0) m_iRetries = 3;
  }
  const uint32_t size = static_cast<uint32_t>(payload.size());
  if (split > size) split = size;
  WriteCategoryTrace(m_pCategory, eTraceDebug, "%sSending radio ll: Type %d, Seqnum %d, Size %lu, Data %s %s",
                     m_prefix.c_str(), type, sequence, size,  // %lu takes 32 bits here
                     Hex(payload.data(), split).c_str(), Hex(payload.data() + split, size - split).c_str());
  uint8_t header[6] = {kFlag, static_cast<uint8_t>(type & 7), static_cast<uint8_t>(sequence),
                       static_cast<uint8_t>(size >> 8), static_cast<uint8_t>(size), 0};
  header[5] = header[0] ^ header[1] ^ header[2] ^ header[3] ^ header[4];
  // The frame is header, payload, footer; each chunk gathers its bytes straight from the pieces.
  const uint32_t total = size + 7;
  auto byteAt = [&](uint32_t i) -> uint8_t {
    if (i < 6) return header[i];
    if (i < 6 + size) return payload[i - 6];
    return kFooter;
  };
  for (uint32_t at = 0; at < total; at += kChunkData) {
    const uint32_t n = total - at < kChunkData ? total - at : kChunkData;
    const uint32_t seq = m_uChunkCounter++ & 0x3FFF;
    uint8_t chunk[2 + kChunkData];
    chunk[0] = static_cast<uint8_t>((at + n < total ? 0x80 : 0) | (at == 0 ? 0x40 : 0) | (seq >> 8));
    chunk[1] = static_cast<uint8_t>(seq);
    for (uint32_t i = 0; i < n; ++i) chunk[2 + i] = byteAt(at + i);
    WriteCategoryTrace(m_pCategory, eTraceDebug, "%sSending cirronet: Seqnum %u, First %d, Last %d, Data %s",
                       m_prefix.c_str(), seq, at == 0, at + n >= total, Hex(chunk + 2, n).c_str());
    m_physical.SendChunk(now, m_iPeer, chunk, n + 2);
  }
}

void BB_QYXCirronetLL::SendBuffer(int64_t now) {
  while (!m_buffer.empty() && !m_bAwaiting) {
    WriteCategoryTrace(m_pCategory, eTraceDebug, "%sSending buffered radio ll", m_prefix.c_str());
    const Entry& e = m_buffer.front();
    Transmit(now, e.type, e.sequence, e.payload, e.split);
    if (e.type == kDataAcked) return;
    WriteCategoryTrace(m_pCategory, eTraceDebug, "%sRemoving message from buffer", m_prefix.c_str());
    m_buffer.pop_front();
  }
}

unsigned BB_QYXCirronetLL::HandleTick(int64_t now) {
  if (m_bAwaiting && m_ack.CheckOnce(now)) {
    m_bAwaiting = false;
    if (m_iRetries-- <= 1) {
      m_iRetries = 0;
      WriteCategoryTrace(m_pCategory, eTraceDebug, "%sRadio ll timer expired - dropping", m_prefix.c_str());
      if (!m_buffer.empty()) {
        WriteCategoryTrace(m_pCategory, eTraceDebug, "%sRemoving message from buffer", m_prefix.c_str());
        m_buffer.pop_front();
      }
    } else {
      WriteCategoryTrace(m_pCategory, eTraceDebug, "%sRadio ll timer expired - retrying", m_prefix.c_str());
    }
    // After a drop the frames queued behind the dropped one go out at once instead of waiting
    // for an acknowledgement that can no longer come.
    SendBuffer(now);
  }
  if (m_connection.CheckOnce(now)) {
    WriteCategoryTrace(m_pCategory, eTraceDebug, "%sConnection timeout has expired", m_prefix.c_str());
    m_physical.LinkTimedOut(now, m_iPeer);  // may destroy this link: nothing may follow
  }
  return kEventNone;
}

int BB_QYXCirronetLL::Drop(const char* what) {
  WriteCategoryTrace(m_pCategory, eTraceDebug, "%s%s", m_prefix.c_str(), what);
  ResetReassembly();
  return -1;
}

int BB_QYXCirronetLL::ReceiveChunk(int64_t now, const uint8_t* chunk, uint32_t length) {
  if (length < 2) return 0;
  const bool first = (chunk[0] & 0x40) != 0;
  const bool more = (chunk[0] & 0x80) != 0;
  const uint32_t seq = (chunk[0] & 0x3F) << 8 | chunk[1];
  WriteCategoryTrace(m_pCategory, eTraceDebug, "%sReceived cirronet: Seqnum %u, First %d, Last %d, Data %s",
                     m_prefix.c_str(), seq, first, !more, Hex(chunk + 2, length - 2).c_str());
  if (!first && seq != m_uExpectedChunk) return Drop("Received invalid cirronet - resetting");
  m_uExpectedChunk = (seq + 1) & 0x3FFF;
  if (first) {
    m_bAssembling = true;
    m_bRefusing = false;
    m_uHeaderFill = 0;
    m_payload.clear();
    m_bFooter = false;
    m_llFirstChunk = now;
  } else if (!m_bAssembling) {
    WriteCategoryTrace(m_pCategory, eTraceDebug, "%sReceived non-first cirronet - dropping", m_prefix.c_str());
    return -1;
  }
  if (m_bRefusing) return -1;

  const uint8_t* p = chunk + 2;
  uint32_t left = length - 2;
  while (left && m_uHeaderFill < 6) m_header[m_uHeaderFill++] = *p++, --left;
  if (m_uHeaderFill < 6) return 0;
  if (m_header[0] != kFlag || (m_header[0] ^ m_header[1] ^ m_header[2] ^ m_header[3] ^ m_header[4]) != m_header[5])
    return Drop("Received invalid radio ll header - dropping");
  const int type = m_header[1] & 7;
  if (type > kAck) {
    WriteCategoryTrace(m_pCategory, eTraceDebug, "%sReceived unknown type %d - dropping", m_prefix.c_str(), type);
    ResetReassembly();
    return -1;
  }
  const int sequence = m_header[2];
  m_uSize = static_cast<uint32_t>(m_header[3]) << 8 | m_header[4];
  const bool duplicate = type == kDataAcked && sequence == m_iLastReceived;

  if (type == kAck && m_uSize != 1) {
    m_bRefusing = true;
    return -1;
  }
  while (left && m_payload.size() < m_uSize) {
    m_payload.push_back(*p++), --left;
    if (type != kAck && m_payload.size() == 5 && static_cast<uint32_t>(m_payload[1] | m_payload[2] << 8) != m_uSize) {
      m_bRefusing = true;
      return -1;
    }
  }
  if (m_payload.size() < m_uSize) return 0;
  if (!left) return 0;  // the footer comes with the next chunk
  m_header[6] = *p++, --left;
  if (more || left) return Drop("Received overlarge radio ll - dropping");
  if (m_header[6] != kFooter) return Drop("Received invalid radio ll footer - dropping");
  m_bAssembling = false;
  if (duplicate) {
    // The peer sent it again because our acknowledgement was lost: acknowledge it again, but
    // hand its message up only once.
    WriteCategoryTrace(m_pCategory, eTraceDebug, "%sReceived duplicate radio ll - dropping", m_prefix.c_str());
    SendAcknowledgement(now, sequence);
    return -1;
  }
  if (type != kAck) m_iLastReceived = sequence;
  WriteCategoryTrace(m_pCategory, eTraceDebug, "%sReceived radio ll: Seqnum %u, Type %d, Size %lu", m_prefix.c_str(),
                     static_cast<unsigned>(sequence), type, m_uSize);
  Process(now);
  return 0;
}

void BB_QYXCirronetLL::SendAcknowledgement(int64_t now, int sequence) {
  const int own = static_cast<int>(m_uFrameCounter++ & 0xFF);
  std::vector<uint8_t> payload{static_cast<uint8_t>(sequence)};
  if (m_bAwaiting) m_buffer.push_back({kAck, own, std::move(payload), 1});
  else Transmit(now, kAck, own, payload, 1);
}

void BB_QYXCirronetLL::Process(int64_t now) {
  const int type = m_header[1] & 7;
  const int sequence = m_header[2];
  if (type == kAck) {
    WriteCategoryTrace(m_pCategory, eTraceDebug, "%sReceived ack radio ll: Seqnum %d", m_prefix.c_str(), m_payload[0]);
    if (!m_bAwaiting || m_payload[0] != m_iAwaited) return;
    m_bAwaiting = false;
    m_ack.Disarm();
    m_iRetries = 3;  // the next frame gets the full budget whatever this one used
    if (!m_buffer.empty()) {
      WriteCategoryTrace(m_pCategory, eTraceDebug, "%sRemoving message from buffer", m_prefix.c_str());
      m_buffer.pop_front();
    }
    SendBuffer(now);
    return;
  }
  if (type == kDataAcked) {
    WriteCategoryTrace(m_pCategory, eTraceDebug, "%sReceived acknowledged data radio ll - acknowledging",
                       m_prefix.c_str());
    SendAcknowledgement(now, sequence);
  }
  WriteCategoryTrace(m_pCategory, eTraceDebug, "%sReceived data radio ll %s", m_prefix.c_str(),
                     Hex(m_payload.data(), m_payload.size()).c_str());
  BB_QYXMessage m{};
  if (!DecodeQYXMessage(m_payload.data(), static_cast<uint32_t>(m_payload.size()), m)) return;
  m.time = now;
  m.firstChunkTime = m_llFirstChunk;
  m.link = m_iLinkNumber;
  WriteCategoryTrace(m_pCategory, eTraceDebug,
                     "%sReceived qyx message: Pri %d, Internal %d, Ack %d, Source 0x%02X, Dest 0x%02X, Options %s, Data %s",
                     m_prefix.c_str(), m.priority, m.internal, m.acknowledge, m.source, m.destination,
                     Hex(m.options, m.optionsLength).c_str(), Hex(m.data, m.dataLength).c_str());
  m_receive(m);
}
