#pragma once
// The XJVQ report decoder. A GNSS receiver reports its solution as a byte string of typed records
// (type, length L, L bytes), sent in one to four pages, each the data of one packet of type 0x40:
//   transmission number, page index (from 0), maximum page index, then the report bytes.
// The decoder assembles the pages into one report, splits it into records and converts the kinds
// the program uses, keeping the latest of each with a present flag. Numbers are big-endian;
// floating-point values are IEEE 754 singles and doubles.
//
// Every record is read within its own length: a record shorter than its kind's fields is a bad
// record and stays absent, so a short record at the end of a full report never reads past it.
// Decoding works in place on the assembled buffer and allocates nothing.

#include <cstdint>

#include "SharedLib/buffer/DataCollectorPacket.h"

namespace extras {

// Record types the decoder converts.
enum EXJVQRecordType : BYTE {
  eXJVQPositionTime = 1,
  eXJVQZonePosition = 5,
  eXJVQVelocityData = 8,
  eXJVQPDOPInfo = 9,
  eXJVQMasterDiagnostics = 28,
  eXJVQSlaveDiagnostics = 29,
  eXJVQAttitudeInfo = 27,
  eXJVQAccuracyStats = 32,
  eXJVQSimulatedSensors = 254,
};

constexpr BYTE kXJVQPacketType = 0x40;
constexpr int kXJVQMaxPages = 4;
constexpr int kXJVQPageHeader = 3;
constexpr int kXJVQMaxPageBytes = CDataCollectorPacket::kMaxData - kXJVQPageHeader;  // 252
constexpr int kXJVQMaxReportBytes = kXJVQMaxPages * kXJVQMaxPageBytes;               // 1008
constexpr uint32_t kMillisecondsPerWeek = 604800000;
// A held attitude is presented with later reports while it is at most this old.
constexpr uint32_t kAttitudeHoldMs = 599;
// A type-32 value that is not available.
constexpr uint16_t kAccuracyNotAvailable = 1023;
// The link level when the diagnostics record carries none.
constexpr int kLinkLevelNotAvailable = 15;

struct SXJVQPositionTime {
  bool m_bPresent = false;
  uint32_t m_dwTimeOfWeekMs = 0;
  uint16_t m_wWeek = 0;
  BYTE m_bSatellites = 0;
  BYTE m_bFlags1 = 0;  // bit 0: new position
  BYTE m_bFlags2 = 0;  // bit 0 differential, bit 1 float phase, bit 2 fixed phase
  BYTE m_bInitCounter = 0;
};

struct SXJVQZonePosition {
  bool m_bPresent = false;
  BYTE m_abZone[16] = {};
  double m_dX = 0;  // easting, metres
  double m_dY = 0;  // northing
  double m_dHeight = 0;
};

struct SXJVQVelocity {
  bool m_bPresent = false;
  BYTE m_bFlags = 0;
  double m_dHorizontalSpeed = 0;
  double m_dHeading = 0;
  double m_dVerticalSpeed = 0;
  double m_dLocalHeading = 0;
};

// Each dilution as |10 × value|, truncated toward zero (PDOP 1.97 is 19).
struct SXJVQPDOP {
  bool m_bPresent = false;
  uint16_t m_awValues[4] = {};  // PDOP first
};

struct SXJVQAttitude {
  bool m_bPresent = false;
  uint32_t m_dwTimeOfWeekMs = 0;
  BYTE m_bFlags = 0;  // bit 6: the second antenna's flag
  BYTE m_bSatellites = 0;
  BYTE m_bMode = 0;     // calculation mode 0..4
  double m_dPitch = 0;  // radians
  double m_dYaw = 0;    // radians, clockwise from grid north
  double m_dRoll = 0;
  double m_dRange = 0;  // master to slave antenna, metres
  uint16_t m_wPDOPx10 = 0;
};

// A receiver's diagnostics record: its first 16 bytes and the link level from byte 16 (0..14; 15
// when the record has no byte 16).
struct SXJVQDiagnostics {
  bool m_bPresent = false;
  BYTE m_abBytes[16] = {};
  int m_nLinkLevel = kLinkLevelNotAvailable;
};

// Four 10-bit accuracy values; kAccuracyNotAvailable stands for one that is not available.
struct SXJVQAccuracy {
  bool m_bPresent = false;
  uint16_t m_awValues[4] = {};
};

struct SXJVQSimulatedSensors {
  bool m_bPresent = false;
  uint16_t m_awValues[4] = {};
};

class CXJVQDecoder {
 public:
  // Assembles one packet into the report. Packets of another type, with fewer than 3 data bytes,
  // a maximum page index of 4 or more or a page index above it are ignored; a page out of order or
  // of another transmission clears the complete flag.
  void AddPage(const CDataCollectorPacket& packet);
  bool IsComplete() const { return m_bComplete; }
  const BYTE* GetReport() const { return m_abReport; }
  int GetReportLength() const { return m_nLength; }

  // Splits the complete report into records and converts them. False without a complete report,
  // for a report of fewer than 2 bytes, or when the first record is already cut off; true
  // otherwise (a report cut off later keeps the records before the cut).
  bool Decode();

  const SXJVQPositionTime& GetPositionTime() const { return m_positionTime; }
  const SXJVQZonePosition& GetZonePosition() const { return m_zonePosition; }
  const SXJVQVelocity& GetVelocity() const { return m_velocity; }
  const SXJVQPDOP& GetPDOP() const { return m_pdop; }
  // The report's attitude, or the held one when it is recent enough (kAttitudeHoldMs).
  const SXJVQAttitude& GetAttitude() const { return m_attitude; }
  const SXJVQDiagnostics& GetMasterDiagnostics() const { return m_master; }
  const SXJVQDiagnostics& GetSlaveDiagnostics() const { return m_slave; }
  const SXJVQAccuracy& GetAccuracy() const { return m_accuracy; }
  const SXJVQSimulatedSensors& GetSimulatedSensors() const { return m_simulated; }

 private:
  void ConvertRecord(BYTE type, const BYTE* data, int length);

  bool m_bComplete = false;
  BYTE m_bTransmission = 0;
  BYTE m_bMaxPage = 0;
  BYTE m_bLastPage = 0;
  int m_nLength = 0;
  BYTE m_abReport[kXJVQMaxReportBytes] = {};

  SXJVQPositionTime m_positionTime;
  SXJVQZonePosition m_zonePosition;
  SXJVQVelocity m_velocity;
  SXJVQPDOP m_pdop;
  SXJVQAttitude m_attitude;
  SXJVQAttitude m_heldAttitude;
  bool m_bAttitudeHeld = false;
  SXJVQDiagnostics m_master;
  SXJVQDiagnostics m_slave;
  SXJVQAccuracy m_accuracy;
  SXJVQSimulatedSensors m_simulated;
};

}  // namespace extras
