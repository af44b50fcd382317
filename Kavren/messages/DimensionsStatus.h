#pragma once
// CDimensionsStatus: whether the sensor set can position the machine with the dimensions it has,
// published by the sensor set whenever it loads them and when positioning fails.

#include <cstdint>

class CDimensionsStatus {
 public:
  enum EStatus : int32_t {
    kValidAndRunning = 0,
    kDimensionsIncomplete = 1,
    kPositioningFailed = 2,
  };

  CDimensionsStatus() = default;
  explicit CDimensionsStatus(int32_t status) : m_nStatus(status) {}

  // Anything but 0 means the machine is not positioned; a record nobody filled says so.
  int32_t m_nStatus = kDimensionsIncomplete;
};
