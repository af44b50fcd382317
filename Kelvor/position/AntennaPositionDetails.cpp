/*
 * Packs an encoder lookup table into a registry blob, and captures two GPS positions with their
 * status, quality and precision in one details object. The two parts share no state.
 */
#include "Kelvor/position/AntennaPositionDetails.h"

#include <cmath>

namespace {
// 1/45 degree in radians, taken once as the angle's divisor.
const double kAngleUnit = (4.0 * std::atan(1.0) / 180.0) * (1.0 / 45.0);
}  // namespace

// Each entry takes four bytes, count then angle, both low byte first. An empty table clears the
// blob instead of storing zero-length data.
void PackEncoderLookupTable(const std::vector<SEncoderLookupEntry>& table, CRegistryBlob& blob) {
  if (table.empty()) {
    blob.Clear();
    return;
  }
  std::vector<BYTE> bytes;
  bytes.reserve(table.size() * 4);
  for (const SEncoderLookupEntry& e : table) {
    const uint16_t count = static_cast<uint16_t>(static_cast<uint32_t>(e.m_rawCount));
    // The angle is in radians and is rounded to the nearest unit. Minus one degree gives -45, kept
    // as 0xFFD3 and written D3 FF; the signed value fits 16 bits up to about 728 degrees.
    const uint16_t angle =
        static_cast<uint16_t>(static_cast<uint32_t>(static_cast<int32_t>(std::lround(e.m_angle / kAngleUnit))));
    bytes.push_back(static_cast<BYTE>(count & 0xFF));
    bytes.push_back(static_cast<BYTE>(count >> 8));
    bytes.push_back(static_cast<BYTE>(angle & 0xFF));
    bytes.push_back(static_cast<BYTE>(angle >> 8));
  }
  blob.SetData(static_cast<LONG>(bytes.size()), bytes.data());
}

// An invalid coordinate forces its position type to 0 whatever quality was reported, while status
// and precision are still copied.
CAntennaPositionDetails::CAntennaPositionDetails(const CGPSPositionData& first, const CGPSPositionData& second,
                                                 double scaleFactor)
    : m_firstPosition(first.m_position),
      m_secondPosition(second.m_position),
      m_dwFirstStatus(static_cast<uint32_t>(first.GetStatus())),
      m_dwSecondStatus(static_cast<uint32_t>(second.GetStatus())),
      m_nFirstPositionType(IsCoordInvalid(first.m_position) ? 0 : first.m_nQuality),
      m_nSecondPositionType(IsCoordInvalid(second.m_position) ? 0 : second.m_nQuality),
      m_anFirstPrecision{static_cast<int16_t>(first.m_wErrorEstimate1), static_cast<int16_t>(first.m_wErrorEstimate2)},
      m_anSecondPrecision{static_cast<int16_t>(second.m_wErrorEstimate1),
                          static_cast<int16_t>(second.m_wErrorEstimate2)},
      m_accumulator(scaleFactor),
      m_bFirstFlag(first.m_bPositionFlag ? 1 : 0),
      m_bSecondFlag(second.m_bPositionFlag ? 1 : 0),
      m_dScaleFactor(scaleFactor) {}
