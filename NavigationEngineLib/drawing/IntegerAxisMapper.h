#pragma once
// Maps an unsigned 32-bit integer coordinate of one axis to a device coordinate: offset plus
// scale times the value. For scales of magnitude at most 1/16 the product is formed by shifts
// and one integer multiply wherever that stays within one unit of the floating-point product
// at the far end of the range; otherwise the floating-point product is used.

#include <cstdint>

class CIntegerAxisMapper {
 public:
  void SetOffset(int32_t offset) { m_nOffset = offset; }
  void SetScale(double scale);
  int32_t Map(uint32_t value) const;

  double GetScale() const { return m_dScale; }
  int GetShift() const { return m_nShift; }
  int GetSecondShift() const { return m_nSecondShift; }
  int32_t GetMultiplier() const { return m_nMultiplier; }
  bool IsExact() const { return m_bExact; }
  bool UsesFloat() const { return m_bUseFloat; }

 private:
  int32_t m_nOffset = 0;
  double m_dScale = 0;
  int m_nShift = 0;
  int m_nSecondShift = 0;
  int32_t m_nMultiplier = 0;
  bool m_bExact = false;  // the scale is a power of two
  bool m_bNegative = false;
  bool m_bUseFloat = true;
};
