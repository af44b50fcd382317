#pragma once
// Two small services beside the excavator calculators: the registry blob of a boom or stick
// encoder look-up table, and the record published for every accepted pair of antenna readings.

#include <cstdint>
#include <vector>

#include "SharedLib/numeric/Coord.h"
#include "SharedLib/stats/AveragingBuffers.h"
#include "devices/sensors/GPSPositionData.h"
#include "settings/RegistryBlob.h"

struct SEncoderLookupEntry {
  int32_t m_rawCount = 0;
  double m_angle = 0;  // radians
};

// Four bytes per entry, in order: the low 16 bits of the raw count and of the angle in units of
// 1/45 degree (angle / unit rounded to the nearest unit, halves away from zero, the same for
// either sign), both little-endian. An empty table clears the blob.
void PackEncoderLookupTable(const std::vector<SEncoderLookupEntry>& table, CRegistryBlob& blob);

class CGPSAccuracyErrorStats {
 public:
  explicit CGPSAccuracyErrorStats(double scaleFactor) : m_dScaleFactor(scaleFactor) {}

  CAveraging3DCoordBuffer m_first;
  CAveraging3DCoordBuffer m_second;
  bool m_bFlag = false;
  int32_t m_nSamples = 0;
  int16_t m_nValue = 0;
  uint8_t m_bValue = 0;
  double m_dScaleFactor;
};

class CAntennaPositionDetails {
 public:
  CAntennaPositionDetails(const CGPSPositionData& first, const CGPSPositionData& second, double scaleFactor);

  C3DCoord m_firstPosition;
  C3DCoord m_secondPosition;
  uint32_t m_dwFirstStatus;
  uint32_t m_dwSecondStatus;
  // The position types (0 none, 3 autonomous, 4 DGPS, 5 float, 6 RTK fixed, 7 SBAS, 8 location,
  // 9 out of geoid range); 0 for a reading without a position.
  int32_t m_nFirstPositionType;
  int32_t m_nSecondPositionType;
  int32_t m_nReserved = 0;
  uint32_t m_adwUnset[2] = {0, 0};
  int16_t m_anFirstPrecision[2];
  int16_t m_anSecondPrecision[2];
  CGPSAccuracyErrorStats m_accumulator;
  uint8_t m_bFirstFlag;
  uint8_t m_bSecondFlag;
  double m_dScaleFactor;
};
