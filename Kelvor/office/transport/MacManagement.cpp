// The management service (identifier 1): status, service list, echo, port lookup and the
// remote control of the packet log. Replies go out with MacRespondToLastRequest from one
// 512-byte buffer; a request that fails any check gets no reply.

#include <algorithm>
#include <cstring>
#include <ctime>
#include <string>

#include "Kelvor/office/transport/Mac.h"
#include "Kelvor/office/transport/MacDetail.h"

using namespace mac_detail;

namespace {

constexpr uint16_t kStatus = 0x8400;
constexpr uint16_t kServiceList = 0x8401;
constexpr uint16_t kEcho = 0x8402;
constexpr uint16_t kServicePort = 0x8403;
constexpr uint16_t kLogStatus = 0x8404;
constexpr uint16_t kLogStart = 0x8405;
constexpr uint16_t kLogStop = 0x8406;

// Reads big-endian fields; running past the end sets the failure flag.
class CReader {
 public:
  CReader(const uint8_t* data, int length) : m_pData(data), m_nLength(length) {}
  uint32_t Read(int bytes) {
    if (m_nAt + bytes > m_nLength) {
      m_bFailed = true;
      return 0;
    }
    uint32_t value = 0;
    for (int i = 0; i < bytes; ++i) value = (value << 8) | m_pData[m_nAt++];
    return value;
  }
  // A 16-bit character count, then UTF-16 little-endian units; keeps at most `keep` characters.
  std::string ReadString(size_t keep) {
    const uint32_t count = Read(2);
    std::string text;
    for (uint32_t i = 0; i < count && !m_bFailed; ++i) {
      if (m_nAt + 2 > m_nLength) {
        m_bFailed = true;
        break;
      }
      const uint16_t unit = static_cast<uint16_t>(m_pData[m_nAt] | (m_pData[m_nAt + 1] << 8));
      m_nAt += 2;
      if (text.size() < keep) text += static_cast<char>(unit < 0x80 ? unit : '?');
    }
    return text;
  }
  int Remaining() const { return m_nLength - m_nAt; }
  bool Failed() const { return m_bFailed; }

 private:
  const uint8_t* m_pData;
  int m_nLength;
  int m_nAt = 0;
  bool m_bFailed = false;
};

class CWriter {
 public:
  explicit CWriter(uint8_t* buffer) : m_pBuffer(buffer) {}
  void Write(uint32_t value, int bytes) {
    if (m_nAt + bytes > kMacMaxPayload) {
      m_bFailed = true;
      return;
    }
    for (int i = bytes - 1; i >= 0; --i) m_pBuffer[m_nAt++] = static_cast<uint8_t>(value >> (8 * i));
  }
  void WriteString(const std::string& text) {
    Write(static_cast<uint32_t>(text.size()), 2);
    for (char c : text) Write(static_cast<uint8_t>(c) | 0u, 1), Write(0, 1);
  }
  void WriteFilter(const MacLogFilter& f) {
    Write(f.m_directions, 1);
    Write(f.m_match, 1);
    Write(f.m_address, 4);
    Write(f.m_mask, 4);
    Write(f.m_port, 2);
  }
  int Room() const { return kMacMaxPayload - m_nAt; }
  int Length() const { return m_nAt; }
  bool Failed() const { return m_bFailed; }

