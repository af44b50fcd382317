#include "devices/testing/TestFrames.h"

#include <algorithm>

#include "devices/j1939/J1939Message.h"

namespace testing_can {

CCANFrame MakeFrame(uint32_t id, std::initializer_list<uint8_t> bytes) { return MakeFrame(id, true, bytes); }

CCANFrame MakeFrame(uint32_t id, bool extended, std::initializer_list<uint8_t> bytes) {
  CCANFrame frame;
  frame.id = id;
  frame.extended = extended ? 1 : 0;
  frame.length = static_cast<uint8_t>(std::min<size_t>(bytes.size(), 8));
  std::copy_n(bytes.begin(), frame.length, frame.data);
  return frame;
}

CCANFrame MakeAddressClaimFrame(uint8_t source, uint64_t name) {
  CCANFrame frame = MakeFrame(0x18EEFF00u | source, {});
  frame.length = 8;
  J1939::WriteName(frame.data, name);
  return frame;
}

}  // namespace testing_can
