// Recognising a device's unique-id kind from its J1939 NAME and address, case by case.
#include <gtest/gtest.h>

#include "Kelvor/machine/UniqueIdKinds.h"

namespace {

// Packs the fields at their J1939 places: manufacturer from bit 21, function instance from bit 35,
// function from bit 40, vehicle system from bit 49, industry group from bit 60. Nothing is masked,
// so an instance above 31 would run into the function. Name(139, 144, 1, 3) gives
// 0x3000900811601234.
uint64_t Name(unsigned manufacturer, unsigned function, unsigned instance, unsigned group, unsigned vehicleSystem = 0) {
  return uint64_t{group} << 60 | uint64_t{vehicleSystem} << 49 | uint64_t{function} << 40 | uint64_t{instance} << 35 |
         uint64_t{manufacturer} << 21 | 0x1234;
}

TEST(UniqueIdRecognition, EveryRule) {
  struct Case {
    unsigned manufacturer, function, instance, group;
    int address;
    int kind;
  };
  // Address 29 is decimal, beside 0x20, which is 32. It matters for manufacturer 139 with function
  // 129: kind 17 for instances 0 and 5 at 0x20, but 21, 22 and 95 for instances 0, 1 and 2 at 29.
  // With function 145, address 255 (none) gives 8 and 0x20 gives 91.
  const Case cases[] = {
      {7, 3, 0, 0, 0x20, 95},     {140, 130, 0, 0, 0x20, 95}, {8, 3, 0, 0, 0x20, 23},
      {8, 129, 0, 2, 0x20, 23},   {8, 4, 0, 0, 0x20, 95},     {33, 128, 0, 3, 0x20, 24},
      {33, 140, 0, 3, 0x20, 25},  {33, 136, 1, 3, 0x20, 31},  {33, 143, 1, 3, 0x20, 79},
      {33, 99, 0, 3, 0x20, 95},   {69, 34, 0, 0, 0x20, 53},   {69, 56, 0, 0, 0x20, 53},
      {69, 144, 0, 0, 0x20, 84},  {69, 129, 0, 2, 0x20, 15},  {69, 129, 1, 2, 0x20, 16},
      {69, 129, 2, 2, 0x20, 95},  {69, 129, 0, 3, 0x20, 51},  {69, 129, 1, 3, 0x20, 52},
      {69, 129, 0, 1, 0x20, 49},  {69, 129, 1, 0, 0x20, 50},  // other industry groups: as function 131
      {69, 131, 0, 3, 0x20, 49},  {69, 131, 1, 3, 0x20, 50},  {69, 131, 2, 3, 0x20, 95},
      {69, 136, 0, 3, 0x20, 95},  {139, 56, 0, 0, 0x20, 53},  {139, 66, 0, 0, 0x20, 83},
      {139, 129, 0, 3, 0x20, 17}, {139, 129, 5, 3, 0x20, 17}, {139, 129, 0, 3, 29, 21},
      {139, 129, 1, 3, 29, 22},   {139, 129, 2, 3, 29, 95},   {139, 130, 0, 3, 0x20, 0},
      {139, 136, 0, 3, 0x20, 30}, {139, 136, 1, 3, 0x20, 31}, {139, 136, 2, 3, 0x20, 32},
      {139, 136, 3, 3, 0x20, 33}, {139, 136, 4, 3, 0x20, 95}, {139, 142, 0, 3, 0x20, 47},
      {139, 143, 0, 3, 0x20, 78}, {139, 143, 1, 3, 0x20, 79}, {139, 143, 2, 3, 0x20, 95},
      {139, 144, 0, 3, 0x20, 4},  {139, 144, 1, 3, 0x20, 5},  {139, 144, 2, 3, 0x20, 6},
      {139, 144, 3, 3, 0x20, 95}, {139, 145, 0, 3, 255, 8},   {139, 145, 0, 3, 0x20, 91},
      {139, 160, 0, 3, 0x20, 1},  {139, 160, 1, 3, 0x20, 2},  {139, 160, 2, 3, 0x20, 2},
      {139, 160, 3, 3, 0x20, 95}, {139, 99, 0, 3, 0x20, 95},
  };
  for (const Case& c : cases) {
    // A failure inside the loop would not tell which row it came from, so the trace names the
    // fields. An EXPECT failure does not end the loop, and the later cases still run.
    SCOPED_TRACE(testing::Message() << "manufacturer " << c.manufacturer << " function " << c.function << " instance "
                                    << c.instance << " group " << c.group << " address " << c.address);
    EXPECT_EQ(RecognizeUniqueIdKind(Name(c.manufacturer, c.function, c.instance, c.group), c.address), c.kind);
  }
}

TEST(UniqueIdNames, UnrecognisedJ1939EntryShowsItsNameFields) {
  CDeviceEntry entry(68, 52, 65536, 95);
  const uint64_t name = Name(0x123, 0x44, 5, 2, 0x11);
  // The NAME is held as two 32-bit words, low one first, with the address in the third. Here they
  // are 0x24601234, 0x20224428 and 0x3A; the text shows address, function 44, instance 05, group
  // 02, manufacturer 123 and vehicle system 11, in hexadecimal.
  entry.m_anIdentityWords[0] = static_cast<int32_t>(name & 0xFFFFFFFF);
  entry.m_anIdentityWords[1] = static_cast<int32_t>(name >> 32);
  entry.m_anIdentityWords[2] = 0x3A;
  EXPECT_EQ(GetDeviceEntryName(entry), "0x3a[44:05][02:123:11]");
  // An upper word of -1 counts as no NAME, even though the lower word still holds its half, and
  // the entry falls back to the name of kind 95.
  entry.m_anIdentityWords[1] = -1;
  EXPECT_EQ(GetDeviceEntryName(entry), "Unknown UniqueID");
}

TEST(UniqueIdNames, EveryKindWithAFixedName) {
  struct Row {
    int kind;
    const char* name;
  };
  // Kinds 16, 66, 67 and 76 are not here: their names change with the machine type or the control
  // box. Kinds 26 and 27, 39 and 81, and 64 and 65 share a text, so a name cannot be turned back
  // into a kind.
  const Row rows[] = {
      {1, "GPSMaster"},
      {2, "GPSSlave"},
      {3, "QYJ155"},
      {5, "NK255 Right"},
      {8, "QWKx65"},
      {15, "GX735 - Lift/Tilt"},
      {17, "GX739 - Lift/Tilt"},
      {21, "GX785 - Lift/Tilt"},
      {23, "Brackentide K7:W3"},
      {24, "Helmark EHC"},
      {25, "HM EHC + WQ"},
      {26, "KV83 - Pitch"},
      {27, "KV83 - Pitch"},
      {28, "KV835 XSlope"},
      {29, "KV835 Pitch"},
      {30, "KV755 - Blade Slope"},
      {31, "KV755 - Blade Pitch"},
      {32, "KV755 - Machine Roll"},
      {33, "KV755 - Mainfall"},
      {34, "KV755 Blade On Ground"},
      {35, "PB83 Boom"},
      {36, "KV655 - Boom"},
      {37, "KV655 - VA Boom"},
      {38, "PB83 Stick"},
      {39, "KV655 - Stick"},
      {81, "KV655 - Stick"},
      {40, "PB83 Bucket"},
      {41, "KV655 - Bucket"},
      {42, "KV655 - Bucket Tilt"},
      {43, "KV655 Calculated Tilt"},
      {44, "KV635 - Pitch/Roll"},
      {45, "Brackentide VZQ Arm Sensors"},
      {47, "WQ755"},
      {48, "Quenrix QJ655"},
      {49, "UW755 - Left"},
      {50, "UW755 - Right"},
      {51, "VJ - Left"},
      {52, "VJ - Right"},
      {53, "Radio"},
      {55, "OB587"},
      {56, "PF635"},
      {57, "Sculvin"},
      {58, "KV79x - Unconfigured"},
      {59, "KV79x - Boom"},
      {60, "KV79x - Stick"},
      {61, "KV79x - Bucket"},
      {62, "KV79x - VA Boom"},
      {63, "KV79x - Bucket Tilt"},
      {64, "KV79x - Pitch/Roll"},
      {65, "KV79x - Pitch/Roll"},
      {68, "KV 855"},
      {69, "HZQVN Left"},
      {70, "HZQVN Right"},
      {71, "Varnok VD-6"},
      {72, "Helmark E-Stick"},
      {73, "KV79x Left"},
      {74, "KV79x Right"},
      {78, "ZB755 - Left"},
      {79, "ZB755 - Right"},
      {80, "PB83 Calibration"},
      {82, "IO Switches"},
      {83, "CAN Switches"},
      {91, "YF735"},
      {95, "Unknown UniqueID"},
      {6, "###Unknown###"},
      {46, "###Unknown###"},
      {96, "###Unknown###"},
      {-1, "###Unknown###"},
  };
  for (const Row& row : rows) EXPECT_EQ(GetUniqueIdName(row.kind, 0), row.name) << row.kind;
  // Kind 4 takes its side from device code 22, 23 or 24; with 25 the suffix is dropped.
  EXPECT_EQ(GetUniqueIdName(4, 22), "NK255 - Left");
  EXPECT_EQ(GetUniqueIdName(4, 23), "NK255 - Center");
  EXPECT_EQ(GetUniqueIdName(4, 24), "NK255 - Right");
  EXPECT_EQ(GetUniqueIdName(4, 25), "NK255");
}

}  // namespace