 private:
  uint8_t* m_pBuffer;
  int m_nAt = 0;
  bool m_bFailed = false;
};

// The guard against retransmitted start and stop requests.
struct SGuard {
  bool m_bValid = false;
  uint8_t m_sequence = 0;
  uint32_t m_address = 0;
  uint16_t m_port = 0;
  uint32_t m_token = 0;
  int32_t m_result = 0;
};

struct SManagement {
  uint8_t m_reply[kMacMaxPayload] = {};
  SGuard m_start;
  SGuard m_stop;
};

SManagement& Management() {
  static SManagement management;
  return management;
}

uint32_t Now() { return static_cast<uint32_t>(std::time(nullptr)); }

uint16_t FirstUnicastPort(const MacService* service) {
  for (const SSocket& s : service->m_sockets)
    if (s.m_kind == 0) return s.m_port;
  return 0;
}

const MacService* FindService(uint32_t identifier) {
  for (const MacService* s : Library().m_services)
    if (s->m_identifier == identifier) return s;
  return nullptr;
}

MacLogFilter ReadFilter(CReader& in) {
  MacLogFilter f;
  f.m_directions = static_cast<uint8_t>(in.Read(1));
  f.m_match = static_cast<uint8_t>(in.Read(1));
  f.m_address = in.Read(4);
  f.m_mask = in.Read(4);
  f.m_port = static_cast<uint16_t>(in.Read(2));
  return f;
}

void ReadFilters(CReader& in, std::vector<MacLogFilter>& into) {
  const uint32_t count = in.Read(1);
  for (uint32_t i = 0; i < count && !in.Failed(); ++i) {
    const MacLogFilter f = ReadFilter(in);
    if (into.size() < kMacMaxLogFilters) into.push_back(f);
  }
}

int32_t StartFromRequest(CReader& in) {
  const uint32_t mask = in.Read(1);
  std::string name, format;
  uint32_t sizeLimit = 0, durationLimit = 0;
  std::vector<MacLogFilter> include, exclude;
  if (mask & 1) name = in.ReadString(256);
  if (mask & 2) format = in.ReadString(127);
  if (mask & 4) sizeLimit = in.Read(4);
  if (mask & 8) durationLimit = in.Read(4);
  if (mask & 16) ReadFilters(in, include);
  if (mask & 32) ReadFilters(in, exclude);
  if (in.Failed()) return 1;  // not a result: the caller drops the request
  return MacStartPacketLog(name.c_str(), format.c_str(), nullptr, sizeLimit, durationLimit,
                           static_cast<int>(include.size()), include.data(), static_cast<int>(exclude.size()),
                           exclude.data());
}

// Builds the reply of one request; negative when there is to be none.
int BuildReply(const MacReceivedPacket& packet, CWriter& out) {
  const MacPacketDescriptor& d = packet.m_descriptor;
  CReader in(d.m_pPayload, d.m_payloadLength);
  SManagement& m = Management();
  switch (d.m_code) {
    case kStatus: {
      for (uint32_t b : {3u, 1u, 3u, 1u, 1u}) out.Write(b, 1);
      for (uint32_t counter : Library().m_statistics.m_counters) out.Write(counter, 4);
      out.Write(0, 1);
      break;
    }
    case kServiceList: {
      if (d.m_payloadLength == 0) break;
      const uint32_t n = in.Read(1);
      if (n == 0) {
        // Pairs while 6 bytes of room remain after the count.
        std::vector<std::pair<uint32_t, uint16_t>> pairs;
        for (const MacService* service : Library().m_services)
          for (const SSocket& socket : service->m_sockets)
            if (socket.m_kind == 0 && socket.m_port != 0 && 1 + 6 * (pairs.size() + 1) <= kMacMaxPayload)
              pairs.emplace_back(service->m_identifier, socket.m_port);
        out.Write(static_cast<uint32_t>(pairs.size()), 1);
        for (const auto& [identifier, port] : pairs) {
          out.Write(identifier, 4);
          out.Write(port, 2);
        }
        break;
      }
      out.Write(n, 1);
      for (uint32_t i = 0; i < n; ++i) {
        const uint32_t identifier = in.Read(4);
        if (in.Failed()) return eMacOutOfMemory;
        if (out.Room() < 6) break;
        const MacService* s = FindService(identifier);
        out.Write(identifier, 4);
        out.Write(s != nullptr ? FirstUnicastPort(s) : 0, 2);
      }
      break;
    }
    case kEcho:
      for (int i = 0; i < std::min<int>(d.m_payloadLength, kMacMaxPayload); ++i) out.Write(d.m_pPayload[i], 1);
      break;
    case kServicePort: {
      if (d.m_payloadLength < 4) return eMacLookupShortPayload;
      const uint32_t identifier = in.Read(4);
      const MacService* s = FindService(identifier);
      if (s == nullptr) return eMacLookupNoService;
      const uint16_t port = FirstUnicastPort(s);
      if (port == 0 && s->m_sockets.empty()) return eMacLookupNoSocket;
      out.Write(identifier, 4);
      out.Write(port, 2);
      break;
    }
    case kLogStatus: {
      in.Read(4);  // token
      const uint32_t n = in.Read(1);
      uint8_t selectors[2] = {};
      for (uint32_t i = 0; i < n && i < 20; ++i) {
        const uint8_t b = static_cast<uint8_t>(in.Read(1));
        if (i < 2) selectors[i] = b;
      }
      if (in.Failed()) return eMacOutOfMemory;
      MacPacketLogStatus status;
      MacGetPacketLogStatus(&status);
      const uint8_t first = selectors[0];
      out.Write(Now(), 4);
      out.Write(first, 1);
      if (first & 1) out.WriteString(status.m_szFileName);
      if (first & 2) out.WriteString(status.m_szFormat);
      if (first & 4) out.Write(status.m_sizeLimit, 4), out.Write(status.m_bytesWritten, 4);
      if (first & 8) out.Write(status.m_durationLimit, 4);
      if (first & 16) {
        out.Write(static_cast<uint32_t>(status.m_includeCount), 1);
        for (int i = 0; i < status.m_includeCount; ++i) out.WriteFilter(status.m_include[i]);
      }
      if (first & 32) {
        out.Write(static_cast<uint32_t>(status.m_excludeCount), 1);
        for (int i = 0; i < status.m_excludeCount; ++i) out.WriteFilter(status.m_exclude[i]);
      }
      if (first & 64) out.Write(status.m_bRunning ? 1 : 0, 1), out.Write(status.m_bFileOpen ? 1 : 0, 1);
      if (first & 128) {
        const uint8_t groups = selectors[1] & 0x0F;
        out.Write(groups, 1);
        if (groups & 1) out.Write(0, 4), out.Write(status.m_lastLineTime, 4);
        if (groups & 2) out.Write(status.m_linesWritten[0], 4), out.Write(status.m_linesWritten[1], 4);
        if (groups & 4) out.Write(status.m_filtered[0], 4), out.Write(status.m_filtered[1], 4);
        if (groups & 8) out.Write(status.m_writeErrors[0], 4), out.Write(status.m_writeErrors[1], 4);
      }
      break;
    }
    case kLogStart:
    case kLogStop: {
      const bool start = d.m_code == kLogStart;
      const uint32_t token = in.Read(4);
      if (in.Failed()) return eMacOutOfMemory;
      SGuard& guard = start ? m.m_start : m.m_stop;
      if (!(guard.m_bValid && guard.m_sequence == packet.m_sequence && guard.m_address == d.m_address &&
            guard.m_port == d.m_port && guard.m_token == token)) {
        const int32_t result = start ? StartFromRequest(in) : MacStopPacketLog();
        if (result > 0) return eMacOutOfMemory;
        guard = SGuard{true, packet.m_sequence, d.m_address, d.m_port, token, result};
      }
      out.Write(Now(), 4);
      out.Write(static_cast<uint32_t>(guard.m_result), 4);
      break;
    }
    default: return eMacUnknownManagementRequest;
  }
  return out.Failed() ? eMacOutOfMemory : 0;
}

}  // namespace

namespace mac_detail {

int ManagementCallback(const MacReceivedPacket* packet) {
  if (packet == nullptr || packet->m_category != kMacRequest) return 0;
  SManagement& m = Management();
  CWriter out(m.m_reply);
  int built = 0;
  {
    std::lock_guard<std::recursive_mutex> api(Library().m_api);
    built = BuildReply(*packet, out);
  }
  if (built < 0) return built;
  return MacRespondToLastRequest(packet->m_pService, packet->m_descriptor.m_code, static_cast<uint16_t>(out.Length()),
                                 m.m_reply);
}

}  // namespace mac_detail
