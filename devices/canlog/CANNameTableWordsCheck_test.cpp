// Every row of the shipped device and message name tables, looked up the way the frame buffer
// looks them up.
#include <gtest/gtest.h>

#include "devices/canlog/CANNameTable.h"

namespace {

// A J1939 NAME with the given device fields and identity number, as an address claim carries it.
uint64_t Name(unsigned group, unsigned manufacturer, unsigned function, unsigned instance, uint32_t identity) {
  // Each field is widened to 64 bits before its shift, because shifting a 32-bit value by 35, 40
  // or 60 is undefined. The identity number fills the low 21 bits, so it may be at most 0x1FFFFF;
  // a larger value would spill into the manufacturer field.
  return uint64_t{group} << 60 | uint64_t{function} << 40 | uint64_t{instance} << 35 | uint64_t{manufacturer} << 21 |
         identity;
}

// The expected rows are written out again here, independently of the table's source, so changing a
// shipped row means changing this list as well.
TEST(CANNameTableRows, EveryDeviceRowWhateverTheIdentityNumber) {
  struct Row {
    unsigned group, manufacturer, function, instance;
    const char* name;
  };
  const Row rows[] = {
      {3, 139, 130, 0, "Display"},     {3, 139, 130, 1, "PX775-Dual"},    {3, 139, 130, 2, "PX775-Left"},
      {3, 139, 130, 4, "PX775-Right"}, {3, 139, 130, 3, "PX775-RightV1"}, {0, 69, 56, 0, "Radio"},
      {0, 69, 34, 0, "Radio*"},        {2, 69, 129, 0, "GX735"},          {2, 69, 129, 1, "GX735-Aux"},
      {2, 139, 129, 0, "GX785"},       {2, 139, 129, 1, "GX785-Aux"},     {2, 8, 129, 0, "K7W3"},
      {3, 33, 128, 0, "HMHCU"},        {3, 33, 140, 0, "HMIGC"},          {3, 139, 160, 0, "KJ2x5-L"},
      {3, 139, 160, 1, "KJ2x5-R"},     {3, 139, 160, 3, "KJ2x5-C"},       {3, 69, 160, 0, "KJ2x5-L*"},
      {3, 69, 160, 1, "KJ2x5-R*"},     {3, 69, 160, 3, "KJ2x5-C*"},       {3, 139, 136, 0, "KV755-0"},
      {3, 139, 136, 1, "KV755-1"},     {3, 139, 136, 2, "KV755-2"},       {3, 139, 136, 3, "KV755-3"},
      {3, 69, 136, 0, "KV755-0*"},     {3, 69, 136, 1, "KV755-1*"},       {3, 69, 136, 2, "KV755-2*"},
      {3, 69, 136, 3, "KV755-3*"},     {3, 69, 131, 0, "UW755-L"},        {3, 69, 131, 1, "UW755-R"},
      {3, 69, 129, 0, "VJ7xx-L"},      {3, 69, 129, 1, "VJ7xx-R"},        {3, 139, 142, 0, "WQ755-0"},
      {3, 139, 142, 1, "WQ755-1"},     {3, 139, 142, 2, "WQ755-2"},       {3, 139, 142, 3, "WQ755-3"},
      {3, 139, 143, 0, "ZB755-L"},     {3, 139, 143, 1, "ZB755-R"},       {3, 139, 144, 0, "NK255"},
  };
  const CCANNameTable table;
  // Comparing sizes catches what the lookups below cannot: a shipped row absent from this list. It
  // also fails if two shipped rows share a key, because the map would then hold fewer records than
  // there are rows.
  EXPECT_EQ(table.Devices().size(), std::size(rows));
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // All identity bits clear and all 21 set are the two extremes. If the manufacturer mask
    // reached one bit too low, the second value would change the key and the lookup would fail.
    for (uint32_t identity : {0u, 0x1FFFFFu}) {
      const CCANNameRecord* record =
          table.FindDevice(Name(row.group, row.manufacturer, row.function, row.instance, identity));
      // The assertion ends the test on a null record, before the next lines dereference it.
      ASSERT_NE(record, nullptr);
      EXPECT_EQ(record->name, row.name);
      EXPECT_FALSE(record->excluded);
    }
  }
  // The own record is found in the constructor by its field values, so this also guards those
  // values against a changed row.
  ASSERT_NE(table.GetOwn(), nullptr);
  EXPECT_EQ(table.GetOwn()->name, "Display");
  // Group 3, manufacturer 139, function 130 has instances 0 to 4 only. Instance 5 must give null,
  // not the nearest instance or a default name.
  EXPECT_EQ(table.FindDevice(Name(3, 139, 130, 5, 7)), nullptr);
}

