/*
 * Turns packets into typed values in two stages. AddPage copies page bytes into m_abReport until
 * the last page has come and m_bComplete is set; Decode then walks the buffer record by record and
 * passes each one to ConvertRecord, which picks the parser for its type. The parsers check the
 * length before they read fields, and a present flag tells whether a result belongs to the latest
 * decoded report. The held attitude outlives a report, so the results depend on the order in which
 * reports are decoded.
 */
#include "Kelvor/extras/XJVQDecoder.h"

#include <cmath>
#include <cstring>
#include <string>

#include "SharedLib/trace/Trace.h"

namespace extras {
namespace {

// Error marks a report whose parsing was aborted, warning a bad record that is skipped, info a
// record type that is not converted.
const TraceHandle kError{GetDefaultTraceCategory(), eTraceError};
const TraceHandle kWarning{GetDefaultTraceCategory(), eTraceWarning};
const TraceHandle kInfo{GetDefaultTraceCategory(), eTraceInfo};

// The bytes each kind reads; a shorter record is a bad one.
constexpr int kPositionTimeBytes = 10;
// 16 zone bytes and three doubles: 16 + 3 * 8 = 40.
constexpr int kZonePositionBytes = 40;
constexpr int kVelocityBytes = 17;
constexpr int kPDOPBytes = 16;
// 4 bytes of time, 3 single bytes, 1 byte that is not read, four doubles and a 16-bit value: 4 + 3
// + 1 + 32 + 2 = 42.
constexpr int kAttitudeBytes = 42;
constexpr int kDiagnosticsBytes = 16;
constexpr int kAccuracyBytes = 5;
constexpr int kSimulatedBytes = 8;
constexpr BYTE kMaxSatellites = 12;
constexpr BYTE kMaxAttitudeMode = 4;
constexpr int kMaxLinkLevel = 14;

uint16_t ReadU16(const BYTE* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }

// The casts come before the shifts: a byte of 0x80 or more moved up 24 bits as a signed int would
// run into the sign bit.
uint32_t ReadU32(const BYTE* p) {
  return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
         (static_cast<uint32_t>(p[2]) << 8) | p[3];
}

// Builds the bits byte by byte, so neither the host's byte order nor the alignment of p matters,
// and copies them with memcpy because a pointer cast would break the aliasing rules. Infinity and
// NaN pass through; the callers test for them.
double ReadSingle(const BYTE* p) {
  const uint32_t bits = ReadU32(p);
  float value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

double ReadDouble(const BYTE* p) {
  const uint64_t bits = (static_cast<uint64_t>(ReadU32(p)) << 32) | ReadU32(p + 4);
  double value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

// Fields are written before the range check, so a refused record still leaves its values in the
// struct. Readers must look at m_bPresent first, which ConvertRecord sets from the result.
bool ParsePositionTime(const BYTE* d, int length, SXJVQPositionTime* out) {
  if (length < kPositionTimeBytes) return false;
  out->m_dwTimeOfWeekMs = ReadU32(d);
  out->m_wWeek = ReadU16(d + 4);
  out->m_bSatellites = d[6];
  out->m_bFlags1 = d[7];
  out->m_bFlags2 = d[8];
  out->m_bInitCounter = d[9];
  // The week limit is inclusive: 604800000 is accepted, 604800001 refused.
  return out->m_dwTimeOfWeekMs <= kMillisecondsPerWeek && out->m_bSatellites <= kMaxSatellites;
}

bool ParseZonePosition(const BYTE* d, int length, SXJVQZonePosition* out) {
  if (length < kZonePositionBytes) return false;
  std::memcpy(out->m_abZone, d, sizeof out->m_abZone);
  out->m_dX = ReadDouble(d + 16);
  out->m_dY = ReadDouble(d + 24);
  out->m_dHeight = ReadDouble(d + 32);
  return std::isfinite(out->m_dX) && std::isfinite(out->m_dY) && std::isfinite(out->m_dHeight);
}

bool ParseVelocity(const BYTE* d, int length, SXJVQVelocity* out) {
  if (length < kVelocityBytes) return false;
  out->m_bFlags = d[0];
  out->m_dHorizontalSpeed = ReadSingle(d + 1);
  out->m_dHeading = ReadSingle(d + 5);
  out->m_dVerticalSpeed = ReadSingle(d + 9);
  out->m_dLocalHeading = ReadSingle(d + 13);
  return std::isfinite(out->m_dHorizontalSpeed) && std::isfinite(out->m_dHeading) &&
         std::isfinite(out->m_dVerticalSpeed) && std::isfinite(out->m_dLocalHeading);
}

// A dilution that does not fit 16 bits as ten times its value is as bad as an infinite one.
bool ParsePDOP(const BYTE* d, int length, SXJVQPDOP* out) {
  if (length < kPDOPBytes) return false;
  for (int i = 0; i < 4; ++i) {
    // The sign is dropped, so -2.5 gives 25. The product must be tested before the cast, as
    // converting NaN or a value too large for the type is undefined: 6553.5 gives 65535 and
    // passes, 6553.7 gives about 65537 and is refused.
    const double tenfold = std::fabs(ReadSingle(d + 4 * i) * 10.0);
    if (!std::isfinite(tenfold) || tenfold >= 65536.0) return false;
    out->m_awValues[i] = static_cast<uint16_t>(tenfold);
  }
  return true;
}

bool ParseAttitude(const BYTE* d, int length, SXJVQAttitude* out) {
  if (length < kAttitudeBytes) return false;
  out->m_dwTimeOfWeekMs = ReadU32(d);
  out->m_bFlags = d[4];
  out->m_bSatellites = d[5];
  out->m_bMode = d[6];
  out->m_dPitch = ReadDouble(d + 8);
  out->m_dYaw = ReadDouble(d + 16);
  out->m_dRoll = ReadDouble(d + 24);
  out->m_dRange = ReadDouble(d + 32);
  out->m_wPDOPx10 = ReadU16(d + 40);
  return out->m_dwTimeOfWeekMs <= kMillisecondsPerWeek && out->m_bSatellites <= kMaxSatellites &&
         out->m_bMode <= kMaxAttitudeMode && std::isfinite(out->m_dPitch) && std::isfinite(out->m_dYaw) &&
         std::isfinite(out->m_dRoll) && std::isfinite(out->m_dRange);
}

// A record shorter than 16 bytes keeps what it has, the rest zero.
void ParseDiagnostics(const BYTE* d, int length, SXJVQDiagnostics* out) {
  // The struct is reused from report to report, so without this a short record would show the tail
  // of an earlier one.
  std::memset(out->m_abBytes, 0, sizeof out->m_abBytes);
  std::memcpy(out->m_abBytes, d, static_cast<size_t>(length < kDiagnosticsBytes ? length : kDiagnosticsBytes));
  // Byte 16 exists from a length of 17 on. A byte of 95 gives level 9, and 250 gives 25, which is
  // capped to 14.
  if (length <= kDiagnosticsBytes) {
    out->m_nLinkLevel = kLinkLevelNotAvailable;
  } else {
    const int level = d[kDiagnosticsBytes] / 10;
    out->m_nLinkLevel = level > kMaxLinkLevel ? kMaxLinkLevel : level;
  }
  out->m_bPresent = true;
}

// The first byte holds the top two bits of all four values, lowest pair first. With 0x06 the first
// value is 2 * 256 + d[1] and the second 1 * 256 + d[2]; the largest possible is 3 * 256 + 255 =
// 1023. A short record returns early and stays absent, because Decode has already cleared the
// flag.
void ParseAccuracy(const BYTE* d, int length, SXJVQAccuracy* out) {
  if (length < kAccuracyBytes) return;
  const BYTE high = d[0];
  out->m_awValues[0] = static_cast<uint16_t>((high & 0x03) * 256 + d[1]);
  out->m_awValues[1] = static_cast<uint16_t>(((high >> 2) & 0x03) * 256 + d[2]);
  out->m_awValues[2] = static_cast<uint16_t>(((high >> 4) & 0x03) * 256 + d[3]);
  out->m_awValues[3] = static_cast<uint16_t>(((high >> 6) & 0x03) * 256 + d[4]);
  out->m_bPresent = true;
}

void ParseSimulated(const BYTE* d, int length, SXJVQSimulatedSensors* out) {
  if (length < kSimulatedBytes) return;
  for (int i = 0; i < 4; ++i) out->m_awValues[i] = ReadU16(d + 2 * i);
  out->m_bPresent = true;
}

void LogAttitudeBytes(const BYTE* d, int length) {
  std::string line = "AttitudeInfo data: ";
  // A record may claim up to 255 bytes, but the dump stops after the 42 that the parser knows.
  const int n = length < kAttitudeBytes ? length : kAttitudeBytes;
  static const char kHex[] = "0123456789abcdef";
  for (int i = 0; i < n; ++i) {
    line += kHex[d[i] >> 4];
    line += kHex[d[i] & 0x0F];
    line += ' ';
  }
  WriteTraceIfEnabled(kWarning, "%s", line.c_str());
}

}  // namespace

void CXJVQDecoder::AddPage(const CDataCollectorPacket& packet) {
  const int n = packet.m_bLength;
  if (packet.m_bType != kXJVQPacketType || n < kXJVQPageHeader) return;
  const BYTE* data = packet.m_abData;
  const BYTE transmission = data[0];
  const BYTE page = data[1];
  const BYTE maxPage = data[2];
  if (maxPage >= kXJVQMaxPages || page > maxPage) return;
  const int bytes = n - kXJVQPageHeader;
  // Page 0 starts a new report whatever state the old one was in, and overwrites its bytes.
  if (page == 0) {
    m_bTransmission = transmission;
    m_bMaxPage = maxPage;
    m_bLastPage = 0;
    std::memcpy(m_abReport, data + kXJVQPageHeader, static_cast<size_t>(bytes));
    m_nLength = bytes;
    m_bComplete = maxPage == 0;
    return;
  }
  // The expected transmission and page number are kept, so the right next page can still continue
  // the report. After the last page no later index is valid, so a repeated page clears the flag
  // until a new page 0 arrives.
  if (transmission != m_bTransmission || maxPage != m_bMaxPage || page != m_bLastPage + 1) {
    m_bComplete = false;
    return;
  }
  // Pages arrive in order and each holds at most 252 bytes, so four fit the buffer.
  std::memcpy(m_abReport + m_nLength, data + kXJVQPageHeader, static_cast<size_t>(bytes));
  m_nLength += bytes;
  m_bLastPage = page;
  m_bComplete = page == m_bMaxPage;
}

// If a type occurs twice in a report, the later record wins for the first four kinds, even when it
// is bad and makes the value absent.
void CXJVQDecoder::ConvertRecord(BYTE type, const BYTE* data, int length) {
  switch (type) {
    case eXJVQPositionTime:
      m_positionTime.m_bPresent = ParsePositionTime(data, length, &m_positionTime);
      if (!m_positionTime.m_bPresent) {
        WriteTraceIfEnabled(kWarning, "Error parsing received XJVQ PositionTime data...skipping to next record");
      }
      break;
    case eXJVQZonePosition:
      m_zonePosition.m_bPresent = ParseZonePosition(data, length, &m_zonePosition);
      if (!m_zonePosition.m_bPresent) {
        WriteTraceIfEnabled(kWarning, "Error parsing received XJVQ ZonePosition data...skipping to next record");
      }
      break;
    case eXJVQVelocityData:
      m_velocity.m_bPresent = ParseVelocity(data, length, &m_velocity);
      if (!m_velocity.m_bPresent) {
        WriteTraceIfEnabled(kWarning, "Error parsing received XJVQ VelocityData data...skipping to next record");
      }
      break;
    case eXJVQPDOPInfo:
      m_pdop.m_bPresent = ParsePDOP(data, length, &m_pdop);
      if (!m_pdop.m_bPresent) {
        WriteTraceIfEnabled(kWarning, "Error parsing received XJVQ PDOPInfo data...skipping to next record");
      }
      break;
    case eXJVQAttitudeInfo: {
      // Parsed into a local, so a bad record overwrites neither an attitude already read nor the
      // held one.
      SXJVQAttitude attitude;
      if (ParseAttitude(data, length, &attitude)) {
        attitude.m_bPresent = true;
        m_attitude = attitude;
        m_heldAttitude = attitude;
        m_bAttitudeHeld = true;
      } else {
        WriteTraceIfEnabled(kWarning, "Error parsing received XJVQ AttitudeInfo data...skipping to next record");
        LogAttitudeBytes(data, length);
      }
      break;
    }
    case eXJVQMasterDiagnostics: ParseDiagnostics(data, length, &m_master); break;
    case eXJVQSlaveDiagnostics: ParseDiagnostics(data, length, &m_slave); break;
    case eXJVQAccuracyStats: ParseAccuracy(data, length, &m_accuracy); break;
    case eXJVQSimulatedSensors: ParseSimulated(data, length, &m_simulated); break;
    // These three types are passed over without a trace line.
    case 11:
    case 12:
    case 255: break;
    default: WriteTraceIfEnabled(kInfo, "Decode skips data of type 0x%x", static_cast<unsigned>(type)); break;
  }
}

bool CXJVQDecoder::Decode() {
  // An incomplete report returns before the flags are cleared, so the results of the previous
  // Decode stay readable.
  if (!m_bComplete) return false;
  m_positionTime.m_bPresent = false;
  m_zonePosition.m_bPresent = false;
  m_velocity.m_bPresent = false;
  m_pdop.m_bPresent = false;
  m_attitude.m_bPresent = false;
  m_master.m_bPresent = false;
  m_slave.m_bPresent = false;
  m_accuracy.m_bPresent = false;
  m_simulated.m_bPresent = false;
  if (m_nLength < 2) return false;

  int p = 0;
  for (;;) {
    const BYTE type = m_abReport[p];
    const int length = m_abReport[p + 1];
    const int end = p + 2 + length;
    // Compared before conversion, so no parser gets a length that runs past the report. This
    // return also skips the held-attitude step below.
    if (end > m_nLength) {
      WriteTraceIfEnabled(kError, "Insufficient XJVQ data remains to construct record of type %u. Parsing aborted",
                          static_cast<unsigned>(type));
      return p > 0;
    }
    ConvertRecord(type, m_abReport + p + 2, length);
    // A further record needs two header bytes; a single byte left over ends the walk and is
    // ignored.
    if (end + 1 >= m_nLength) break;
    p = end;
  }

  if (m_bAttitudeHeld && !m_attitude.m_bPresent && m_positionTime.m_bPresent) {
    uint32_t positionTime = m_positionTime.m_dwTimeOfWeekMs;
    // A smaller position time is taken as the next week: attitude 604799900 and position 100 give
    // 604800100, an age of 200 ms. The sum stays below twice the week and fits 32 bits.
    if (positionTime < m_heldAttitude.m_dwTimeOfWeekMs) positionTime += kMillisecondsPerWeek;
    if (positionTime - m_heldAttitude.m_dwTimeOfWeekMs > kAttitudeHoldMs) {
      // The hold ends for good here; a new valid attitude record is needed to set it again.
      m_bAttitudeHeld = false;
    } else {
      m_attitude = m_heldAttitude;
    }
  }
  return true;
}

}  // namespace extras
