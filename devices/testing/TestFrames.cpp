#include "devices/testing/TestFrames.h"

#include <algorithm>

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

}  // namespace testing_can
