#pragma once
// The frames of a busy machine bus, for the benchmarks of the CAN road: 255 frames in turn a PDU2
// broadcast, a proprietary-A message to the display (0xF6) and one to another node (0x20), from
// `sources` nodes counting up from 0x80.

#include <vector>

#include "devices/can/CANFrame.h"

inline std::vector<CCANFrame> LoadedBusTraffic(unsigned sources) {
  std::vector<CCANFrame> traffic;
  for (unsigned i = 0; i < 255; ++i) {
    CCANFrame frame;
    const uint8_t source = static_cast<uint8_t>(0x80 + i % sources);
    switch (i % 3) {
      case 0: frame.id = 0x0CFEF100u | source; break;   // PDU2 broadcast
      case 1: frame.id = 0x18EFF600u | source; break;   // proprietary A to the display
      default: frame.id = 0x18EF2000u | source; break;  // proprietary A to another node
    }
    frame.length = 8;
    for (int b = 0; b < 8; ++b) frame.data[b] = static_cast<uint8_t>(i + b);
    traffic.push_back(frame);
  }
  return traffic;
}
