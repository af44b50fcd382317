#pragma once
// One GNSS receiver epoch as a test sets it up, and the three part messages of the receiver's
// broadcast PGN that carry it (set 0: parts 1-3, set 1: parts 19-21), built field by field.

#include <cstdint>
#include <vector>

#include "host/win/WinTypes.h"

namespace testing_can {

constexpr uint64_t kRawZero = 500000000;  // raw coordinate of 0 m in set 0

struct CGNSSEpoch {
  BYTE sequence = 5;
  int qualityCode = 3;
  bool positionFlag = true;
  int32_t heightMm = -1234;
  uint64_t a = kRawZero + 123456;
  uint64_t b = kRawZero + 654321;
  bool valid = true;
  bool oldFlag = false;
  unsigned estimate1 = 300;
  unsigned estimate2 = 4095;
  BYTE counter = 0;
  int set = 0;

  // The part's eight bytes: index 0 to 2 for the first to the third part.
  std::vector<BYTE> Part(int index) const;
  // The part number of that index.
  int PartNumber(int index) const { return index + (set ? 19 : 1); }
};

}  // namespace testing_can
