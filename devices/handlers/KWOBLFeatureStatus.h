#pragma once
// The state of one feature of the KWOBL machine controller, as the controller reports it. The
// run screen's status window reads the same two numbers as a count of features (the first) and
// the feature mode (the second), beside whether the feature is engaged.

#include <cstdint>

class CKWOBLFeatureStatus {
 public:
  int32_t m_nFeature = 0;  // 1, 2 or 3
  int32_t m_nState = 0;    // 3 = active
  bool m_bEngaged = false;
};
