#pragma once
// CAN frames for tests, built from their identifier and data bytes.

#include <cstdint>
#include <initializer_list>

#include "devices/can/CANFrame.h"

namespace testing_can {

// The length is the number of bytes given (at most 8 are kept); the identifier is 29 bits unless
// `extended` says otherwise.
CCANFrame MakeFrame(uint32_t id, std::initializer_list<uint8_t> bytes = {});
CCANFrame MakeFrame(uint32_t id, bool extended, std::initializer_list<uint8_t> bytes);
// The address claim (PGN 0xEE00 to everyone, priority 6) of the node at `source` with its NAME.
CCANFrame MakeAddressClaimFrame(uint8_t source, uint64_t name);

}  // namespace testing_can
