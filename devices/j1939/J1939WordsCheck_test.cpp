// Every row of the device-name table, and the identity number taken from a serial text.
#include <gtest/gtest.h>

#include "devices/j1939/ControlBoxStack.h"

namespace {

J1939_NAME Name(unsigned manufacturer, unsigned function, unsigned instance, unsigned group, uint32_t identity = 5) {
  J1939::NameFields f;
  f.identityNumber = identity;
  f.manufacturerCode = manufacturer;
  f.function = static_cast<uint8_t>(function);
  f.functionInstance = static_cast<uint8_t>(instance);
  f.industryGroup = static_cast<uint8_t>(group);
  return J1939::MakeName(f);
}

TEST(J1939DeviceNameTable, EveryRowByManufacturerAndFunction) {
  struct Row {
    unsigned manufacturer, function, instance, group;
    const char* name;
  };
  const Row rows[] = {
      {8, 3, 4, 0, "STTT K7W3"},
      {8, 129, 4, 0, "K7W3"},
      {33, 128, 4, 0, "HMHCU"},
      {33, 140, 4, 0, "HMIGC"},
      {69, 34, 4, 0, "Radio*"},
      {69, 56, 4, 0, "Radio"},
      {69, 129, 4, 0, "GX735_4"},
      {69, 131, 4, 0, "UW755_4"},
      {69, 144, 4, 0, "Ferncrest"},
      {139, 56, 4, 0, "Radio"},
      {139, 66, 4, 0, "CAN Switches"},
      {139, 129, 4, 2, "GX785_4"},
      {139, 129, 4, 3, "VJ7XX_4"},
      {139, 129, 4, 0, "Unknown Device"},
      {139, 130, 4, 0, "Display"},
      {139, 136, 31, 0, "KV755_31"},
      {139, 142, 4, 0, "WQ755"},
      {139, 143, 4, 0, "ZB755_4"},
      {139, 144, 4, 0, "NK255"},
      {139, 145, 4, 0, "Ferncrest Tamso"},
      {139, 160, 4, 0, "KJ2x5_4"},
      // Any other combination, and manufacturers outside 8..139.
      {8, 130, 4, 0, "Unknown device"},
      {69, 130, 4, 0, "Unknown device"},
      {33, 129, 4, 0, "Unknown device"},
      {7, 3, 4, 0, "Unknown device"},
      {140, 130, 4, 0, "Unknown device"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << row.manufacturer << "/" << row.function);
    EXPECT_EQ(J1939::GetDeviceNameFromNAME(Name(row.manufacturer, row.function, row.instance, row.group)), row.name);
  }
  // The range is read from the low 32 bits, the identity number included.
  EXPECT_EQ(J1939::GetDeviceNameFromNAME(Name(139, 130, 0, 0, 0x1FFFFF)), "Display");
  EXPECT_EQ(J1939::GetDeviceNameFromNAME(Name(8, 3, 0, 0, 0)), "STTT K7W3");
}

TEST(J1939SerialIdentity, DigitsOfTheSerialFillOnlyTheIdentityBits) {
  struct Case {
    const char* serial;
    uint32_t identity;
  };
  const Case cases[] = {{"A-00123", 123}, {"NoSerial", 0}, {"1a2b3", 123}, {"9999999", 9999999 & 0x1FFFFF}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.serial);
    J1939_NAME name = Name(139, 130, 3, 2, 0x1ABCDE);
    const J1939_NAME before = name;
    J1939::SetIdentityNumberFromSerial(name, c.serial);
    EXPECT_EQ(J1939::IdentityNumberOf(name), c.identity);
    EXPECT_EQ(name & ~J1939_NAME{0x1FFFFF}, before & ~J1939_NAME{0x1FFFFF}) << "other bits stay";
  }
}

}  // namespace
