#pragma once
// Test support: writes XJVQ reports record by record and cuts them into 0x40 pages, for the
// decoder's tests, its fuzz seeds and its benchmark.

#include <algorithm>
#include <cstring>
#include <vector>

#include "Kelvor/extras/XJVQDecoder.h"

namespace extras::xjvq_testing {

// Builds a report record by record, big-endian, and cuts it into 0x40 pages.
class ReportBuilder {
 public:
  ReportBuilder& U8(unsigned v) {
    m_record.push_back(static_cast<BYTE>(v));
    return *this;
  }
  ReportBuilder& U16(unsigned v) { return U8(v >> 8).U8(v); }
  ReportBuilder& U32(uint32_t v) { return U16(v >> 16).U16(v & 0xFFFF); }
  ReportBuilder& Single(float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    return U32(bits);
  }
  ReportBuilder& Double(double v) {
    uint64_t bits;
    std::memcpy(&bits, &v, 8);
    return U32(static_cast<uint32_t>(bits >> 32)).U32(static_cast<uint32_t>(bits));
  }
  ReportBuilder& Zeros(int n) {
    for (int i = 0; i < n; ++i) U8(0);
    return *this;
  }
  // Closes the record begun since the last End with its type and length.
  ReportBuilder& End(BYTE type) {
    m_report.push_back(type);
    m_report.push_back(static_cast<BYTE>(m_record.size()));
    m_report.insert(m_report.end(), m_record.begin(), m_record.end());
    m_record.clear();
    return *this;
  }
  ReportBuilder& Raw(std::vector<BYTE> bytes) {
    m_report.insert(m_report.end(), bytes.begin(), bytes.end());
    return *this;
  }

  ReportBuilder& PositionTime(uint32_t timeMs, unsigned satellites = 8, BYTE flags1 = 1, BYTE flags2 = 5) {
    return U32(timeMs).U16(1800).U8(satellites).U8(flags1).U8(flags2).U8(0).End(eXJVQPositionTime);
  }
  ReportBuilder& Zone(double x, double y, double h) {
    return Zeros(16).Double(x).Double(y).Double(h).End(eXJVQZonePosition);
  }
  ReportBuilder& Velocity() { return U8(0).Single(1).Single(2).Single(3).Single(4).End(eXJVQVelocityData); }
  ReportBuilder& PDOP(float pdop) { return Single(pdop).Single(1).Single(1).Single(1).End(eXJVQPDOPInfo); }
  ReportBuilder& Attitude(uint32_t timeMs, BYTE mode = 3) {
    return U32(timeMs).U8(0x40).U8(7).U8(mode).U8(0).Double(0.1).Double(0.2).Double(0.3).Double(1.5).U16(17).End(
        eXJVQAttitudeInfo);
  }

  const std::vector<BYTE>& Bytes() const { return m_report; }

  // Pages of at most 252 report bytes each.
  std::vector<CDataCollectorPacket> Pages(BYTE transmission = 7) const {
    std::vector<CDataCollectorPacket> pages;
    const size_t count = m_report.empty() ? 1 : (m_report.size() + kXJVQMaxPageBytes - 1) / kXJVQMaxPageBytes;
    for (size_t i = 0; i < count; ++i) {
      const size_t begin = i * kXJVQMaxPageBytes;
      const size_t n = std::min<size_t>(kXJVQMaxPageBytes, m_report.size() - begin);
      CDataCollectorPacket packet(kXJVQPacketType, static_cast<BYTE>(n + 3));
      packet.m_abData[0] = transmission;
      packet.m_abData[1] = static_cast<BYTE>(i);
      packet.m_abData[2] = static_cast<BYTE>(count - 1);
      std::memcpy(packet.m_abData + 3, m_report.data() + begin, n);
      pages.push_back(packet);
    }
    return pages;
  }

 private:
  std::vector<BYTE> m_record;
  std::vector<BYTE> m_report;
};

}  // namespace extras::xjvq_testing
