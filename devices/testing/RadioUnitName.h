#pragma once
// The radio unit the total-station radio handler's tests script: its address and its NAME with a
// given identity number (2989 and 2990 are the special radios).

#include <cstdint>

#include "devices/j1939/J1939Message.h"

namespace testing_can {

constexpr uint8_t kRadioUnitAddress = 0x2C;

inline J1939_NAME RadioUnitName(uint32_t identity) {
  J1939::NameFields fields;
  fields.identityNumber = identity;
  fields.manufacturerCode = 139;
  fields.industryGroup = 3;
  fields.function = 0x8A;
  fields.arbitraryAddressCapable = true;
  return J1939::MakeName(fields);
}

}  // namespace testing_can
