// System-type rules written out as tables: the 2D choice from the sensors, the combination and
// short texts, and what writing a system type stores for its mounting and mast sensor.
#include <gtest/gtest.h>

#include "Kelvor/machine/Machine.h"
#include "Kelvor/machine/MachineQueries.h"
#include "Kelvor/machine/SystemType.h"
#include "Kelvor/machine/testing/MachineTestRegistry.h"
#include "settings/schema/MachineCodes.h"

namespace {
using namespace regid;

// The third value is derived from the code (32 gives 2097152), so two entries of one set differ in
// it as well as in the code, while the second and fourth values are the same for all entries.
CDeviceSet Present(std::initializer_list<int> codes) {
  CDeviceSet set;
  for (int code : codes) set.insert(CDeviceEntry(code, 7, 65536 * code, 51));
  return set;
}

// The 46 rows are the combinations that amount to no system type. Among the left laser devices the
// rows also fix a precedence: with method 8, left 3 and right 1, {33, 36} gives 14 and {36, 35}
// gives 17, so 33 wins over 36 and 36 over 35.
TEST(SystemTypeChoice, TwoDimensionalTypeFromMethodAndSensors) {
  struct Case {
    int machineType, method, left, right;
    std::initializer_list<int> present;
    int expected;
  };
  // The first three rows show that 32 needs both machine type 24 and device 1: dropping the
  // device, or using machine type 23, gives 25.
  const Case cases[] = {
      {24, 7, 1, 0, {12, 14, 1}, 32},  {24, 7, 1, 0, {12, 14}, 25}, {23, 7, 0, 1, {12, 14, 1}, 25},
      {23, 8, 3, 1, {32, 33}, 12},     {23, 8, 3, 1, {33, 36}, 14}, {23, 8, 3, 1, {36, 35}, 17},
      {23, 8, 3, 1, {35}, 15},         {23, 8, 3, 1, {}, 46},       {23, 8, 1, 3, {34, 33}, 13},
      {23, 8, 1, 3, {33}, 14},         {23, 8, 1, 3, {36, 37}, 17}, {23, 8, 1, 3, {37}, 16},
      {23, 8, 1, 4, {}, 24},           {23, 8, 4, 1, {}, 23},       {23, 8, 4, 4, {}, 46},
      {23, 9, 3, 3, {32, 34, 37}, 11}, {23, 9, 3, 3, {33, 34}, 11}, {23, 9, 3, 3, {32, 37}, 41},
      {23, 9, 3, 3, {35, 34}, 42},     {23, 9, 3, 3, {36, 34}, 43}, {23, 9, 3, 3, {33, 37}, 44},
      {23, 9, 3, 3, {32}, 46},         {23, 9, 3, 4, {32, 35}, 33}, {23, 9, 3, 4, {35, 33}, 37},
      {23, 9, 3, 4, {33}, 36},         {23, 9, 3, 4, {36}, 40},     {23, 9, 4, 4, {}, 22},
      {23, 9, 4, 3, {34, 37}, 34},     {23, 9, 4, 3, {37}, 38},     {23, 9, 4, 3, {33}, 35},
      {23, 9, 4, 3, {36}, 39},         {23, 10, 4, 4, {}, 11},      {23, 10, 0, 0, {32}, 11},
      {23, 11, 3, 0, {32}, 12},        {23, 11, 3, 0, {33}, 14},    {23, 11, 3, 0, {36}, 17},
      {23, 11, 3, 0, {35}, 15},        {23, 11, 4, 0, {}, 23},      {23, 11, 0, 3, {34}, 13},
      {23, 11, 0, 3, {37}, 16},        {23, 11, 0, 4, {}, 24},      {23, 12, 3, 3, {32, 34}, 46},
      {23, 2, 2, 2, {}, 46},
  };
  for (const Case& c : cases) {
    // The trace leaves out the present devices. Rows that differ in nothing else, such as the five
    // for method 8, left 3 and right 1, are told apart by their expected value.
    SCOPED_TRACE(testing::Message() << "machine " << c.machineType << " method " << c.method << " left " << c.left
                                    << " right " << c.right);
    EXPECT_EQ(Choose2DSystemType(c.machineType, Present(c.present), c.method, c.left, c.right), c.expected);
  }
}

TEST(SystemTypeTexts, CombinationsAndShortTexts) {
  struct Combination {
    int method, left, right;
    const char* text;
  };
  // The closing rows with an empty text pair a method with sensors it has no text for: method 10
  // names two lasers but not two sonics, and method 11 names a single side.
  const Combination combinations[] = {
      {7, 0, 1, "Cross Slope Right"},
      {7, 1, 0, "Cross Slope Left"},
      {8, 3, 1, "Laser Left, Cross Slope Right"},
      {8, 1, 3, "Cross Slope Left, Laser Right"},
      {8, 1, 4, "Cross Slope Left, Sonic Right"},
      {8, 4, 1, "Sonic Left, Cross Slope Right"},
      {9, 3, 3, "Laser Left, Laser Right Independent"},
      {9, 3, 4, "Laser Left, Sonic Right"},
      {9, 4, 4, "Sonic Left, Sonic Right"},
      {9, 4, 3, "Sonic Left, Laser Right"},
      {10, 3, 3, "Laser Left, Laser Right Linked"},
      {11, 0, 3, "Laser Right"},
      {11, 0, 4, "Sonic Right"},
      {11, 3, 0, "Laser Left"},
      {11, 4, 0, "Sonic Left"},
      {10, 4, 4, ""},
      {7, 1, 1, ""},
      {8, 3, 3, ""},
      {11, 3, 3, ""},
      {6, 0, 1, ""},
  };
  // The function takes the method last, although the table lists it first.
  for (const Combination& c : combinations)
    EXPECT_EQ(GetSensorCombinationText(c.left, c.right, c.method), c.text) << c.method << c.left << c.right;

  // Running to 47 goes past the last storable type, so the codes above 44 are checked too; their
  // mode text is just the "Mode: " prefix.
  for (int type = 0; type <= 47; ++type) {
    SCOPED_TRACE(type);
    std::string expected;
    if (type == 0 || type == 27 || type == 28)
      expected = "3D\n2 x GPS";
    else if ((type >= 1 && type <= 4) || (type >= 29 && type <= 31))
      expected = "3D\n1 x GPS";
    else if (type >= 5 && type <= 7)
      expected = "3D\nZWJ";
    else if (type >= 8 && type <= 10)
      expected = "3D\nQYJ";
    else if ((type >= 18 && type <= 21) || type == 26 || type > 44)
      expected = "";
    else
      expected = "2D";
    EXPECT_EQ(GetSystemTypeShortText(type), expected);
    EXPECT_EQ(GetSystemTypeModeText(type), "Mode: " + expected);
    // The types in neither range are 18 to 21, 26 and everything above 44, the same ones that have
    // an empty short text.
    const bool is3D = type <= 10 || (type >= 27 && type <= 31);
    const bool is2D = (type >= 11 && type <= 17) || (type >= 22 && type <= 25) || (type >= 32 && type <= 44);
    EXPECT_EQ(Is3DSystemType(type), is3D);
    EXPECT_EQ(Is2DSystemType(type), is2D);
  }
}

// Applies every storable type under three configured mountings and compares the stored results
// with sets written out here by hand, so a change to a rule has to be repeated in this table.
TEST(SystemTypeWrite, MountingMastSensorAndTotalStationKindFollowTheType) {
  CMachineTestRegistry registry(23);
  // The stored system type is limited to 0..44; the no-system-type code is never stored.
  for (int configured : {1, 5, 7}) {
    for (int type = 0; type <= 44; ++type) {
      SCOPED_TRACE(testing::Message() << "configured " << configured << " type " << type);
      // Written anew and followed by a rebuild of the machine object on each pass, so every type
      // starts from the same configured mounting.
      registry.SetByte(ESection::eDimensions, Dimensions::MastMountingLocation, configured);
      RecreateMachine();
      ApplySystemType(23, type, CDeviceSet{}, CDeviceSet{});
      auto in = [type](std::initializer_list<int> set) {
        for (int v : set)
          if (v == type) return true;
        return false;
      };
      // Stays 0 for types 18 to 26 and 32, which are in none of the sets. The configured value
      // shows through for 0, 11, 27, 28 and 41 to 44, and it also steers the left-hand group: type
      // 12 gives 1 when 5 is configured, but 3 when 7 is.
      int mount = 0;
      if (in({0, 11, 27, 28, 41, 42, 43, 44}))
        mount = configured;
      else if (in({1, 5, 8, 12, 15, 29, 33, 37}))
        mount = configured == 7 ? 3 : 1;
      else if (in({2, 6, 9, 13, 16, 30, 34, 38}))
        mount = 2;
      else if (in({3, 7, 10, 14, 17, 31, 35, 36, 39, 40}))
        mount = 3;
      else if (type == 4)
        mount = 4;
      // Unlike the mounting, this follows from the type alone; the types left at 0 are the same
      // ones, 18 to 26 and 32.
      int mastSensor = 0;
      if (in({0, 27, 28}))
        mastSensor = 1;
      else if ((type >= 1 && type <= 4) || (type >= 29 && type <= 31))
        mastSensor = 2;
      else if (type >= 5 && type <= 10)
        mastSensor = 3;
      else if (type == 11 || (type >= 41 && type <= 44))
        mastSensor = 5;
      else if ((type >= 12 && type <= 17) || (type >= 33 && type <= 40))
        mastSensor = 4;
      // One registry serves all passes, so type 11 coming after type 10 also checks that a stored
      // 1 goes back to 0.
      const int totalStation = (type >= 5 && type <= 7) ? 2 : (type >= 8 && type <= 10) ? 1 : 0;
      EXPECT_EQ(GetSystemType(), type);
      EXPECT_EQ(GetCurrentMastMountingLocation(), mount);
      EXPECT_EQ(GetMastSensorType(), mastSensor);
      EXPECT_EQ(ReadByte(ESection::eQYJ, QYJ::QYJType), totalStation);
    }
  }
}

}  // namespace
