#pragma once
// What a GNSS receiver sends in the part messages of its broadcast PGN, decoded into the
// records its handler publishes: the position in three parts per epoch (two coordinate sets:
// parts 1 to 3 and 19 to 21), the position information (part 4) and the second diagnostics
// message (part 8); and the position and diagnostics text lines made from them.
//
// A part message is 0xD2, the part number in bits 3-7 of byte 1 (1 in bits 0-2), a 3-bit sequence
// in bits 0-2 of byte 2 that ties the parts of one epoch together, then the part's fields. Every
// decoder reads exactly the eight bytes it is given; callers pad a shorter message with zeros.

#include <cstdint>
#include <string>

#include "devices/sensors/GPSDataLinkDiagnosticsData.h"
#include "devices/sensors/GPSPositionData.h"
#include "devices/sensors/GPSPositionDiagnosticsData.h"
#include "devices/sensors/SatelliteData.h"

namespace gnss_receiver {

constexpr BYTE kPartHeader = 0xD2;
constexpr uint32_t kPartLength = 8;

// The part number of a part message, or -1 when the first two bytes are not a part header.
int PartNumber(const BYTE* data, uint32_t length);

// The program's position quality for the receiver's quality code; `known` is false for a code
// the table does not hold (quality 2).
int QualityForCode(int code, bool* known);
// The word of a position quality in the position line and the log.
const char* QualityWord(int quality);

// Error estimates come as 12-bit codes: 4095 is "unknown", codes above 255 step by 10, and the
// receiver family's scale factor (1e308: none) scales every known one. The result saturates at
// the largest 16-bit value instead of wrapping round to a small, confident-looking estimate.
WORD DecodeErrorEstimate(unsigned code, double scaleFactor);

// Collects the three parts of one epoch.
class CEpochAssembler {
 public:
  enum EResult { eDropped, eStored, eComplete };

  // `part` is 1 to 3 or 19 to 21 and `data` its eight bytes. On eComplete the epoch is in
  // `record` (everything but its kind) with the tick as its time stamp; `unknownQuality` then
  // tells whether the receiver's quality code was not one the table holds.
  EResult Take(int part, const BYTE* data, DWORD tick, double scaleFactor, CGPSPositionData* record,
               bool* unknownQuality);
  // Forgets the parts received so far (the coordinate set stays).
  void ClearReceived();
  // Forgets that part, as a part of the wrong length does.
  void ClearReceived(int part);

  int GetQualityCode() const { return m_nQualityCode; }

 private:
  void Assemble(DWORD tick, double scaleFactor, CGPSPositionData* record, bool* unknownQuality);

  BYTE m_bSequence = 255;
  int m_nSet = 0;
  bool m_abReceived[3] = {false, false, false};
  // Part 1.
  int m_nQualityCode = 0;
  bool m_bPositionFlag = false;
  int32_t m_nHeightMm = 0;
  uint64_t m_qwA = 0;
  uint64_t m_qwB = 0;
  // Part 2.
  bool m_bPositionValid = false;
  // Part 3.
  bool m_bOldFlag = false;
  unsigned m_uEstimate1 = 0;
  unsigned m_uEstimate2 = 0;
  BYTE m_bEpochCounter = 0;
  // The receiver's running time, advanced by its epoch counter (10 ms units, wrapping at 256).
  DWORD m_dwReceiverTime = 0;
  BYTE m_bLastEpochCounter = 0;
  // The tick of the last epoch assembled, which tells a counter that stepped back from one that
  // wrapped.
  DWORD m_dwLastEpochTick = 0;
  bool m_bEpochTicked = false;
};

// Part 4 into the diagnostics record (kind, status and time stamp left to the caller, which sets
// the status from the valid flag). False when the differential process is the unknown value 3
// (kept as none).
bool DecodePositionInformation(const BYTE* data, CGPSPositionDiagnosticsData* record);
// Part 8 into the diagnostics record; false (nothing stored) when its sequence is not that of
// the position information in the record.
bool DecodeSecondDiagnostics(const BYTE* data, CGPSPositionDiagnosticsData* record);

// Part 5 (seven bytes) into the data-link record, status included.
void DecodeDataLink(const BYTE* data, CGPSDataLinkDiagnosticsData* record);

// The two halves of a receiver status report (parts 6 and 7); a half of another sequence than
// the one held starts the report again.
class CReceiverStatusAssembler {
 public:
  // `part` is 6 or 7 with its bytes (at least seven, eight for part 7); true when the report is
  // complete, in `status`; the halves are then forgotten.
  bool Take(int part, const BYTE* data, uint16_t* flags, uint8_t* rebootReason, uint32_t* crashCode,
            uint8_t* otherCode);
  void Clear() { m_bFirst = m_bSecond = false; }

 private:
  BYTE m_bSequence = 255;
  bool m_bFirst = false;
  bool m_bSecond = false;
  uint16_t m_wA = 0;
  uint8_t m_bB = 0;
  uint32_t m_dwC = 0;
  uint8_t m_bD = 0;
};

// An XJVQ satellite record (14: eight-byte GPS entries; 34: ten-byte entries of any system):
// byte 10 is the number of entries, which start at byte 11. Only the entries the message holds
// are read, whatever the count says (`declared` gets the count); entries at elevation and
// azimuth 0 are left out.
CSatelliteDataArray DecodeSatelliteRecord(int record, const BYTE* data, uint32_t length, int* declared);
// One entry of such a record; false when it is at elevation and azimuth 0 (no satellite).
bool DecodeSatelliteEntry(int record, const BYTE* entry, CSatelliteData* satellite);

std::string FormatPositionLine(const CGPSPositionData& position, const CGPSPositionDiagnosticsData& diagnostics);
std::string FormatDiagnosticsLine(const CGPSPositionDiagnosticsData& diagnostics,
                                  const CGPSDataLinkDiagnosticsData& dataLink);

}  // namespace gnss_receiver
