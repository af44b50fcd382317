/*
 * Checks the Dozer2D configuration functions with tables of machine set-ups, running one function,
 * or a related pair, over its rows. Dozer() builds a fixed blade geometry so that a row names
 * little more than the two guidance sources, and ExpectDeclared() compares the resulting sensor
 * records by position in the list. The declaration tests start from stale records in the blade, or
 * declare twice on it, because the functions must replace earlier records as well as add new ones.
 * The remaining tests cover the lift sink, the automatic axes, the autotune ranges and the
 * substituted laser reading.
 */
#include "Kelvor/control/Dozer2DSensors.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "devices/sensors/LiftSensorData.h"

namespace {

using namespace Dozer2D;

// A record as (kind, x, axis x, axis y, axis z); y and z of the position are always 0 here.
struct CDeclared {
  int m_nId;
  int m_nKind;
  double m_dX;
  C3DCoord m_axis;
};

// Flattens a record set for comparison. CDeclared has no y or z position, so those two are checked
// here, before they are dropped.
std::vector<CDeclared> Declared(const GNC::CImplementRecord& set) {
  std::vector<CDeclared> out;
  for (const GNC::CSensorRecord& record : set.m_vecSensors) {
    EXPECT_EQ(record.m_position.y, 0.0);
    EXPECT_EQ(record.m_position.z, 0.0);
    out.push_back({record.m_nId, record.m_nKind, record.m_position.x, record.m_axis});
  }
  return out;
}

// Order counts: record i must match expected i, so a set with the right records in another
// sequence fails.
void ExpectDeclared(const GNC::CImplementRecord& set, const std::vector<CDeclared>& expected) {
  const std::vector<CDeclared> actual = Declared(set);
  // A size mismatch has to leave the helper here, since the loop indexes actual by the length of
  // expected. ASSERT returns from this function and not from the calling test, whose further rows
  // still run.
  ASSERT_EQ(actual.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(actual[i].m_nId, expected[i].m_nId);
    EXPECT_EQ(actual[i].m_nKind, expected[i].m_nKind);
    // The mast positions are computed, as in 0.3 - 2.0, so x is compared with a rounding
    // tolerance, while the axes are exact unit values.
    EXPECT_DOUBLE_EQ(actual[i].m_dX, expected[i].m_dX);
    EXPECT_EQ(actual[i].m_axis.x, expected[i].m_axis.x);
    EXPECT_EQ(actual[i].m_axis.y, expected[i].m_axis.y);
    EXPECT_EQ(actual[i].m_axis.z, expected[i].m_axis.z);
  }
}

// The expected x values follow from these numbers. The tips lie at -2.0 and 2.0, the left mast at
// -2.0 + 0.3 = -1.7 and the right mast at 2.0 - 0.5 = 1.5. The unequal insets make a mix-up of the
// two sides show.
CFacts Dozer(int left, int right) {
  CFacts facts;
  facts.m_nLeftSource = left;
  facts.m_nRightSource = right;
  facts.m_dBladeWidth = 4.0;
  facts.m_dLeftInset = 0.3;
  facts.m_dRightInset = 0.5;
  return facts;
}

const C3DCoord kUp{0, 0, 1};

TEST(Dozer2DSensors, DualLiftDeclaresEachSideBySourceAndAsLasersDuringAutotune) {
  const int L = 7, R = 9;  // ids; R is drawn after L
  struct Row {
    const char* name;
    int left, right;
    // There is no flag for a right mast here, so the right laser is expected as kind 12 in these
    // rows.
    bool leftQJ655, autotune;
    std::vector<CDeclared> expected;
  } rows[] = {
      // The masts stand in from the tips; a sonic tracer sits at the tip.
      {"laser left, sonic right",
       eGuidanceSourceLaser,
       eGuidanceSourceSonic,
       false,
       false,
       {{L, 12, 0.3 - 2.0, kUp}, {R, 13, 2.0, kUp}}},
      {"QJ655 on the left",
       eGuidanceSourceLaser,
       eGuidanceSourceLaser,
       true,
       false,
       {{L, 11, -1.7, kUp}, {R, 12, 1.5, kUp}}},
      {"both sonic", eGuidanceSourceSonic, eGuidanceSourceSonic, false, false, {{L, 13, -2.0, kUp}, {R, 13, 2.0, kUp}}},
      {"one side only", eGuidanceSourceSonic, eGuidanceSourceNone, false, false, {{L, 13, -2.0, kUp}}},
      {"cross slope is no lift sensor",
       eGuidanceSourceCrossSlope,
       eGuidanceSourceLaser,
       false,
       false,
       {{R, 12, 1.5, kUp}}},
      {"autotune declares the sonic side a laser",
       eGuidanceSourceLaser,
       eGuidanceSourceSonic,
       false,
       true,
       {{L, 12, -1.7, kUp}, {R, 12, 1.5, kUp}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    CFacts facts = Dozer(row.left, row.right);
    facts.m_bLeftQJ655 = row.leftQJ655;
    // A fresh set for each row keeps one row's records out of the next.
    GNC::CImplementRecord blade(1);
    // A record left from an earlier configuration goes; records of other ids stay.
    GNC::AddOrReplaceSensor(blade, {R, 13, {5, 0, 0}, kUp});
    // The stale record carries the id R, so the one-sided sonic row passes only if R is removed
    // even though nothing is declared in its place.
    DeclareDualLiftSensors(facts, row.autotune, L, R, blade);
    ExpectDeclared(blade, row.expected);
  }
}

// Declares twice on the same blade. During the run the right side is a laser at its mast, x 1.5;
// afterwards it must be kind 13 at the tip, x 2.0, with no duplicate of either id.
TEST(Dozer2DSensors, DualLiftReturnsToTheSonicTracerWhenTheRunEnds) {
  GNC::CImplementRecord blade(1);
  const CFacts facts = Dozer(eGuidanceSourceLaser, eGuidanceSourceSonic);
  DeclareDualLiftSensors(facts, true, 1, 2, blade);
  DeclareDualLiftSensors(facts, false, 1, 2, blade);
  ExpectDeclared(blade, {{1, 12, -1.7, kUp}, {2, 13, 2.0, kUp}});
}

TEST(Dozer2DSensors, KitDeclaresOneLiftSensorTheCrossSlopeAndTheOptionalAngles) {
  // In field order: lift 3, cross slope 4, mainfall 5, rotation 6. Cross slope and mainfall share
  // kind 9, and what tells them apart in the expected rows is the axis, forward or across, and the
  // set they are in.
  const CKitIds ids{3, 4, 5, 6};
  const C3DCoord forward{0, 1, 0}, across{1, 0, 0};
  struct Row {
    const char* name;
    int left, right, mode;
    bool rightQJ655, autotune, mainfall, rotation;
    // The kit's lift sensor is expected at x 0 whichever side feeds it, unlike the dual-lift
    // records, which lie at a mast or tip.
    std::vector<CDeclared> blade, body;
  } rows[] = {
      {"laser left, cross slope right",
       eGuidanceSourceLaser,
       eGuidanceSourceCrossSlope,
       0,
       false,
       false,
       false,
       false,
       {{3, 12, 0, kUp}, {4, 9, 0, forward}},
       {}},
      {"laser right on a QJ655",
       eGuidanceSourceCrossSlope,
       eGuidanceSourceLaser,
       0,
       true,
       false,
       false,
       false,
       {{3, 11, 0, kUp}, {4, 9, 0, forward}},
       {}},
      {"sonic right",
       eGuidanceSourceCrossSlope,
       eGuidanceSourceSonic,
       0,
       false,
       false,
       false,
       false,
       {{3, 13, 0, kUp}, {4, 9, 0, forward}},
       {}},
      {"autotune takes the left rule",
       eGuidanceSourceCrossSlope,
       eGuidanceSourceSonic,
       0,
       false,
       true,
       false,
       false,
       {{3, 12, 0, kUp}, {4, 9, 0, forward}},
       {}},
      {"benching declares the cross slope without one configured",
       eGuidanceSourceLaser,
       eGuidanceSourceNone,
       4,
       false,
       false,
       false,
       false,
       {{3, 12, 0, kUp}, {4, 9, 0, forward}},
       {}},
      {"no lift sensor, mainfall and rotation",
       eGuidanceSourceCrossSlope,
       eGuidanceSourceNone,
       0,
       false,
       false,
       true,
       true,
       {{4, 9, 0, forward}, {6, 10, 0, kUp}},
       {{5, 9, 0, across}}},
      {"nothing configured", eGuidanceSourceNone, eGuidanceSourceNone, 0, false, false, false, false, {}, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    CFacts facts = Dozer(row.left, row.right);
    facts.m_bRightQJ655 = row.rightQJ655;
    facts.m_bMainfallSensor = row.mainfall;
    facts.m_bRotationSensor = row.rotation;
    facts.m_nControlMode = row.mode;
    GNC::CImplementRecord blade(1), body(0);
    // What the last configuration declared is replaced.
    for (int id : {3, 4, 6}) GNC::AddOrReplaceSensor(blade, {id, 13, {1, 0, 0}, kUp});
    // The body gets a stale mainfall record too, so the rows without that sensor prove its
    // removal: their expected body is empty.
    GNC::AddOrReplaceSensor(body, {5, 9, {1, 0, 0}, across});
    DeclareKitSensors(facts, row.autotune, ids, blade, body);
    ExpectDeclared(blade, row.blade);
    ExpectDeclared(body, row.body);
  }
}

// The rows fix the priority: lasers come before sonics, and left before right within a kind. The
// second row is the telling one, where a right laser wins over a left sonic.
TEST(Dozer2DSensors, KitReadsItsLiftFromTheFirstConfiguredSinkInOrder) {
  struct Row {
    int left, right;
    ELiftSink sink;
    int32_t slot;
  } rows[] = {
      {eGuidanceSourceLaser, eGuidanceSourceLaser, eSinkLeftLaser, 8},
      {eGuidanceSourceSonic, eGuidanceSourceLaser, eSinkRightLaser, 9},
      {eGuidanceSourceSonic, eGuidanceSourceSonic, eSinkLeftSonic, 10},
      {eGuidanceSourceCrossSlope, eGuidanceSourceSonic, eSinkRightSonic, 11},
      {eGuidanceSourceCrossSlope, eGuidanceSourceNone, eSinkNone, eSlotNone},
  };
  for (const Row& row : rows) {
    // These rows have no name, so the pair of source numbers identifies a failing one.
    SCOPED_TRACE(::testing::Message() << row.left << "/" << row.right);
    const CKitLiftSink chosen = ChooseKitLiftSink(Dozer(row.left, row.right));
    EXPECT_EQ(chosen.m_sink, row.sink);
    EXPECT_EQ(chosen.m_nSlot, row.slot);
  }
}

// Both functions are given the bits 5, that is lift 4 plus tilt 1, and return those that may stay.
// In these rows the dual lift keeps lift throughout and loses tilt as soon as one side has no
// source. The kit judges the bits separately: laser and sonic leave 4, a lone cross slope leaves
// 1, and no source leaves 0.
TEST(Dozer2DSensors, AnAxisStaysAutomaticOnlyWhenASideCarriesItsSensor) {
  struct Row {
    const char* name;
    int left, right;
    unsigned dualLift, kit;  // of bits 5 (lift and tilt)
  } rows[] = {
      {"laser and cross slope", eGuidanceSourceLaser, eGuidanceSourceCrossSlope, 5, 5},
      {"cross slope and laser", eGuidanceSourceCrossSlope, eGuidanceSourceLaser, 5, 5},
      // The kit without a lift sensor keeps no lift, and without a cross slope no tilt.
      {"none and cross slope", eGuidanceSourceNone, eGuidanceSourceCrossSlope, 4, 1},
      {"laser and sonic", eGuidanceSourceLaser, eGuidanceSourceSonic, 5, 4},
      {"cross slope and none", eGuidanceSourceCrossSlope, eGuidanceSourceNone, 4, 1},
      {"sonic and none", eGuidanceSourceSonic, eGuidanceSourceNone, 4, 4},
      {"nothing", eGuidanceSourceNone, eGuidanceSourceNone, 4, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(DualLiftAutoAxes(Dozer(row.left, row.right), 5), row.dualLift);
    EXPECT_EQ(KitAutoAxes(Dozer(row.left, row.right), 5), row.kit);
  }
}

TEST(Dozer2DSensors, AutotuneRangesAreTakenFromTheRecordedStrikesOrRefused) {
  // The second strikes are the first shifted by -0.06, so the tilt row gets the same difference
  // twice: 0.10 - 0.04 at the high end and -0.06 + 0.12 at the low end, both 0.06.
  const CRange first{0.10, -0.06, 1.2}, second{0.04, -0.12, 1.1};
  // The spacing divides the difference of the offsets. In the row beyond the domain, 2.0 - (-2.0)
  // = 4.0 over 3.2 gives 1.25, which has no arcsine, and a spacing of 0 leaves nothing to divide
  // by.
  const double d = 3.2;
  struct Row {
    const char* name;
    int axis;
    CRange a, b;
    double spacing;
    bool accepted;
    // These are the first and second of the returned pair, not an ordering by size: the lift row
    // expects 0.10 first and -0.06 second.
    double lower, upper;
  } rows[] = {
      {"lift: high then low offset", 4, first, second, d, true, 0.10, -0.06},
      {"tilt: arcsine of the strikes' difference over the spacing", 1, first, second, d, true, std::asin(0.06 / d),
       std::asin(0.06 / d)},
      {"tilt with equal offsets", 1, first, first, d, true, 0.0, 0.0},
      {"tilt beyond the arcsine's domain", 1, {2.0, -2.0, 0}, {-2.0, 2.0, 0}, d, false, 0, 0},
      {"tilt with no mast spacing", 1, first, second, 0.0, false, 0, 0},
      {"tilt with an absent strike", 1, first, {1e308, -0.1, 0}, d, false, 0, 0},
      {"lift with an absent strike", 4, {0.1, -1e308, 0}, second, d, false, 0, 0},
      {"another axis", 2, first, second, d, false, 0, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const auto range = DualLiftAutotuneRange(row.axis, row.a, row.b, row.spacing);
    ASSERT_EQ(range.has_value(), row.accepted);
    // A refused row ends here, as there is no pair to read.
    if (!range) continue;
    EXPECT_DOUBLE_EQ(range->first, row.lower);
    EXPECT_DOUBLE_EQ(range->second, row.upper);
  }
  // The kit tunes lift only, its range negated on a QJ655.
  EXPECT_EQ(KitAutotuneRange(4, first, false), (std::pair{0.10, -0.06}));
  // The sign changes in place: the high offset stays first, as -0.10, and the low one second, as
  // 0.06.
  EXPECT_EQ(KitAutotuneRange(4, first, true), (std::pair{-0.10, 0.06}));
  EXPECT_FALSE(KitAutotuneRange(1, first, false));
  // An absent offset must be refused on a QJ655 as well, where negation would turn it into -1e308.
  EXPECT_FALSE(KitAutotuneRange(4, {1e308, 0, 0}, true));
}

// Which statuses are replaced depends on the unit: 18 passes through for the dual lift but becomes
// a valid 0 for the kit.
TEST(Dozer2DSensors, AutotuneHandsOnTheStrikeAsAValidReadingAndDropsAnAbsentOne) {
  struct Row {
    const char* name;
    EUnit unit;
    int status;
    double strike;
    bool qj655;
    bool handedOn;
    int status2;
    double value;  // of the reading handed on
  } rows[] = {
      {"dual lift, valid: the strike", eDualLift, 0, 0.25, false, true, 0, 0.25},
      {"dual lift, not benched", eDualLift, 11, 0.25, false, true, 0, 0.25},
      {"dual lift, outside the window passes unchanged", eDualLift, 18, 0.25, false, true, 18, 0.01},
      {"kit: strike less the centre", eKit, 0, 0.25, false, true, 0, 0.05},
      {"kit on a QJ655: negated", eKit, 18, 0.25, true, true, 0, -0.05},
      {"kit, no strikes passes unchanged", eKit, 1, 0.25, false, true, 1, 0.01},
      {"dual lift, absent strike", eDualLift, 0, 1e308, false, false, 0, 0},
      {"kit on a QJ655, absent strike", eKit, 0, 1e308, true, false, 0, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The receiver's own value is 0.01, different from every substituted result, so the value
    // shows whether a reading was passed on or replaced.
    const CLiftSensorData reading(51, 0.01, row.strike, row.status, 1234);
    // The centre of 0.20 matters to the kit alone: 0.25 - 0.20 = 0.05, or -0.05 on a QJ655, while
    // the dual lift hands on 0.25 as it is.
    const auto out = SubstituteAutotuneReading(row.unit, reading, 0.20, row.qj655);
    ASSERT_EQ(out.has_value(), row.handedOn);
    if (!out) continue;
    EXPECT_EQ(out->GetStatus(), row.status2);
    EXPECT_DOUBLE_EQ(out->m_dValue, row.value);
    // The time stamp must survive substitution as well as passing through.
    EXPECT_EQ(out->GetTimeStamp(), 1234u);
  }
}

}  // namespace
