/*
 * Encodes samples into origin and delta records, collects them in a buffer and appends them to the
 * file in blocks. Initialise must succeed before AddSample accepts anything. AddSample measures
 * each sample against the current origin, starts a new one when the offsets do not fit, and calls
 * Flush once enough deltas are buffered. Close writes the remainder, and the destructor removes a
 * newly created file that never received a delta.
 */
#include "Kelvor/extras/TerrainLogWriter.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>

namespace extras {
namespace {

// Leaving out -32768 keeps the range the same on both sides: 327.67 m in centimetres or 32.767 m
// in millimetres.
constexpr int32_t kMaxOffset = 32767;

// Half a unit away from zero, then scaled and truncated: -0.005 m is -1 cm.
int64_t ToUnits(double metres, double unitsPerMetre) {
  const double half = 0.5 / unitsPerMetre;
  return static_cast<int64_t>(std::trunc((metres + (metres < 0 ? -half : half)) * unitsPerMetre));
}

// Shifting the bytes out gives little-endian order on any host, so 0x1234 is stored as 34 12.
void PutU16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}

void PutU32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

void PutDouble(uint8_t* p, double v) {
  uint64_t bits;
  // Copies the bit pattern, since reading a double through an integer pointer is undefined.
  std::memcpy(&bits, &v, sizeof bits);
  for (int i = 0; i < 8; ++i) p[i] = static_cast<uint8_t>(bits >> (8 * i));
}

bool Fits(int64_t v) { return v >= -kMaxOffset && v <= kMaxOffset; }

int16_t Held(int64_t v) {
  return static_cast<int16_t>(v > kMaxOffset ? kMaxOffset : v < -kMaxOffset ? -kMaxOffset : v);
}

}  // namespace

CTerrainLogWriter::CTerrainLogWriter(std::string fileName, int recordsPerFlush)
    : m_strFileName(std::move(fileName)), m_nRecordsPerFlush(recordsPerFlush) {}

CTerrainLogWriter::~CTerrainLogWriter() {
  // m_bNewFile is set only for a file this writer created, so one that already existed is kept.
  // The file is closed before removal because some platforms refuse to delete an open file.
  const bool remove = m_bNewFile && !m_bDataWritten;
  if (m_pFile) std::fclose(m_pFile);
  m_pFile = nullptr;
  if (remove) {
    std::error_code ignored;
    std::filesystem::remove(m_strFileName, ignored);
  }
}

bool CTerrainLogWriter::Initialise() {
  if (m_nRecordsPerFlush < 1 || m_nRecordsPerFlush > kTerrainMaxRecordsPerFlush) {
    m_nError = eTLBufferNumberInvalid;
    return false;
  }
  // Sized for the worst case in which each sample needs its own origin: 20 records give 20 * (31 +
  // 15) = 920 bytes.
  m_buffer.assign(static_cast<size_t>(m_nRecordsPerFlush) * (kTerrainOriginBytes + kTerrainDeltaBytes), 0);
  m_nFill = 0;
  std::error_code error;
  if (std::filesystem::exists(m_strFileName, error)) {
    // This mode keeps the existing content, and new blocks go after it.
    m_pFile = std::fopen(m_strFileName.c_str(), "r+b");
    if (!m_pFile) {
      m_nError = eTLUnableToOpenForAppend;
      return false;
    }
    char header[kTerrainLogHeaderBytes];
    const size_t n = std::fread(header, 1, sizeof header, m_pFile);
    // An empty or cut-off file fails on the length and gives the same error as a wrong magic.
    if (n < sizeof header || std::memcmp(header, kTerrainLogMagic, 8) != 0) {
      m_nError = eTLErrorInHeader;
      return false;
    }
    if (std::memcmp(header + 8, kTerrainLogVersion, 5) != 0) {
      m_nError = eTLUnexpectedVersion;
      return false;
    }
  } else {
    m_pFile = std::fopen(m_strFileName.c_str(), "w+b");
    if (!m_pFile) {
      m_nError = eTLUnableToOpenForAppend;
      return false;
    }
    // Set before the header is written, so that a failed header write also leads to the file's
    // removal.
    m_bNewFile = true;
    if (std::fwrite(kTerrainLogMagic, 1, 8, m_pFile) != 8 || std::fwrite(kTerrainLogVersion, 1, 5, m_pFile) != 5 ||
        std::fflush(m_pFile) != 0) {
      m_nError = errno == ENOSPC ? eTLOutOfSpaceOnDataCard : eTLWriteFileException;
      return false;
    }
  }
  m_bOpened = true;
  return true;
}

// Does not check for space. Callers make sure that n bytes are free.
void CTerrainLogWriter::Append(const uint8_t* bytes, size_t n) {
  std::memcpy(m_buffer.data() + m_nFill, bytes, n);
  m_nFill += n;
}