// Message names are matched by exact identifier, with no masking of priority or source address, so
// short and long identifiers stand side by side in one list.
TEST(CANNameTableRows, EveryMessageRowByItsWholeIdentifier) {
  struct Row {
    uint32_t identifier;
    const char* name;
  };
  const Row rows[] = {
      {0xB55555F, "-3D Lft Net"},
      {0x155555C2, "-Zel Encoder"},
      {0x15555B55, "-LED Disp"},
      {0x155555C4, "-PB83 Boom"},
      {0x155C5555, "-Power Off"},
      {0x155555C5, "-PB83 Stick"},
      {0x15555554, "-Fault Code"},
      {0x155555C3, "-PB83 Bucket"},
      {0x15555555, "-Blade Move"},
      {0x11600000, "-KV655 ???"},
      {0x15555557, "-Mast Positn"},
      {0x11600020, "-KV655 Boom"},
      {0x15555558, "-Broadcast P"},
      {0x11600040, "-KV655 Stick"},
      {0x15555559, "-Move 2 Elev"},
      {0x11600080, "-KV655 Buckt"},
      {0x1555555C, "-Sonic Trace"},
      {0x11600140, "-KV655 T.Bkt"},
      {0x1555555E, "-Pckt CAN Tx"},
      {0x116000E0, "-KV655 DualA"},
      {0x1555555F, "-3D Sensor"},
      {0x20, "-KV655 Boom"},
      {0x15352515, "-Debug SRB-1"},
      {0x40, "-KV655 Stick"},
      {0x15352516, "-Debug SRB-2"},
      {0x80, "-KV655 Buckt"},
      {0x15352517, "-Debug SRB-3"},
      {0x140, "-KV655 Tlt.Bkt"},
      {0x15352518, "-Debug SCB"},
      {0xE0, "-KV655 Dual Ax"},
      {0x15352519, "-Debug UW"},
      {0x13FFF065, "-N7:W3 SHEX"},
      {0x155555A5, "-Dev. Laser"},
      {0x155555CF, "-KJSeries"},
      {0x15555556, "-Cntrol Mode"},
      {0x415050, "-FW Applicat"},
      {0x1555555A, "-Valve Calib"},
      {0x4C4F41, "-FW Loader"},
      {0x1555555B, "-Propr. Cmd"},
      {0x525453, "-FW RTS     "},
      {0x96, "-KV855"},
      {0x435453, "-FW CTS     "},
      {0x1555555D, "-KV83"},
      {0x454F46, "-FW EOF     "},
      {0x15555553, "-PB83 Status"},
      {0x425552, "-FW BurnFlsh"},
      {0x155555C1, "-PB83 Calibr"},
      {0x524550, "-FW Repeat"},
      {0x544152, "-FW Targ Rdy"},
      {0x455241, "-FW Clr Flsh"},
      {0x464C41, "-FW Flsh Cld"},
      {0x7EC, "-HZQVN"},
      {0x28, "-HZQVN-Left"},
      {0x30, "-HZQVN-Right"},
  };
  const CCANNameTable table;
  // As with the devices, equal sizes show that no shipped identifier is a duplicate and that none
  // is missing from this list.
  EXPECT_EQ(table.Messages().size(), std::size(rows));
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Rows that share a name, such as 0x11600040 and 0x40 for "-KV655 Stick", are each looked up
    // by their own identifier.
    const CCANNameRecord* record = table.FindMessage(row.identifier);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->name, row.name);
  }
  // 0x21 lies directly after the known 0x20, so a match here would mean that the lookup accepts
  // ranges or neighbours.
  EXPECT_EQ(table.FindMessage(0x21), nullptr);
  // A known identifier with bit 31 added is a different key: callers must pass the identifier
  // without flag bits.
  EXPECT_EQ(table.FindMessage(0x15555554 | 0x80000000u), nullptr);
}

// Checks the ordering the maps rely on, using pairs in which a less significant field points the
// other way, so that a wrong field order shows up.
TEST(CANNameTableRows, MessageKeysSortBeforeDeviceKeys) {
  const CCANNameKey device = CCANNameKey::FromName(Name(0, 8, 0, 0, 0));
  // The largest possible identifier is set against a device key with small fields. Comparing by
  // number alone would put the message last; the kind of key has to decide first.
  const CCANNameKey message = CCANNameKey::Message(0xFFFFFFFF);
  EXPECT_TRUE(message < device);
  // The reverse comparison must be false, since a map needs an ordering in which two keys are
  // never each less than the other.
  EXPECT_FALSE(device < message);
  EXPECT_TRUE(CCANNameKey::Message(0x20) < CCANNameKey::Message(0x21));
  // Devices by manufacturer first, then industry group, function and instance.
  EXPECT_TRUE(CCANNameKey::FromName(Name(7, 8, 200, 31, 0)) < CCANNameKey::FromName(Name(0, 9, 0, 0, 0)));
  // The manufacturers are equal, so group 2 against 3 decides, although function 200 and instance
  // 31 on the left are larger than the zeros on the right.
  EXPECT_TRUE(CCANNameKey::FromName(Name(2, 139, 200, 31, 0)) < CCANNameKey::FromName(Name(3, 139, 0, 0, 0)));
  // With manufacturer and group equal, function 129 against 130 decides before instance 31 against
  // 0.
  EXPECT_TRUE(CCANNameKey::FromName(Name(3, 139, 129, 31, 0)) < CCANNameKey::FromName(Name(3, 139, 130, 0, 0)));
}

}  // namespace
