#include "devices/testing/GNSSEpochParts.h"

namespace testing_can {

std::vector<BYTE> CGNSSEpoch::Part(int index) const {
  std::vector<BYTE> data = {0xD2, static_cast<BYTE>(PartNumber(index) << 3 | 1), 0, 0, 0, 0, 0, 0};
  if (index == 0) {
    data[2] = static_cast<BYTE>(sequence | qualityCode << 3 | (positionFlag ? 0x80 : 0));
    const uint32_t height = static_cast<uint32_t>(heightMm);
    data[3] = static_cast<BYTE>(height);        // height, signed 24-bit little-endian, mm
    data[4] = static_cast<BYTE>(height >> 8);   //
    data[5] = static_cast<BYTE>(height >> 16);  //
    data[6] = static_cast<BYTE>(a);             // coordinate A, bytes 0 and 1
    data[7] = static_cast<BYTE>(a >> 8);        //
  } else if (index == 1) {
    data[2] = static_cast<BYTE>(sequence | (a >> 32 & 3) << 3 | (b >> 32 & 3) << 5 | (valid ? 0x80 : 0));
    data[3] = static_cast<BYTE>(a >> 16);  // coordinate A, bytes 2 and 3
    data[4] = static_cast<BYTE>(a >> 24);  //
    data[5] = static_cast<BYTE>(b);        // coordinate B, bytes 0 to 2
    data[6] = static_cast<BYTE>(b >> 8);   //
    data[7] = static_cast<BYTE>(b >> 16);  //
  } else {
    data[2] = static_cast<BYTE>(sequence | (oldFlag ? 0x08 : 0));
    data[3] = static_cast<BYTE>(b >> 24);                                          // coordinate B, byte 3
    data[4] = static_cast<BYTE>(estimate1);                                        // estimate 1, low 8 bits
    data[5] = static_cast<BYTE>(estimate2);                                        // estimate 2, low 8 bits
    data[6] = static_cast<BYTE>((estimate1 >> 8 & 0x0F) | (estimate2 >> 8) << 4);  // their bits 8-11
    data[7] = counter;                                                             // epoch counter, 10 ms
  }
  return data;
}

}  // namespace testing_can
