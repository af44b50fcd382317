/*
 * Pins down how a machine position status turns sensor codes into accuracy classes, permissions,
 * message identifiers and log text. Each test first sets the shared facts about machine and
 * guidance method, then stores codes in a status and reads back the results. The order matters,
 * because storing a code asks the facts whether the sensor is in use and lowers the accuracy
 * classes at that moment, while permissions and messages are worked out when they are queried.
 * Table tests make a new status per row, and those that change the facts per row put them back
 * afterwards.
 */
#include "SharedLib/position/MachinePositionStatus.h"

#include <gtest/gtest.h>

#include "SharedLib/position/MachinePosition.h"
#include "SharedLib/position/PositionStatusFacts.h"
#include "SharedLib/testing/FixedPositionStatusFacts.h"
#include "SharedLib/testing/TraceCapture.h"

namespace {

// A GNSS blade machine guiding with a 3D method unless a test changes the facts.
class MachinePositionStatusTest : public ::testing::Test {
 protected:
  // Hands out a reference, so a test changes the facts by assigning through it, and a later call
  // on any status sees the new value.
  CPositionStatusFacts& Facts() { return m_facts.Facts(); }

  // GoogleTest builds a new fixture object for each test, so this member is constructed and
  // destroyed around each one and a changed fact does not reach the next test.
  CScopedPositionStatusFacts m_facts;
};

// A default status starts at the top classes, 4 horizontal and 6 vertical, with all codes 0. Code
// 0 on the positioning sensor therefore costs nothing until it is stored explicitly; AccuracyCaps
// shows that storing it lowers the classes to 1 and 4.
TEST_F(MachinePositionStatusTest, FreshStatusIsHighAndAllowsGuidance) {
  const CMachinePositionStatus status;
  EXPECT_STREQ(CMachinePositionStatus::GetHorizontalText(status.GetHorizontalAccuracy()), "High");
  // The comparison is exact, so the space before the closing bracket is part of the expected text.
  EXPECT_STREQ(CMachinePositionStatus::GetVerticalText(status.GetVerticalAccuracy()), "High (laser augmented )");
  EXPECT_TRUE(status.AllowsGuidance());
  EXPECT_TRUE(status.AllowsControl());
  EXPECT_EQ(status.GetStatusMessageId(), 1);
  EXPECT_EQ(status.GetStatusText(), "High Accuracy");
  // Index 30 lies past the 26 stored codes; the getter answers 0 for it instead of reading outside
  // the array.
  EXPECT_EQ(status.GetSensorStatus(30), 0);
  // Lookups outside the known values give a printable text and no null pointer: 7 is one above the
  // highest vertical class, and 39 is a gap among the codes.
  EXPECT_STREQ(CMachinePositionStatus::GetVerticalText(7), "Unknown");
  EXPECT_STREQ(CMachinePositionStatus::GetCodeText(39), "Unknown");
  EXPECT_STREQ(CMachinePositionStatus::GetCodeText(63), "Unknown");
  EXPECT_STREQ(CMachinePositionStatus::GetSensorName(1), "GPS");
  EXPECT_STREQ(CMachinePositionStatus::GetSensorName(27), "Unknown");
}

TEST_F(MachinePositionStatusTest, CodeTextsOfTheGapsAndTheRepeatedWordings) {
  const std::pair<int, const char*> codes[] = {
      {8, "Unknown"},
      {9, "Unknown"},
      {13, "Unknown"},
      {29, "Unknown"},
      {22, "Rogue Strike"},
      {46, "Autonomous"},
      {53, "Not Enough Movement"},
      {62, "Decoupling detected"},
      {37, "P-RTK receiver is not supported in this configuration."},
  };
  for (const auto& [code, text] : codes) EXPECT_STREQ(CMachinePositionStatus::GetCodeText(code), text) << code;
  EXPECT_STREQ(CMachinePositionStatus::GetSensorName(24), "HexCOR");
  // Index 26 equals ePosSensorCount and still has a name of its own, whereas 27 gives "Unknown".
  EXPECT_STREQ(CMachinePositionStatus::GetSensorName(26), "Last");
}

// A cap can lower a class but not raise it. Code 47 on sensor 1 caps at 3 and 4, so a fresh 4:6
// becomes 3:4; code 9 on sensor 0 has no cap and leaves 4:6. The facts set first bring the tested
// sensors into use, since otherwise their codes would be stored without touching the classes.
TEST_F(MachinePositionStatusTest, AccuracyCaps) {
  Facts().m_bUsesBladeCrossSlopeSensor = true;
  Facts().m_bUsesBladeRotationSensor = true;
  Facts().m_bUsesBladePitchSensor = true;
  Facts().m_bIsExcavator = true;
  Facts().m_nExcavatorBodySensor = 0;
  Facts().m_bFullRotationGuidance = true;
  Facts().m_bHasCentreOfRotationOption = true;
  Facts().m_anSource[0] = eGuidanceSourceLaser;
  Facts().m_anSource[1] = eGuidanceSourceSonic;
  Facts().m_abElectricMast[0] = true;
  const struct {
    int index, code, horizontal, vertical;
  } cases[] = {
      {0, 8, 1, 1},  {0, 10, 1, 1}, {0, 11, 1, 1}, {0, 12, 3, 3},  {0, 9, 4, 6},  {1, 0, 1, 4},  {1, 3, 1, 1},
      {1, 23, 1, 1}, {1, 32, 1, 1}, {1, 44, 1, 1}, {1, 36, 4, 4},  {1, 40, 2, 4}, {1, 45, 2, 4}, {1, 46, 2, 4},
      {1, 47, 3, 4}, {1, 48, 3, 4}, {1, 39, 4, 6}, {2, 3, 3, 3},   {2, 2, 4, 6},  {5, 4, 3, 3},  {3, 3, 3, 4},
      {4, 5, 3, 4},  {15, 3, 3, 4}, {22, 3, 3, 4}, {6, 13, 2, 6},  {6, 14, 2, 6}, {6, 15, 3, 6}, {6, 16, 4, 6},
      {8, 3, 4, 3},  {11, 3, 4, 3}, {12, 3, 4, 3}, {14, 20, 4, 5}, {14, 0, 4, 5}, {14, 1, 4, 6}, {14, 22, 4, 6},
      {24, 3, 2, 2}, {24, 4, 4, 6},
  };
  for (const auto& c : cases) {
    // A new status per row is needed because caps accumulate: after a row that ends at 1:1, a
    // reused status would stay there and hide what the later rows do.
    CMachinePositionStatus status;
    status.SetSensorStatus(c.index, c.code);
    EXPECT_EQ(status.GetSensorStatus(c.index), c.code);
    EXPECT_EQ(status.GetHorizontalAccuracy(), c.horizontal) << c.index << ":" << c.code;
    EXPECT_EQ(status.GetVerticalAccuracy(), c.vertical) << c.index << ":" << c.code;
  }
}

TEST_F(MachinePositionStatusTest, CapsApplyOnlyToSensorsInUseExceptLaserAugmentation) {
  Facts().m_nGuidanceMethod = 9;  // a 2D method: the positioning sensor is not in use
  CMachinePositionStatus status;
  status.SetSensorStatus(1, 47);
  // With the sensor in use, code 47 would have brought this class down to 3.
  EXPECT_EQ(status.GetHorizontalAccuracy(), 4);
  // Laser augmentation is capped without asking whether it is in use, so code 20 takes the
  // vertical class from 6 to 5 even here.
  status.SetSensorStatus(14, 20);
  EXPECT_EQ(status.GetVerticalAccuracy(), 5);
}

TEST_F(MachinePositionStatusTest, ReportKeepsFaultsUntilASmallerFault) {
  CMachinePositionStatus status;
  // The rows run on one status, so each depends on the code kept before it. 45 replaces 47 because
  // it is smaller, 48 is then refused, 3 replaces 45, and 1 and 0 are refused because they are not
  // faults. 2 is the smallest fault and replaces 3, after which 1 is refused again.
  const struct { int code, kept; } steps[] = {{47, 47}, {45, 45}, {48, 45}, {3, 3}, {1, 3}, {0, 3}, {2, 2}, {1, 2}};
  for (const auto& step : steps) {
    status.ReportSensorStatus(1, step.code);
    EXPECT_EQ(status.GetSensorStatus(1), step.kept) << step.code;
  }
  // Code 3 capped both classes at 1, and the later change to 2 does not lift them. A replaced
  // fault leaves its caps behind for the life of the status, unless SetAccuracy overwrites them.
  EXPECT_EQ(status.GetHorizontalAccuracy(), 1);
  EXPECT_EQ(status.GetVerticalAccuracy(), 1);
  // Guidance and control do not pass with a fault that a later "OK" tried to clear.
  CMachinePositionStatus cleared;
  cleared.ReportSensorStatus(1, 3);
  cleared.ReportSensorStatus(1, 1);
  EXPECT_EQ(cleared.GetSensorStatus(1), 3);
  EXPECT_FALSE(cleared.AllowsGuidance());
  EXPECT_FALSE(cleared.AllowsControl());
  // "Not Used" and "OK" give way to anything.
  CMachinePositionStatus fresh;
  fresh.ReportSensorStatus(2, 1);
  fresh.ReportSensorStatus(2, 0);
  EXPECT_EQ(fresh.GetSensorStatus(2), 0);
}

// Code 47 leaves the classes at 3:4. That is too low for guidance, yet the position itself may
// still be used, so the two permissions must not be treated as interchangeable.
TEST_F(MachinePositionStatusTest, SettingLowAccuracyOnAUsedPositioningSensor) {
  CMachinePositionStatus status;
  status.SetSensorStatus(1, 47);
  EXPECT_STREQ(CMachinePositionStatus::GetVerticalText(status.GetVerticalAccuracy()), "Good (benching)");
  EXPECT_FALSE(status.AllowsGuidance());
  EXPECT_TRUE(status.AllowsPositionUse());  // vertical class above 2
  EXPECT_EQ(status.GetStatusMessageId(), 7);
  EXPECT_FALSE(status.IsPositioningHigh());
}

// On sensor 14, code 22 matches both 20 and 21, while 20 and 21 differ from each other. Equality
// is therefore not transitive: two statuses that each equal a third may still be unequal, which
// matters to code that groups or chains comparisons.
TEST_F(MachinePositionStatusTest, EqualityIgnoresRogueStrikeOnLaserAugmentation) {
  CMachinePositionStatus a;
  CMachinePositionStatus b;
  a.SetSensorStatus(14, 22);
  b.SetSensorStatus(14, 20);
  // Code 20 capped b at 4:5 while a, holding 22, stayed at 4:6. Copying the classes leaves the
  // code as the sole difference under comparison.
  b.SetAccuracy(a.GetHorizontalAccuracy(), a.GetVerticalAccuracy());
  EXPECT_TRUE(a == b);
  b.SetSensorStatus(14, 21);
  b.SetAccuracy(a.GetHorizontalAccuracy(), a.GetVerticalAccuracy());
  EXPECT_TRUE(a == b);
  CMachinePositionStatus c = b;
  c.SetSensorStatus(14, 20);
  // Levels the classes again, so that the inequality below can come from the codes 20 and 21
  // alone.
  c.SetAccuracy(b.GetHorizontalAccuracy(), b.GetVerticalAccuracy());
  EXPECT_FALSE(b == c);
  // Starting again from b removes the previous change, so each check below isolates one
  // difference: first the flag, then a single sensor code going from 0 to 1.
  c = b;
  c.SetFlag(1);
  EXPECT_FALSE(b == c);
  c = b;
  c.SetSensorStatus(3, 1);
  EXPECT_FALSE(b == c);
}

TEST_F(MachinePositionStatusTest, SensorUse) {
  struct Case {
    const char* name;
    // The lambdas in the table capture nothing and so convert to a plain function pointer; a row
    // can affect the facts only through the argument it is given.
    void (*setUp)(CPositionStatusFacts&);
    int index;
    bool used;
  };
  // Positioning is in use with a 3D method, and also with the 2D method 9 once the model setting
  // is on. Machine pitch likewise drops out on method 9. A laser source on the right side does not
  // count on method 8, and index 26, one past the last sensor, is reported as not in use.
  const Case cases[] = {
      {"registry always", [](CPositionStatusFacts& f) { f.m_bHas3DPositioning = false; }, 0, true},
      {"positioning 3D method", [](CPositionStatusFacts&) {}, 1, true},
      {"positioning 2D method", [](CPositionStatusFacts& f) { f.m_nGuidanceMethod = 9; }, 1, false},
      {"positioning model", [](CPositionStatusFacts& f) { f.m_nGuidanceMethod = 9, f.m_bModelSetting = true; }, 1,
       true},
      {"blade slope without sensor", [](CPositionStatusFacts&) {}, 2, false},
      {"blade slope", [](CPositionStatusFacts& f) { f.m_bUsesBladeCrossSlopeSensor = true; }, 2, true},
      {"blade pitch", [](CPositionStatusFacts& f) { f.m_bUsesBladePitchSensor = true; }, 3, true},
      {"machine pitch by positioning", [](CPositionStatusFacts&) {}, 4, true},
      {"machine pitch 2D", [](CPositionStatusFacts& f) { f.m_nGuidanceMethod = 9; }, 4, false},
      {"rotation on two receivers", [](CPositionStatusFacts& f) { f.m_bHasTwoGNSSReceivers = true; }, 5, true},
      {"rotation on one receiver", [](CPositionStatusFacts&) {}, 5, false},
      {"orientation", [](CPositionStatusFacts&) {}, 6, true},
      {"blade on ground", [](CPositionStatusFacts& f) { f.m_bHasBladeOnGroundSensor = true; }, 7, true},
      {"left laser", [](CPositionStatusFacts& f) { f.m_anSource[0] = eGuidanceSourceLaser; }, 8, true},
      {"right laser excused",
       [](CPositionStatusFacts& f) { f.m_nGuidanceMethod = 8, f.m_anSource[1] = eGuidanceSourceLaser; }, 9, false},
      {"right sonic", [](CPositionStatusFacts& f) { f.m_anSource[1] = eGuidanceSourceSonic; }, 11, true},
      {"left EM", [](CPositionStatusFacts& f) { f.m_abElectricMast[0] = true; }, 12, true},
      {"laser augmentation", [](CPositionStatusFacts& f) { f.m_bLaserAugmentationSelected = true; }, 14, true},
      {"body cross slope", [](CPositionStatusFacts& f) { f.m_bIsExcavator = true, f.m_nExcavatorBodySensor = 2; }, 15,
       true},
      {"body pitch code 4", [](CPositionStatusFacts& f) { f.m_bIsExcavator = true; }, 16, false},
      {"stick", [](CPositionStatusFacts& f) { f.m_bIsExcavator = true; }, 19, true},
      {"cab rotation", [](CPositionStatusFacts& f) { f.m_bFullRotationGuidance = true; }, 22, true},
      {"compaction", [](CPositionStatusFacts& f) { f.m_bHasCompactionSensor = true; }, 23, true},
      {"centre of rotation", [](CPositionStatusFacts& f) { f.m_bHasCentreOfRotationOption = true; }, 24, true},
      {"target", [](CPositionStatusFacts& f) { f.m_bIsTotalStationMachine = true, f.m_nTotalStationFamily = 2; }, 25,
       true},
      {"index 26", [](CPositionStatusFacts&) {}, 26, false},
  };
  for (const Case& c : cases) {
    // Rows change the facts freely, so the copy is restored after each. Without that, method 9
    // from the "positioning 2D method" row would carry over and make "machine pitch by
    // positioning" fail. EXPECT_EQ does not leave the loop on a mismatch, so the restore still
    // runs.
    const CPositionStatusFacts saved = Facts();
    c.setUp(Facts());
    EXPECT_EQ(CMachinePositionStatus().IsSensorInUse(c.index), c.used) << c.name;
    Facts() = saved;
  }
}

// Guidance and control are separate decisions: code 62 withdraws control while guidance continues,
// and the operator still gets message 116 in place of the high accuracy text.
TEST_F(MachinePositionStatusTest, CompactionDecouplingStopsControlNotGuidance) {
  Facts().m_bHasCompactionSensor = true;
  CMachinePositionStatus status;
  status.SetSensorStatus(23, 62);
  EXPECT_TRUE(status.AllowsGuidance());
  EXPECT_FALSE(status.AllowsControl());
  EXPECT_EQ(status.GetStatusMessageId(), 116);
  EXPECT_EQ(status.GetStatusText(), "Decoupling detected");
}

TEST_F(MachinePositionStatusTest, ExcusedLiftsOnMethodEight) {
  Facts().m_nGuidanceMethod = 8;
  Facts().m_anSource[0] = eGuidanceSourceLaser;
  Facts().m_anSource[1] = eGuidanceSourceLaser;
  // Bit 4 stands for the left side: IsLiftSideFailed(4) below turns true when the left laser,
  // sensor 8, holds a fault. Carrying that bit in elements 0 and 2 is what lets the failed side be
  // excused here.
  Facts().m_auControlsFlags[0] = 4;
  Facts().m_auControlsFlags[2] = 4;
  CMachinePositionStatus status;
  // An excuse needs a failure to apply to, so the answer is false while both lifts are good, even
  // with the facts already prepared.
  EXPECT_FALSE(status.AreLiftsExcused());
  status.SetSensorStatus(8, 3);
  EXPECT_TRUE(status.AreLiftsExcused());
  EXPECT_TRUE(status.AllowsControl());
  EXPECT_TRUE(status.IsLiftSideFailed(4));
  EXPECT_FALSE(status.IsLiftSideFailed(1));
  // Rules out the first form, so that the second form now depends on element 4 alone: excused
  // while bit 4 is absent there, refused once it is present.
  Facts().m_bLiftExcuseRuledOut = true;
  EXPECT_FALSE(status.AreLiftsExcused());
  // Second form: a lift side the controls do not use (category 4 lacks its bit).
  Facts().m_auControlsFlags[4] = 0;
  EXPECT_TRUE(status.AreLiftsExcusedForGuidance());
  Facts().m_auControlsFlags[4] = 4;
  EXPECT_FALSE(status.AreLiftsExcusedForGuidance());
}

TEST_F(MachinePositionStatusTest, PrimaryMessage) {
  struct Case {
    const char* name;
    void (*setUp)(CPositionStatusFacts&);
    int index, code, message;
  };
  // One sensor and code can lead to different messages depending on the facts. Code 3 on sensor 1
  // gives 2 by default, 66 on a total station machine and 67 when its family is 2. Code 41 gives
  // 60, or 8 without a left mast mounting. A blade slope message set in the facts, such as 140,
  // replaces the usual 65, and a pair with no message of its own, such as sensor 4 with code 4,
  // ends at 68.
  const Case cases[] = {
      {"check machine type", [](CPositionStatusFacts&) {}, 0, 8, 64},
      {"dimensions", [](CPositionStatusFacts&) {}, 0, 10, 55},
      {"bolt hole", [](CPositionStatusFacts&) {}, 0, 11, 59},
      {"no bucket", [](CPositionStatusFacts&) {}, 0, 12, 54},
      {"no GPS data", [](CPositionStatusFacts&) {}, 1, 3, 2},
      {"no QYJ data", [](CPositionStatusFacts& f) { f.m_bIsTotalStationMachine = true; }, 1, 3, 66},
      {"no ZWJ data", [](CPositionStatusFacts& f) { f.m_bIsTotalStationMachine = true, f.m_nTotalStationFamily = 2; },
       1, 3, 67},
      {"machine radio", [](CPositionStatusFacts& f) { f.m_bIsTotalStationMachine = true; }, 1, 23, 10},
      {"radio channel", [](CPositionStatusFacts&) {}, 1, 26, 124},
      {"level QYJ on GNSS", [](CPositionStatusFacts&) {}, 1, 32, 17},
      {"level ZWJ", [](CPositionStatusFacts& f) { f.m_bIsTotalStationMachine = true, f.m_nTotalStationFamily = 2; }, 1,
       32, 18},
      {"no right data", [](CPositionStatusFacts&) {}, 1, 40, 8},
      {"no centre data", [](CPositionStatusFacts& f) { f.m_abMountedAtCentre[1] = true; }, 1, 40, 82},
      {"no left data", [](CPositionStatusFacts&) {}, 1, 41, 60},
      {"no left mounting", [](CPositionStatusFacts& f) { f.m_bHasLeftMastMounting = false; }, 1, 41, 8},
      {"autonomous", [](CPositionStatusFacts&) {}, 1, 45, 6},
      {"low accuracy", [](CPositionStatusFacts&) {}, 1, 48, 7},
      {"bench QYJ", [](CPositionStatusFacts& f) { f.m_bIsTotalStationMachine = true; }, 1, 36, 57},
      {"left laser receiver", [](CPositionStatusFacts& f) { f.m_anSource[0] = eGuidanceSourceLaser; }, 8, 3, 99},
      {"centre laser receiver",
       [](CPositionStatusFacts& f) { f.m_anSource[0] = eGuidanceSourceLaser, f.m_abMountedAtCentre[0] = true; }, 8, 3,
       45},
      {"right sonic", [](CPositionStatusFacts& f) { f.m_anSource[1] = eGuidanceSourceSonic; }, 11, 3, 21},
      {"left EM", [](CPositionStatusFacts& f) { f.m_abElectricMast[0] = true; }, 12, 3, 23},
      {"left EM out of range", [](CPositionStatusFacts& f) { f.m_abElectricMast[0] = true; }, 12, 4, 33},
      {"right EM not at bench", [](CPositionStatusFacts& f) { f.m_abElectricMast[1] = true; }, 13, 6, 41},
      {"bench laser", [](CPositionStatusFacts& f) { f.m_abElectricMast[1] = true; }, 13, 5, 56},
      {"bench right laser", [](CPositionStatusFacts& f) { f.m_abElectricMast[1] = true, f.m_nMastSensorType = 5; }, 13,
       5, 75},
      {"linked EM", [](CPositionStatusFacts& f) { f.m_abElectricMast[0] = true; }, 12, 7, 130},
      {"no left strikes", [](CPositionStatusFacts& f) { f.m_anSource[0] = eGuidanceSourceLaser; }, 8, 54, 102},
      {"right hardware", [](CPositionStatusFacts& f) { f.m_anSource[1] = eGuidanceSourceLaser; }, 9, 57, 123},
      {"bench left sonic", [](CPositionStatusFacts& f) { f.m_anSource[0] = eGuidanceSourceSonic; }, 10, 59, 88},
      {"blade slope", [](CPositionStatusFacts& f) { f.m_bUsesBladeCrossSlopeSensor = true; }, 2, 3, 65},
      {"blade slope brand",
       [](CPositionStatusFacts& f) { f.m_bUsesBladeCrossSlopeSensor = true, f.m_nBladeSlopeMessage = 140; }, 2, 3, 140},
      {"blade slope at limit", [](CPositionStatusFacts& f) { f.m_bUsesBladeCrossSlopeSensor = true; }, 2, 61, 107},
      {"blade pitch", [](CPositionStatusFacts&) {}, 3, 3, 69},
      {"mainfall", [](CPositionStatusFacts&) {}, 4, 3, 14},
      {"excavator pitch", [](CPositionStatusFacts& f) { f.m_bIsExcavator = true, f.m_nExcavatorBodySensor = 3; }, 16, 3,
       85},
      {"rotation sensor", [](CPositionStatusFacts&) {}, 5, 4, 83},
      {"laser receiver", [](CPositionStatusFacts&) {}, 14, 3, 93},
      {"boom", [](CPositionStatusFacts& f) { f.m_bIsExcavator = true; }, 17, 50, 49},
      {"not zeroed", [](CPositionStatusFacts& f) { f.m_bIsExcavator = true; }, 19, 49, 48},
      {"bucket measurements", [](CPositionStatusFacts&) {}, 20, 51, 53},
      {"machine target",
       [](CPositionStatusFacts& f) { f.m_bIsTotalStationMachine = true, f.m_nTotalStationFamily = 2; }, 25, 25, 9},
      {"rotate machine", [](CPositionStatusFacts& f) { f.m_bHasCentreOfRotationOption = true; }, 24, 3, 131},
      {"direction unknown", [](CPositionStatusFacts&) {}, 6, 13, 24},
      {"move", [](CPositionStatusFacts&) {}, 6, 14, 25},
      {"off design", [](CPositionStatusFacts&) {}, 4, 52, 29},
      {"cab rotation", [](CPositionStatusFacts& f) { f.m_bFullRotationGuidance = true; }, 22, 49, 139},
      {"GPS-laser mismatch", [](CPositionStatusFacts& f) { f.m_bLaserAugmentationSelected = true; }, 14, 20, 37},
      {"rogue strike", [](CPositionStatusFacts& f) { f.m_bLaserAugmentationSelected = true; }, 14, 22, 1},
      {"unknown status", [](CPositionStatusFacts&) {}, 4, 4, 68},
  };
  for (const Case& c : cases) {
    const CPositionStatusFacts saved = Facts();
    // Must come before SetSensorStatus, which consults the facts when it caps the classes, and
    // must stay in force until the message has been read.
    c.setUp(Facts());
    CMachinePositionStatus status;
    status.SetSensorStatus(c.index, c.code);
    EXPECT_EQ(status.GetStatusMessageId(), c.message) << c.name;
    Facts() = saved;
  }
}

TEST_F(MachinePositionStatusTest, MessagesThatDoNotComeFromASensor) {
  // These checks use fresh statuses, so each message comes from the facts and not from a sensor
  // code. Each cause is cleared before the next is set up, because a cause left in place could
  // hide the one being tested.
  Facts().m_bValidSourceCombination = false;
  EXPECT_EQ(CMachinePositionStatus().GetStatusMessageId(), 76);
  Facts().m_bValidSourceCombination = true;
  Facts().m_bIs2DExcavator = true;
  Facts().m_nGuidanceMethod = 15;
  Facts().m_bActiveProfileEmpty = true;
  EXPECT_EQ(CMachinePositionStatus().GetStatusMessageId(), 132);
  Facts().m_bActiveProfileEmpty = false;
  Facts().m_bFullRotationGuidance = true;
  Facts().m_bRotationBenchReference = false;
  EXPECT_EQ(CMachinePositionStatus().GetStatusMessageId(), 135);
  // Switching off full rotation guidance is enough to drop message 135; the missing rotation bench
  // reference stays false but no longer counts.
  Facts().m_bFullRotationGuidance = false;
  Facts().m_bElevationBenchSet = false;
  EXPECT_EQ(CMachinePositionStatus().GetStatusMessageId(), 134);
  CMachinePositionStatus flagged;
  // The elevation bench is still unset, which gave 134 just above, yet a status with the flag set
  // reports 1.
  flagged.SetFlag(1);
  EXPECT_EQ(flagged.GetStatusMessageId(), 1);
}

TEST_F(MachinePositionStatusTest, OtherPredicates) {
  CMachinePositionStatus pitchOnly;
  Facts().m_bUsesBladePitchSensor = true;
  // The pitch fault lowers the classes to 3:4 and blocks full guidance but not horizontal
  // guidance; adding a blade slope fault then blocks that too.
  pitchOnly.SetSensorStatus(3, 3);
  EXPECT_FALSE(pitchOnly.AllowsGuidance());
  EXPECT_TRUE(pitchOnly.AllowsHorizontalGuidance());
  pitchOnly.SetSensorStatus(2, 4);
  EXPECT_FALSE(pitchOnly.AllowsHorizontalGuidance());

  CMachinePositionStatus notZeroed;
  // Set before the boom code is stored, so that the boom counts as in use and code 49 takes effect
  // on the classes.
  Facts().m_bIsExcavator = true;
  notZeroed.SetSensorStatus(17, 49);
  EXPECT_FALSE(notZeroed.AllowsGuidance());
  EXPECT_TRUE(notZeroed.AllowsSectionGuidance());  // message 48
  EXPECT_FALSE(notZeroed.AllowsSlopeGuidance());   // 3D method: positioning is high, yet horizontal is 3
  Facts().m_bIsExcavator = false;

  CMachinePositionStatus high;
  EXPECT_TRUE(high.IsHighAccuracy());
  EXPECT_TRUE(high.IsHighAccuracyLaserAugmented());
  EXPECT_TRUE(high.IsBenchAccuracy());
  // SetAccuracy overwrites both classes directly, without the capping rule, so it can raise them
  // as well as lower them.
  high.SetAccuracy(1, 1);
  EXPECT_TRUE(high.IsNoPosition());
  EXPECT_TRUE(high.IsHorizontalBelowVeryLow());
  EXPECT_FALSE(high.IsVerticalAboveBenching());
}

TEST_F(MachinePositionStatusTest, ReportAndChangeLine) {
  CMachinePositionStatus status;
  status.SetSensorStatus(1, 47);
  // Code 1 gives the report an entry that reads "OK", while sensors left at 0 are not listed.
  status.SetSensorStatus(4, 1);
  std::vector<std::string> lines;
  status.WriteReport([&lines](const std::string& line) { lines.push_back(line); });
  const std::vector<std::string> expected = {"Machine Position Status = Low Accuracy (GPS)",
                                             "Horizontal Accuracy = Low", "Vertical Accuracy = Good (benching)",
                                             "GPS = Low Accuracy", "Machine Pitch = OK"};
  // Comparing the whole vector also proves the order, summary and classes first and then sensors
  // by index, and that no extra line is written.
  EXPECT_EQ(lines, expected);

  CTraceCapture trace;
  CMachinePosition position(0);
  status.LogChange(position);
  EXPECT_TRUE(trace.Contains("Mch Pos Status changed to Low Accuracy (GPS)"));
  // The quality figures appear only when the position says its GNSS details are present; the first
  // call, made without them, ends after the status text.
  position.m_bGNSSDetailsPresent = 1;
  // Printed to three decimals, 0.0125 becomes 0.013. The vertical quality is left unset on purpose
  // of the check and appears as "unknown".
  position.m_dHorizontalQuality = 0.0125;
  status.LogChange(position);
  EXPECT_TRUE(
      trace.Contains("Mch Pos Status changed to Low Accuracy (GPS) Horz quality 0.013. Vert quality unknown. "));
}

}  // namespace
