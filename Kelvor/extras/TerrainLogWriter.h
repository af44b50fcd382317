#pragma once
// The terrain log file (".st") and its writer. A terrain log holds two 3D points of the machine's
// working edge per sample: a 13-byte header ("VKQTERRN" then "01.00"), then origin records
// (31 bytes: 0xFE, week, time of week in ms, point 1 northing, easting, elevation as doubles) and
// delta records (15 bytes: time step in 100 ms from the origin, point 1 from the origin in cm, cm
// and mm, point 2 from point 1 in mm, the status category and the level value). Little-endian.
// Every origin record is followed by a delta record with step and point-1 offsets 0, so a file
// holds one delta record per sample.
//
// Samples are buffered and appended in blocks (one seek, one write and one flush per block). A
// sample whose values do not fit a delta record starts a new origin; a point 2 farther than
// 32.767 m from point 1 on an axis, which no record can hold, is held at the farthest offset the
// record can carry on that axis instead of wrapping round to the other side.
//
// One thread uses a writer.

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace extras {

enum ETerrainLogError : int {
  eTLNoError = 0,
  eTLUnableToOpenForAppend = 1,
  eTLUnexpectedVersion = 2,
  eTLErrorInHeader = 3,
  eTLReadFileException = 4,
  eTLReadUnknownException = 5,
  eTLWriteFileException = 6,
  eTLWriteUnknownException = 7,
  eTLOutOfSpaceOnDataCard = 8,
  eTLOriginTimeAfterSample = 9,
  eTLBufferNumberInvalid = 10,
  eTLUnableToAllocateBuffer = 11,
  eTLInvalidPositionRecord = 12,
  eTLFileWriterNotInitialised = 13,
  eTLCloseFileException = 16,
};

struct STerrainPoint {
  double m_dNorthing = 0;
  double m_dEasting = 0;
  double m_dElevation = 0;
};

struct STerrainSample {
  uint16_t m_wWeek = 0;
  uint32_t m_dwTimeOfWeekMs = 0;
  STerrainPoint m_point1;
  STerrainPoint m_point2;
  uint8_t m_bStatusCategory = 0;  // 0..7
  uint8_t m_bLevel = 0;           // 0..15
};

constexpr char kTerrainLogMagic[] = "VKQTERRN";
constexpr char kTerrainLogVersion[] = "01.00";
constexpr size_t kTerrainLogHeaderBytes = 13;
constexpr size_t kTerrainOriginBytes = 31;
constexpr size_t kTerrainDeltaBytes = 15;
constexpr uint8_t kTerrainOriginMarker = 0xFE;
constexpr int kTerrainMaxTimeStep = 253;
constexpr int kTerrainMaxRecordsPerFlush = 50;

class CTerrainLogWriter {
 public:
  // Nothing is opened yet.
  CTerrainLogWriter(std::string fileName, int recordsPerFlush);
  // Deletes a file this writer created when no sample ever reached it; closes the file.
  ~CTerrainLogWriter();
  CTerrainLogWriter(const CTerrainLogWriter&) = delete;
  CTerrainLogWriter& operator=(const CTerrainLogWriter&) = delete;

  // Opens the file, checking an existing file's header or writing a new one's. False (with the
  // error code) when the file cannot be used.
  bool Initialise();
  // False (with the error code) when the sample was refused or a block could not be written.
  // Error 9 (a sample before the origin) still takes the sample, under a new origin.
  bool AddSample(const STerrainSample& sample);
  // Writes what is buffered and closes the file; false when that write failed.
  bool Close();

  int GetError() const { return m_nError; }
  const std::string& GetFileName() const { return m_strFileName; }

 private:
  bool Flush();
  void Append(const uint8_t* bytes, size_t n);

  const std::string m_strFileName;
  const int m_nRecordsPerFlush;
  std::FILE* m_pFile = nullptr;
  int m_nError = eTLNoError;
  bool m_bOpened = false;
  bool m_bNewFile = false;
  bool m_bDataWritten = false;
  bool m_bHasOrigin = false;
  uint16_t m_wOriginWeek = 0;
  uint32_t m_dwOriginTime = 0;
  STerrainPoint m_origin;
  std::vector<uint8_t> m_buffer;
  size_t m_nFill = 0;
  int m_nDeltas = 0;
};

}  // namespace extras
