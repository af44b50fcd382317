/*
 * Stores elevations as 20-bit steps above a minimum that the first stored elevation fixes.
 * SetElevation scales a height to a step and PutValue merges it into the bit buffer; GetElevation
 * reverses this through GetValue. Step 0 is kept for no value, so a zeroed buffer is a grid
 * without elevations.
 */
#include "NavigationEngineLib/surface/PackedElevationGrid.h"

#include <cmath>
#include <new>

#include "SharedLib/numeric/Numeric.h"
#include "SharedLib/trace/Trace.h"

namespace {

TraceHandle Trace(ETraceLevel level) { return TraceHandle{GetDefaultTraceCategory(), level}; }

constexpr uint32_t kValueLimit = 1u << CPackedElevationGrid::kBitsPerValue;

}  // namespace

CPackedElevationGrid::CPackedElevationGrid(uint32_t points)
    : m_nPoints(points),
      m_dMinimum(kNoValue),
      m_dMaximum(kNoValue),
      m_nByteSize((uint64_t{points} * kBitsPerValue + 7) / 8) {}

std::unique_ptr<CPackedElevationGrid> CPackedElevationGrid::Create(uint32_t points) {
  std::unique_ptr<CPackedElevationGrid> grid(new CPackedElevationGrid(points));
  // Two spare bytes so that a value is always read and written through three whole bytes.
  if (!grid->m_charge.Add(grid->m_nByteSize + 2)) return nullptr;
  grid->m_pBits.reset(new (std::nothrow) uint8_t[grid->m_nByteSize + 2]());
  if (grid->m_pBits == nullptr) return nullptr;
  return grid;
}

uint32_t CPackedElevationGrid::GetValue(uint32_t index) const {
  const uint64_t bit = uint64_t{index} * kBitsPerValue;
  const uint8_t* p = m_pBits.get() + bit / 8;
  const uint32_t window = static_cast<uint32_t>(p[0]) << 16 | static_cast<uint32_t>(p[1]) << 8 | p[2];
  // The offset bit % 8 is 0 or 4. Point 1 starts at bit 20, so its window begins at byte 2 and the
  // shift is 24 - 20 - 4 = 0; point 0 needs a shift of 4.
  return (window >> (24 - kBitsPerValue - bit % 8)) & (kValueLimit - 1);
}

void CPackedElevationGrid::PutValue(uint32_t index, uint32_t value) {
  const uint64_t bit = uint64_t{index} * kBitsPerValue;
  uint8_t* p = m_pBits.get() + bit / 8;
  const int shift = static_cast<int>(24 - kBitsPerValue - bit % 8);
  uint32_t window = static_cast<uint32_t>(p[0]) << 16 | static_cast<uint32_t>(p[1]) << 8 | p[2];
  // Two neighbouring points can share a byte, so the four bits of the window outside this value
  // must be written back unchanged.
  window = (window & ~((kValueLimit - 1) << shift)) | value << shift;
  p[0] = static_cast<uint8_t>(window >> 16);
  p[1] = static_cast<uint8_t>(window >> 8);
  p[2] = static_cast<uint8_t>(window);
}

bool CPackedElevationGrid::SetElevation(uint32_t index, double z) {
  if (index >= m_nPoints) {
    WriteTraceIfEnabled(Trace(eTraceError), "Number of points found does not match the header");
    return false;
  }
  if (z == kNoValue) {
    PutValue(index, 0);
    return true;
  }
  if (m_dMinimum == kNoValue) {
    m_dMinimum = z - kHalfWindow;
    m_dMaximum = z + kHalfWindow;
    // The 4300 m window spans steps 1 to 1048575, hence the limit less 2. The first elevation
    // lands in the middle, at step 524288.
    m_dScale = (kValueLimit - 2) / (m_dMaximum - m_dMinimum);
  }
  const double value = std::floor((z - m_dMinimum) * m_dScale + 1 + 0.5);
  // Below the window the value would fall to 0 (no value) or wrap; above it, past 20 bits.
  if (!(value >= 1 && value < kValueLimit)) {
    WriteTraceIfEnabled(Trace(eTraceError), "Grid point outside valid elevation range (min %lf,max %lf)", m_dMinimum,
                        m_dMaximum);
    return false;
  }
  PutValue(index, static_cast<uint32_t>(value));
  return true;
}

double CPackedElevationGrid::GetElevation(uint32_t index) const {
  if (index >= m_nPoints) return kNoValue;
  const uint32_t value = GetValue(index);
  if (value == 0) return kNoValue;
  return m_dMinimum + (value - 1) / m_dScale;
}
