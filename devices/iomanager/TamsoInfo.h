#pragma once
// CTamsoInfo: the status record that the handler of the second robotic total-station line fills
// and publishes as CMessage<CTamsoInfo>. Only the initial state is given here; the handler that
// fills the record owns the meaning of each field, so they are named by position. Lengths and
// angles are 1e308 until the handler sets them.

#include <cstdint>
#include <string>

class CTamsoInfo {
 public:
  int32_t m_nIdentifier = -1;
  double m_dValue1 = 0.0;
  double m_dValue2 = 1e308;
  int32_t m_nValue3 = 0;
  std::string m_strText1;
  double m_aBlock1[3] = {1e308, 1e308, 1e308};
  std::string m_strText2;
  double m_aBlock2[6] = {1e308, 1e308, 1e308, 1e308, 1e308, 1e308};
  int32_t m_nValue4 = 0;
  double m_aBlock3[6] = {1e308, 1e308, 1e308, 1e308, 1e308, 1e308};
  bool m_bFlag = false;
  int32_t m_nValue5 = 0;
  int32_t m_nValue6 = 0;
  double m_aBlock4[3] = {1e308, 1e308, 1e308};
};
