/*
 * Turns the raw bytes of receiver messages into position, diagnostics, data-link, status and
 * satellite records, and formats two of them as text lines. PartNumber identifies a part message;
 * its bytes then go to the decoder or assembler for that part. Positions and status reports are
 * spread over several messages, so CEpochAssembler and CReceiverStatusAssembler keep state between
 * calls and deliver once the parts of one sequence are together. The other functions keep no state
 * of their own, but DecodeSecondDiagnostics relies on the sequence that DecodePositionInformation
 * left in the same record.
 */
#include "devices/handlers/GNSSReceiverMessages.h"

#include <cmath>
#include <cstdio>

#include "SharedLib/numeric/Numeric.h"
#include "SharedLib/trace/Trace.h"

namespace gnss_receiver {

namespace {

constexpr uint64_t kRawLimit = (uint64_t{1} << 34) - 1;  // coordinates are 34-bit
// The epoch counter counts 10 ms in a byte.
constexpr DWORD kEpochCounterWrapMs = 2560;
constexpr double kOffsetSet0 = 500000000;
constexpr double kOffsetSet1 = 1000000000;

struct CQualityRow {
  int code;
  int quality;
};
// The receiver's quality codes (bits 3-6 of part 1 byte 2) and the program's qualities.
constexpr CQualityRow kQualities[] = {
    {0, 2},  // old
    {1, 3},  // autonomous
    {2, 5},  // float
    {3, 6},  // fixed
    {4, 4},  // DGPS
    {6, 4},  // DGPS
    {7, 7},  // SBAS
    {8, 8},  // location
};

// Maps parts 1 to 3 and 19 to 21 to 0 to 2. The result indexes m_abReceived unchecked, so no other
// part may be passed.
int PartIndex(int part) { return part >= 19 ? part - 19 : part - 1; }

// snprintf returns the length the full text needs, not what it wrote, so the length is capped at
// the 127 characters the buffer holds; an error gives an empty string.
std::string Printf(const char* format, auto... values) {
  char buffer[128];
  const int length = std::snprintf(buffer, sizeof buffer, format, values...);
  return std::string(buffer, length < 0 ? 0 : static_cast<size_t>(length) < sizeof buffer ? length : sizeof buffer - 1);
}

}  // namespace

int PartNumber(const BYTE* data, uint32_t length) {
  // The length is tested first so that a short message is not read. A second byte of 0x21 has 1 in
  // its low bits and gives part 4; 0x99 gives part 19.
  if (length < 2 || data[0] != kPartHeader || (data[1] & 0x07) != 1) return -1;
  return data[1] >> 3;
}

int QualityForCode(int code, bool* known) {
  for (const CQualityRow& row : kQualities) {
    if (row.code != code) continue;
    if (known) *known = true;
    return row.quality;
  }
  // An unlisted code, such as 5, gets the same quality as code 0 (old); only the flag tells the
  // two apart.
  if (known) *known = false;
  return 2;
}

const char* QualityWord(int quality) {
  switch (quality) {
    case 0: return "Bad Data Format, Do not use following data!";
    case 3: return "Auto";
    case 4: return "DGPS";
    case 5: return "Float";
    case 6: return "Fixed";
    case 7: return "SBAS";
    case 8: return "Location";
    default: return "Old";  // 2, and 9 (old by the receiver's flag)
  }
}

WORD DecodeErrorEstimate(unsigned code, double scaleFactor) {
  if (code >= 4095) return 4095;
  // The coarse range continues where the fine one ends: 255 stays 255, 256 becomes 260 and 4094
  // becomes 38640.
  const double value = code > 255 ? 10.0 * code - 2300 : code;
  if (scaleFactor == kNoValue) return static_cast<WORD>(value);
  const double scaled = std::trunc(value * scaleFactor);
  // Limited before the cast, because converting a double outside the WORD range is undefined: code
  // 4094 at factor 2 gives 77280 and is returned as 65535.
  if (scaled >= 65535) return 65535;
  return scaled <= 0 ? 0 : static_cast<WORD>(scaled);
}

// Parts of one sequence may come in any order, and a repeated part overwrites its earlier fields.
// The record and the quality flag are written only when the third missing part arrives.
CEpochAssembler::EResult CEpochAssembler::Take(int part, const BYTE* data, DWORD tick, double scaleFactor,
                                               CGPSPositionData* record, bool* unknownQuality) {
  const int index = PartIndex(part);
  const int set = part >= 19 ? 1 : 0;
  const BYTE sequence = data[2] & 0x07;
  // A sequence has three bits, so the initial 255 matches none and the first part starts a fresh
  // epoch. Parts left from an unfinished epoch are discarded here.
  if (sequence != m_bSequence) {
    ClearReceived();
    m_nSet = 0;
    m_bSequence = sequence;
  }
  if (set != m_nSet) {
    // Halves of coordinates from different sets must not be joined, as their offsets differ. The
    // set may change only while no other part is held; part 19 can therefore replace a lone part
    // 1, but is dropped once part 2 is in.
    for (int other = 0; other < 3; ++other)
      if (other != index && m_abReceived[other]) return eDropped;
    m_nSet = set;
  }
  switch (index) {
    case 0:
      m_nQualityCode = (data[2] >> 3) & 0x0F;
      m_bPositionFlag = (data[2] & 0x80) != 0;
      // The height is a signed 24-bit number, low byte first. Moving it to the top of 32 bits and
      // back extends its sign: bytes 18 FC FF give -1000 mm.
      m_nHeightMm = static_cast<int32_t>(static_cast<uint32_t>(data[3] | data[4] << 8 | data[5] << 16) << 8) >> 8;
      // Coordinate A is split over parts 1 and 2. Each part replaces only its own bits (here 0 to
      // 15), so the order of arrival does not matter.
      m_qwA = (m_qwA & ~uint64_t{0xFFFF}) | data[6] | static_cast<uint64_t>(data[7]) << 8;
      break;
    case 1:
      m_qwA = (m_qwA & 0xFFFF) | static_cast<uint64_t>(data[3]) << 16 | static_cast<uint64_t>(data[4]) << 24 |
              static_cast<uint64_t>((data[2] >> 3) & 0x03) << 32;
      // Supplies bits 0 to 23 and 32 to 33 of coordinate B; bits 24 to 31 come with part 3 and are
      // kept by the mask.
      m_qwB = (m_qwB & 0xFF000000) | data[5] | static_cast<uint64_t>(data[6]) << 8 |
              static_cast<uint64_t>(data[7]) << 16 | static_cast<uint64_t>((data[2] >> 5) & 0x03) << 32;
      m_bPositionValid = (data[2] & 0x80) != 0;
      break;
    default:
      m_bOldFlag = (data[2] & 0x08) != 0;
      m_qwB = (m_qwB & ~uint64_t{0xFF000000}) | static_cast<uint64_t>(data[3]) << 24;
      // Two 12-bit codes share byte 6: its low nibble tops the first, its high nibble the second.
      // Byte 4 of 0x2C with byte 6 of 0x31 gives 0x12C, or 300, for the first.
      m_uEstimate1 = data[4] | (data[6] & 0x0F) << 8;
      m_uEstimate2 = data[5] | (data[6] >> 4) << 8;
      m_bEpochCounter = data[7];
      break;
  }
  m_abReceived[index] = true;
  if (!m_abReceived[0] || !m_abReceived[1] || !m_abReceived[2]) return eStored;
  Assemble(tick, scaleFactor, record, unknownQuality);
  // Without this, a repeated part of the same sequence would complete the epoch again at once and
  // advance the running time's state a second time.
  ClearReceived();
  return eComplete;
}

// Builds the epoch in a local record and copies it out whole; only the kind is taken from the
// caller's record. Needs all three parts and updates the running time on each call.
void CEpochAssembler::Assemble(DWORD tick, double scaleFactor, CGPSPositionData* record, bool* unknownQuality) {
  CGPSPositionData epoch(record->GetKind(), eSensorDataValid, tick);
  epoch.m_dwReceiverTime = m_dwReceiverTime;
  // The epoch's own counter: the positions of two receivers pair by it, so a record without it
  // (all at the constructed 255) would pair with any epoch of the other receiver.
  epoch.m_bEpochCounter = m_bEpochCounter;
  // The counter wraps every 2560 ms, so its step alone cannot tell a wrap from a step back. A step
  // that runs more than half a wrap ahead of the ticks since the last epoch is a step back (older
  // epochs replayed): the running time goes back with it instead of leaping ahead, and the epoch
  // carries the time it stepped back to, so that it reads no newer than the epochs sent before.
  // The first epoch has no counter before it to step from: the running time starts at it. (Counted
  // from a counter of 0 that never came, the time would leap by up to 2550 ms at the next epoch.)
  const DWORD step = m_bEpochTicked ? 10u * static_cast<BYTE>(m_bEpochCounter - m_bLastEpochCounter) : 0u;
  // Counter 250 to 4 is a step of 100 ms across the wrap. Counter 10 to 5 reads as 2510 ms; with
  // 50 ms of ticks the limit is 1330, so it counts as 50 ms back.
  const bool steppedBack = m_bEpochTicked && step > tick - m_dwLastEpochTick + kEpochCounterWrapMs / 2;
  // The arithmetic is unsigned: 2510 - 2560 wraps, and adding the result takes 50 ms off the
  // running time.
  m_dwReceiverTime += steppedBack ? step - kEpochCounterWrapMs : step;
  if (steppedBack) epoch.m_dwReceiverTime = m_dwReceiverTime;
  m_bLastEpochCounter = m_bEpochCounter;
  m_dwLastEpochTick = tick;
  m_bEpochTicked = true;
  const double offset = m_nSet == 0 ? kOffsetSet0 : kOffsetSet1;
  epoch.m_position = {(static_cast<double>(m_qwA) - offset) * 0.001, (static_cast<double>(m_qwB) - offset) * 0.001,
                      m_nHeightMm * 0.001};
  bool known = true;
  epoch.m_nQuality = QualityForCode(m_nQualityCode, &known);
  // The order sets the priority: the old flag overrides the quality from the table, and the
  // validity test below overrides both with 0.
  if (m_bOldFlag) epoch.m_nQuality = 9;
  // Raw 0 and raw 2^34 - 1 are the limits of what the receiver can say: no position.
  const bool plausible = m_qwA != 0 && m_qwA != kRawLimit && m_qwB != 0 && m_qwB != kRawLimit;
  if (!m_bPositionValid || !plausible) epoch.m_nQuality = 0;
  epoch.m_bPositionFlag = m_bPositionFlag;
  epoch.m_wErrorEstimate1 = DecodeErrorEstimate(m_uEstimate1, scaleFactor);
  epoch.m_wErrorEstimate2 = DecodeErrorEstimate(m_uEstimate2, scaleFactor);
  *record = epoch;
  // Refers to the receiver's code itself, so it is reported even when the quality was overridden
  // with 9 or 0.
  if (unknownQuality) *unknownQuality = !known;
}

void CEpochAssembler::ClearReceived() {
  for (bool& received : m_abReceived) received = false;
}

void CEpochAssembler::ClearReceived(int part) { m_abReceived[PartIndex(part)] = false; }

bool DecodePositionInformation(const BYTE* data, CGPSPositionDiagnosticsData* record) {
  record->m_bSequence = data[2] & 0x07;
  record->m_bValid = (data[2] & 0x08) != 0;
  record->m_bInfoBits = data[2] >> 4;
  record->m_bSignalKindsGiven = false;  // until this epoch's second message
  // An invalid message is not an error for the caller. The fields below then keep whatever the
  // record held before.
  if (!record->m_bValid) return true;
  record->m_nL1L2State = data[3] & 0x03;  // bit 0 L1 bad, bit 1 L2 bad: the state's own values
  const int process = (data[3] >> 2) & 0x03;
  record->m_nDifferentialProcess = process == 3 ? CGPSPositionDiagnosticsData::eNone : process;
  record->m_bSatellitesUsed = data[3] >> 4;
  record->m_bPDOPTimes10 = data[4];
  record->m_bLowNibble = data[5] & 0x0F;
  record->m_bHighNibble = data[5] >> 4;
  // Tenths rounded up and capped at 14: 40 gives 4, 41 gives 5, and 255 would give 26 but becomes
  // 14.
  const int byte6 = (data[6] + 9) / 10;
  record->m_bByte6Value = static_cast<BYTE>(byte6 > 14 ? 14 : byte6);
  record->m_bInitialisationCode = data[7];
  return process != 3;
}

// Must run after DecodePositionInformation on the same record, which supplies the sequence to
// match and clears m_bSignalKindsGiven until this message sets it.
bool DecodeSecondDiagnostics(const BYTE* data, CGPSPositionDiagnosticsData* record) {
  if ((data[2] & 0x07) != record->m_bSequence) return false;
  record->m_wSecondValue = static_cast<WORD>(data[3] | data[4] << 8);
  record->m_bSecondLowNibble = data[5] & 0x0F;
  record->m_bSecondHighNibble = data[5] >> 4;
  const unsigned bits = static_cast<unsigned>(data[6] << 8 | data[7]);
  record->m_vecBits.clear();
  // Lists the set bits by number from 1, lowest first, and stops at four. Bytes 6 and 7 of 80 05
  // give 1, 3 and 16.
  for (int bit = 0; bit < 16 && record->m_vecBits.size() < 4; ++bit)
    if (bits & 1u << bit) record->m_vecBits.push_back(bit + 1);
  record->m_bSignalKindsGiven = true;
  return true;
}

void DecodeDataLink(const BYTE* data, CGPSDataLinkDiagnosticsData* record) {
  record->m_bSequence = data[2] & 0x07;
  record->m_bValid = (data[2] & 0x08) != 0;
  record->m_bLinkFlag = (data[2] & 0x20) != 0;
  record->SetStatus(record->m_bValid ? eSensorDataValid : eSensorDataInvalid);
  // The link flag and status are already updated at this point; the RSI flag and link values keep
  // their earlier contents when the message is invalid.
  if (!record->m_bValid) return;
  record->m_bRSIGood = (data[2] & 0x10) != 0;
  for (int i = 0; i < 4; ++i) record->m_abLinkValues[i] = data[3 + i];
}

// Takes the halves in either order and writes the four outputs only when it returns true. Any part
// other than 6 is handled as part 7, which reads all eight bytes.
bool CReceiverStatusAssembler::Take(int part, const BYTE* data, uint16_t* flags, uint8_t* rebootReason,
                                    uint32_t* crashCode, uint8_t* otherCode) {
  const BYTE sequence = data[2] & 0x07;
  if (sequence != m_bSequence) {
    Clear();
    m_bSequence = sequence;
  }
  if (part == 6) {
    m_wA = static_cast<uint16_t>(data[3] | data[4] << 8);
    m_bB = data[5];
    m_bFirst = true;
  } else {
    m_dwC = static_cast<uint32_t>(data[3]) | static_cast<uint32_t>(data[4]) << 8 |
            static_cast<uint32_t>(data[5]) << 16 | static_cast<uint32_t>(data[6]) << 24;
    m_bD = data[7];
    m_bSecond = true;
  }
  if (!m_bFirst || !m_bSecond) return false;
  *flags = m_wA;
  *rebootReason = m_bB;
  *crashCode = m_dwC;
  *otherCode = m_bD;
  // Forgets the halves but not the sequence, so one repeated half cannot complete a second report
  // by itself.
  Clear();
  return true;
}

bool DecodeSatelliteEntry(int record, const BYTE* entry, CSatelliteData* satellite) {
  // Record 34 entries carry the satellite system in byte 1; record 14 entries are GPS and lack it.
  const bool withSystem = record == 34;
  // Skips the system byte so that indices 1 to 7 name the same fields in both layouts. The
  // satellite number still comes from entry[0], as fields[0] is the system byte in record 34.
  const BYTE* fields = withSystem ? entry + 1 : entry;
  satellite->m_eSatType = withSystem ? int{entry[1]} : int{CSatelliteData::eGPS};
  // GLONASS numbers are moved up by 52, so number 3 is stored as 55.
  satellite->m_prn = entry[0] + (satellite->m_eSatType == CSatelliteData::eGLONASS ? 52 : 0);
  satellite->m_bFlag = (fields[1] & 0x40) != 0;
  satellite->m_SNRL2Append = satellite->m_eSatType != CSatelliteData::eGPS ? ' ' : (fields[2] & 0x02) ? 'c' : 'e';
  satellite->m_dElevation = fields[3];
  // High byte first, unlike the low-byte-first values of the part messages: 01 0E is 270.
  satellite->m_dAzimuth = static_cast<uint16_t>(fields[4] << 8 | fields[5]);
  // Signal strengths come in quarter units: 180 is 45.0.
  satellite->m_SNRL1 = fields[6] * 0.25;
  satellite->m_SNRL2 = fields[7] * 0.25;
  const char* type = satellite->m_eSatType == CSatelliteData::eGPS       ? "GPS    "
                     : satellite->m_eSatType == CSatelliteData::eGLONASS ? "GLONASS"
                                                                         : "       ";
  WriteTraceIfEnabled(TraceHandle{GetDefaultTraceCategory(), eTraceDebug},
                      "m_prn=%03d  m_eSatType=%s  data[2]=%02x  m_SNRL2Append=%c  m_dElevation=%03d  m_dAzimuth=%03d  "
                      "m_SNRL1=%lf  m_SNRL2=%lf",
                      satellite->m_prn, type, static_cast<unsigned>(entry[2]), satellite->m_SNRL2Append,
                      static_cast<int>(satellite->m_dElevation), static_cast<int>(satellite->m_dAzimuth),
                      satellite->m_SNRL1, satellite->m_SNRL2);
  // Both must be zero for the entry to be rejected; a satellite on the horizon at azimuth 90 is
  // kept. The trace above logs rejected entries too.
  return satellite->m_dElevation != 0 || satellite->m_dAzimuth != 0;
}

CSatelliteDataArray DecodeSatelliteRecord(int record, const BYTE* data, uint32_t length, int* declared) {
  CSatelliteDataArray array;
  const uint32_t size = record == 34 ? 10 : 8;
  const uint32_t count = length > 10 ? data[10] : 0;
  if (declared) *declared = static_cast<int>(count);
  // An entry is read only if its last byte lies within the message: with 30 bytes and eight-byte
  // entries, two are read (up to byte 27) even if the count says five.
  for (uint32_t i = 0; i < count && 11 + (i + 1) * size <= length; ++i) {
    CSatelliteData satellite;
    if (DecodeSatelliteEntry(record, data + 11 + i * size, &satellite)) array.m_vecSatellites.push_back(satellite);
  }
  return array;
}

std::string FormatPositionLine(const CGPSPositionData& position, const CGPSPositionDiagnosticsData& diagnostics) {
  std::string line = "GPSPOS:";
  line += Printf("%04u,%09lu,%02u,", 0u, 0ul, static_cast<unsigned>(diagnostics.m_bSatellitesUsed));
  line += QualityWord(position.m_nQuality);
  line += ",";
  // The y coordinate goes out before x.
  line += Printf("%.15lg,%.15lg,%.15lg,", position.m_position.y, position.m_position.x, position.m_position.z);
  // The value is held in tenths and split with integers: 23 prints as 2.3.
  line += Printf("%u.%01u,", diagnostics.m_bPDOPTimes10 / 10u, diagnostics.m_bPDOPTimes10 % 10u);
  line += ",,,";
  return line;
}

std::string FormatDiagnosticsLine(const CGPSPositionDiagnosticsData& diagnostics,
                                  const CGPSDataLinkDiagnosticsData& dataLink) {
  static const char* const kL1L2[] = {"L1OK,L2OK,", "L1Bad,L2OK,", "L1OK,L2Bad,", "L1Bad,L2Bad,"};
  const int l1l2 = diagnostics.m_nL1L2State;
  std::string line = "GPSDIAG:";
  // States outside 0 to 2 fall to the last entry, both bad, so an unexpected value cannot index
  // past the table.
  line += kL1L2[l1l2 >= 0 && l1l2 <= 2 ? l1l2 : 3];
  line += ",";
  line += ",,,,,,,,,,,,";
  line += dataLink.m_bRSIGood ? "RSIOK," : "NORSI,";
  const BYTE* link = dataLink.m_abLinkValues;
  // Link value 0 is printed last, as tenths with an s: 17 becomes 1.7s.
  line += Printf("%u,%u,%u,%u,%u,%u.%01us,", unsigned{link[1]}, unsigned{link[2]}, unsigned{link[3]},
                 unsigned{diagnostics.m_bLowNibble}, unsigned{diagnostics.m_bHighNibble}, link[0] / 10u, link[0] % 10u);
  const int process = diagnostics.m_nDifferentialProcess;
  line += process == CGPSPositionDiagnosticsData::eDGPS  ? "DGPS,"
          : process == CGPSPositionDiagnosticsData::eRTK ? "RTK,"
                                                         : "NONE,";
  line += Printf("%u,%u,%u", unsigned{diagnostics.m_bSatellitesUsed}, unsigned{diagnostics.m_bInitialisationCode},
                 unsigned{diagnostics.m_bInfoBits});
  return line;
}

}  // namespace gnss_receiver
