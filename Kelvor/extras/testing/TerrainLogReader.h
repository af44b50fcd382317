/*
 * Loads a whole terrain log into memory, checks its header and walks the records from there. An
 * origin record replaces the week, time and base point held in the loop. A delta record becomes
 * one sample measured from them, so it has meaning only after its origin. The little-endian
 * helpers assemble values byte by byte, so the record layout needs no alignment or packed struct.
 */
#pragma once
// Test support: reads a terrain log back into its samples (points rebuilt from the origin and
// delta records) and counts its origin records.

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Kelvor/extras/TerrainLogWriter.h"

namespace extras::terrain_testing {

// m_samples and m_steps grow together, so index i in both belongs to the same delta record. A file
// that cannot be opened reads as empty and leaves m_bHeaderOk false, just like a wrong header.
struct SReadLog {
  bool m_bHeaderOk = false;
  int m_nOrigins = 0;
  std::vector<STerrainSample> m_samples;
  std::vector<int> m_steps;  // each delta record's time step
};

// Starts at the highest byte: 34 12 gives 0x12, then 0x1234. n may be at most 4, or the top bytes
// are shifted out.
inline uint32_t GetLE(const uint8_t* p, int n) {
  uint32_t v = 0;
  for (int i = n - 1; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}

inline double GetDouble(const uint8_t* p) {
  uint64_t bits = 0;
  for (int i = 7; i >= 0; --i) bits = (bits << 8) | p[i];
  double v;
  std::memcpy(&v, &bits, sizeof v);
  return v;
}

inline SReadLog ReadTerrainLog(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  SReadLog log;
  if (bytes.size() < kTerrainLogHeaderBytes || std::memcmp(bytes.data(), "VKQTERRN01.00", 13) != 0) return log;
  log.m_bHeaderOk = true;
  uint16_t week = 0;
  uint32_t time = 0;
  STerrainPoint origin;
  for (size_t at = kTerrainLogHeaderBytes; at < bytes.size();) {
    const uint8_t* p = bytes.data() + at;
    if (p[0] == kTerrainOriginMarker && at + kTerrainOriginBytes <= bytes.size()) {
      week = static_cast<uint16_t>(GetLE(p + 1, 2));
      time = GetLE(p + 3, 4);
      origin = {GetDouble(p + 7), GetDouble(p + 15), GetDouble(p + 23)};
      ++log.m_nOrigins;
      at += kTerrainOriginBytes;
      continue;
    }
    // A cut-off last record ends the walk, and the samples read so far are kept.
    if (at + kTerrainDeltaBytes > bytes.size()) break;
    // The cast to 16 bits restores the sign: bytes 9C FF are 0xFF9C, which is -100.
    const auto s16 = [p](int offset) { return static_cast<int16_t>(GetLE(p + offset, 2)); };
    STerrainSample sample;
    sample.m_wWeek = week;
    // The step counts from the origin's time, not from the previous sample: origin time 5000 and
    // step 3 give 5300.
    sample.m_dwTimeOfWeekMs = time + 100u * p[0];
    // Horizontal offsets are in hundredths and elevation in thousandths: northing 1000 with offset
    // -100 gives 999.0. The second point is measured from the first, not from the origin, in
    // thousandths throughout.
    sample.m_point1 = {origin.m_dNorthing + s16(1) / 100.0, origin.m_dEasting + s16(3) / 100.0,
                       origin.m_dElevation + s16(5) / 1000.0};
    sample.m_point2 = {sample.m_point1.m_dNorthing + s16(7) / 1000.0, sample.m_point1.m_dEasting + s16(9) / 1000.0,
                       sample.m_point1.m_dElevation + s16(11) / 1000.0};
    sample.m_bStatusCategory = p[13];
    sample.m_bLevel = p[14];
    log.m_steps.push_back(p[0]);
    log.m_samples.push_back(sample);
    at += kTerrainDeltaBytes;
  }
  return log;
}

}  // namespace extras::terrain_testing