bool CTerrainLogWriter::AddSample(const STerrainSample& sample) {
  m_nError = eTLNoError;
  if (!m_bOpened) {
    m_nError = eTLFileWriterNotInitialised;
    return false;
  }
  if (sample.m_bLevel > 15 || sample.m_bStatusCategory > 7) {
    m_nError = eTLInvalidPositionRecord;
    return false;
  }
  bool early = false;
  // Before the first origin both values are 0, so the first sample cannot count as early.
  if (sample.m_wWeek < m_wOriginWeek || sample.m_dwTimeOfWeekMs < m_dwOriginTime) {
    early = true;
    m_wOriginWeek = 0;
    m_dwOriginTime = 0;
  }
  // Steps are counted from the origin and not from the previous sample, so the part lost below 100
  // ms does not add up. A sample at 1250 ms with its origin at 1000 ms gets step 2. The 64-bit
  // cast prevents unsigned wrap-around.
  const int64_t step = (static_cast<int64_t>(sample.m_dwTimeOfWeekMs) - m_dwOriginTime) / 100;
  int64_t p1[3] = {ToUnits(sample.m_point1.m_dNorthing - m_origin.m_dNorthing, 100),
                   ToUnits(sample.m_point1.m_dEasting - m_origin.m_dEasting, 100),
                   ToUnits(sample.m_point1.m_dElevation - m_origin.m_dElevation, 1000)};
  const int64_t p2[3] = {ToUnits(sample.m_point2.m_dNorthing - sample.m_point1.m_dNorthing, 1000),
                         ToUnits(sample.m_point2.m_dEasting - sample.m_point1.m_dEasting, 1000),
                         ToUnits(sample.m_point2.m_dElevation - sample.m_point1.m_dElevation, 1000)};
  // The step limit of 253 keeps a delta's first byte below the origin marker 0xFE (254), which
  // tells the two record kinds apart. A point 400 m north of the origin needs 40000 cm, more than
  // 32767, and so starts a new origin.
  const bool newOrigin = early || !m_bHasOrigin || sample.m_wWeek != m_wOriginWeek || step < 0 ||
                         step > kTerrainMaxTimeStep || !Fits(p1[0]) || !Fits(p1[1]) || !Fits(p1[2]) || !Fits(p2[0]) ||
                         !Fits(p2[1]) || !Fits(p2[2]);
  int64_t timeStep = step;
  if (newOrigin) {
    m_bHasOrigin = true;
    m_wOriginWeek = sample.m_wWeek;
    m_dwOriginTime = sample.m_dwTimeOfWeekMs;
    // Kept at full precision, just as it is written, so later offsets refer to the value in the
    // file.
    m_origin = sample.m_point1;
    timeStep = 0;
    p1[0] = p1[1] = p1[2] = 0;
    if (m_buffer.size() - m_nFill < kTerrainOriginBytes && !Flush()) return false;
    uint8_t origin[kTerrainOriginBytes];
    origin[0] = kTerrainOriginMarker;
    PutU16(origin + 1, m_wOriginWeek);
    PutU32(origin + 3, m_dwOriginTime);
    PutDouble(origin + 7, m_origin.m_dNorthing);
    PutDouble(origin + 15, m_origin.m_dEasting);
    PutDouble(origin + 23, m_origin.m_dElevation);
    Append(origin, sizeof origin);
  }
  if (m_buffer.size() - m_nFill < kTerrainDeltaBytes && !Flush()) return false;
  uint8_t delta[kTerrainDeltaBytes];
  delta[0] = static_cast<uint8_t>(timeStep);
  for (int i = 0; i < 3; ++i) PutU16(delta + 1 + 2 * i, static_cast<uint16_t>(static_cast<int16_t>(p1[i])));
  // A new origin cannot shorten the distance between the two points, so point 2 may still be out
  // of range here and is clamped.
  for (int i = 0; i < 3; ++i) PutU16(delta + 7 + 2 * i, static_cast<uint16_t>(Held(p2[i])));
  delta[13] = sample.m_bStatusCategory;
  delta[14] = sample.m_bLevel;
  Append(delta, sizeof delta);
  if (++m_nDeltas >= m_nRecordsPerFlush && !Flush()) return false;
  if (early) {
    // Set last, so that a failed write above is reported in place of error 9.
    m_nError = eTLOriginTimeAfterSample;
    return false;
  }
  return true;
}

bool CTerrainLogWriter::Flush() {
  if (m_nFill == 0) return true;
  const bool carriesDelta = m_nDeltas > 0;
  // Seeking to the end keeps the existing records, and C also requires a seek between the header
  // read and a write on the same stream.
  bool ok = m_pFile && std::fseek(m_pFile, 0, SEEK_END) == 0 &&
            std::fwrite(m_buffer.data(), 1, m_nFill, m_pFile) == m_nFill && std::fflush(m_pFile) == 0;
  if (!ok) {
    m_nError = errno == ENOSPC ? eTLOutOfSpaceOnDataCard : eTLWriteFileException;
  } else if (carriesDelta) {
    m_bDataWritten = true;
  }
  // The buffer is emptied even when the write failed, so that block is not tried again.
  m_nFill = 0;
  m_nDeltas = 0;
  return ok;
}

// A second call finds no buffered bytes and no file, and does nothing. AddSample refuses samples
// from here on.
bool CTerrainLogWriter::Close() {
  const bool ok = Flush();
  if (m_pFile && std::fclose(m_pFile) != 0 && ok) m_nError = eTLCloseFileException;
  m_pFile = nullptr;
  m_bOpened = false;
  return ok;
}

}  // namespace extras
