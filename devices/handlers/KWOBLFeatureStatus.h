#pragma once
// The state of one feature of the KWOBL machine controller, as the controller reports it.

#include <cstdint>

class CKWOBLFeatureStatus {
 public:
  int32_t m_nFeature = 0;  // 1, 2 or 3
  int32_t m_nState = 0;    // 3 = active
};
