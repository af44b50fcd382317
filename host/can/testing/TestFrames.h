#pragma once
// Virtual CAN bus frames for tests, built from their identifier, format and data bytes.

#include <cstdint>
#include <initializer_list>

#include "host/can/VirtualCANFrame.h"

namespace host::testing {

// The length is the number of bytes given; at most 8 are kept.
VirtualCANFrame MakeFrame(uint32_t id, bool extended, std::initializer_list<uint8_t> data);

}  // namespace host::testing
