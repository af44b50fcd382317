#include "host/can/testing/TestFrames.h"

#include <algorithm>

namespace host::testing {

VirtualCANFrame MakeFrame(uint32_t id, bool extended, std::initializer_list<uint8_t> data) {
  VirtualCANFrame frame;
  frame.id = id;
  frame.extended = extended ? 1 : 0;
  frame.length = static_cast<uint8_t>(data.size());
  std::copy_n(data.begin(), std::min<size_t>(data.size(), sizeof frame.data), frame.data);
  return frame;
}

}  // namespace host::testing
