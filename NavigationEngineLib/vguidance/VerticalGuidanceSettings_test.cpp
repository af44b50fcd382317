/*
 * Drives CVerticalGuidanceSettings against the program's own settings store: a test writes through
 * the view or the raw keys, the store hooks rework the commit, and the test reads back values,
 * published configuration changes or trace lines. The base fixture declares the keys, resets the
 * display settings and registers a fake machine whose flags decide, among other things, whether
 * the 2D or the 3D keys are read. A derived fixture adds masts, tracers and a slope sensor for the
 * tests on guidance sources. A setter given a null change set takes effect at once, while one
 * given a set takes effect when that set commits. The store outlives the single test, so the reset
 * in SetUp has to come before a test relies on defaults.
 */
#include "NavigationEngineLib/vguidance/VerticalGuidanceSettings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

#include <cmath>

#include "NavigationEngineLib/paging/ReferenceSurfaceList.h"
#include "NavigationEngineLib/testing/FakeVerticalGuidanceMachine.h"
#include "NavigationEngineLib/testing/MetricDistanceUnits.h"
#include "NavigationEngineLib/vguidance/VerticalGuidanceSettingsKeys.h"
#include "SharedLib/position/MachinePosition.h"
#include "SharedLib/testing/ConfigurationChangeReceiver.h"
#include "SharedLib/testing/TraceCapture.h"
#include "settings/KeyID.h"
#include "settings/registry/RegistryHooks.h"

namespace {

using CConfigurationChangeMessage = CSimpleMessage<EConfigurationChange, unsigned int>;
// Stands for "no value" in nullable settings and in results that cannot be computed. It is handed
// through and not calculated, so the tests can compare it exactly.
constexpr double kNone = 1e308;

// The program's store with the vertical guidance keys declared and a 2D grader registered.
class VerticalGuidanceSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The declaration has to come first: until then the handles are bound to no store, and the
    // reset and the view would have nothing to work on.
    DeclareVerticalGuidanceSettingsKeys();
    CVerticalGuidanceSettings::ResetDisplaySettingsToDefaults(true);
    SubscribeToMessage<CConfigurationChangeMessage>(&m_receiver);
    // Take hands over the messages received so far and empties the receiver, so a test that checks
    // messages sees just those caused by its own commits.
    m_receiver.Take();
  }
  // The subscription holds a pointer to a member of this fixture, so it has to end before the
  // fixture is destroyed.
  void TearDown() override { UnsubscribeFromMessage<CConfigurationChangeMessage>(&m_receiver); }

  const CVerticalGuidanceKeys& Keys() const { return GetVerticalGuidanceKeys(); }
  // The distance units of the display, declared when a test first sets them.
  void SetDistanceUnits(int units) {
    store::CKeyID<int> key;
    key.Initialise(store::GetAppSettings(), "Display.Units.Distance", store::MakeIntegerKeyAttributes(1, 0, 5));
    key.SetValue(units, nullptr);
  }

  CMetricDistanceUnits m_metres;
  CRegisteredVerticalGuidanceFakes m_fakes;
  // Refers into m_fakes and must stay declared below it, since members are initialised in the
  // order of their declaration.
  CFakeVerticalGuidanceMachine& m_machine = m_fakes.Machine();
  CVerticalGuidanceSettings m_view;
  CConfigurationChangeReceiver m_receiver;
  CTraceCapture m_trace;
};

// Declaring the keys registers the registry's design-related reset: the lifts, the working
// surface and the reference surface go back to the design's own.
TEST_F(VerticalGuidanceSettingsTest, GivingUpTheDesignResetsItsLiftsSurfaceAndReferenceSurface) {
  const CVerticalGuidanceKeys& k = Keys();
  store::CChangeSet set;
  k.VerticalLift.SetValue(0.25, &set);
  k.PerpendicularLift.SetValue(-0.5, &set);
  k.LayeredLiftValue.SetValue(0.75, &set);
  k.VerticalOffsetAppliedTo.SetValue(eSurfaceVerticalOffset, &set);
  k.ReferenceSurfaceIDEntry.SetValue(4, &set);
  k.VerticalOffsetEntry.SetValue(0.125, &set);
  set.Commit();
  // Goes through the registry's hook instead of calling the reset of the guidance keys directly,
  // so the test also fails if declaring the keys did not register it.
  ResetDesignVerticalGuidanceKeys();
  EXPECT_EQ(k.VerticalLift.GetValue(), 0);
  EXPECT_EQ(k.PerpendicularLift.GetValue(), 0);
  EXPECT_EQ(k.LayeredLiftValue.GetValue(), 0);
  EXPECT_EQ(k.VerticalOffsetAppliedTo.GetValue(), eSurfaceDesign);
  EXPECT_EQ(k.ReferenceSurfaceIDEntry.GetValue(), 0);
  EXPECT_EQ(k.VerticalOffsetEntry.GetValue(), 0.125);  // the offset entry is the operator's, not the design's
}

TEST_F(VerticalGuidanceSettingsTest, A2DSystemAndA3DSystemReadTheirOwnMethodAndSources) {
  EXPECT_EQ(m_view.GetVerticalGuidanceMethod(), eVGMLiftLiftLinked);
  EXPECT_EQ(m_view.GetLeftSensorType(), eGuidanceSourceCrossSlope);
  EXPECT_EQ(m_view.GetRightSensorType(), eGuidanceSourceNone);

  // The same view object is used before and after the flag changes: it asks the machine on each
  // read which pair of keys applies, and needs no new snapshot or rebind.
  m_machine.m_b3DSystem = true;
  EXPECT_EQ(m_view.GetVerticalGuidanceMethod(), eVGM3DCentre);
  EXPECT_EQ(m_view.GetLeftSensorType(), eGuidanceSource3D);
  EXPECT_EQ(m_view.GetRightSensorType(), eGuidanceSource3D);

  // Each system keeps its own pair: writing on the 3D system leaves the 2D values.
  m_view.SetVerticalGuidanceMethod(eVGM3DTips, nullptr);
  m_machine.m_b3DSystem = false;
  EXPECT_EQ(m_view.GetVerticalGuidanceMethod(), eVGMLiftLiftLinked);
}

TEST_F(VerticalGuidanceSettingsTest, ANew3DMethodBringsItsInsetsInTheSameChangeSet) {
  m_machine.m_b3DSystem = true;
  struct Case {
    int units;
    double inset;
  };
  // Unit 1 takes 0.2 m. The other two divide 0.6549 ft by their own feet per metre, and both give
  // about 0.19961 m. They differ by only some 4e-7 m, which the comparison below still tells
  // apart.
  for (const Case& c : {Case{1, 0.2}, Case{0, 0.6549 / 3.28083333333}, Case{2, 0.6549 / 3.28083989501}}) {
    SetDistanceUnits(c.units);
    // A value is planted first, so that reading none afterwards proves that the method change
    // cleared it. From the second pass on, the method written is the one already in force, and its
    // insets are still expected to be taken afresh in the new unit.
    m_view.SetCrossSlopeNonFocusInset(0.7, nullptr);
    store::CChangeSet set;
    m_view.SetVerticalGuidanceMethod(eVGM3DFocus, &set);
    set.Commit();
    EXPECT_DOUBLE_EQ(m_view.GetCrossSlopeFocusInset(), c.inset) << c.units;
    EXPECT_EQ(m_view.GetCrossSlopeNonFocusInset(), kNone) << c.units;
  }
  // Puts the unit back to the key's default, because the key stays in the program's store when
  // this test ends.
  SetDistanceUnits(1);
  m_view.SetVerticalGuidanceMethod(eVGM3DCentre, nullptr);
  // The focus inset is not nullable: its none returns to the default 0.
  EXPECT_EQ(m_view.GetCrossSlopeFocusInset(), 0);
  EXPECT_EQ(m_view.GetCrossSlopeNonFocusInset(), kNone);
}

TEST_F(VerticalGuidanceSettingsTest, LinkedLiftMethodMovesBothLaserLiftOffsets) {
  // The fixture's reset leaves method 10 in force, so a write to one side is copied to the other
  // within the same commit.
  m_view.SetLeftLaserLiftVerticalOffset(0.05, nullptr);
  EXPECT_EQ(m_view.GetLeftLaserLiftVerticalOffset(), 0.05);
  EXPECT_EQ(m_view.GetRightLaserLiftVerticalOffset(), 0.05);

  // Both written: the right one wins.
  store::CChangeSet both;
  m_view.SetLeftLaserLiftVerticalOffset(0.1, &both);
  m_view.SetRightLaserLiftVerticalOffset(0.3, &both);
  both.Commit();
  EXPECT_EQ(m_view.GetLeftLaserLiftVerticalOffset(), 0.3);

  // Under the independent method the right offset moves alone, and the left one keeps the 0.3 it
  // took while the two were linked.
  m_view.SetVerticalGuidanceMethod(eVGMLiftLiftIndependent, nullptr);
  m_view.SetRightLaserLiftVerticalOffset(-0.2, nullptr);
  EXPECT_EQ(m_view.GetLeftLaserLiftVerticalOffset(), 0.3);
}

TEST_F(VerticalGuidanceSettingsTest, AMemoryIndexOutsideItsListIsBroughtBackToTheFirstEntry) {
  // Covers an index well past the two entries, the first one past the end, and a negative one. The
  // text is written again on each pass because the commit hook rewrites it.
  for (int index : {5, 2, -1}) {
    Keys().DepthMemory.SetValue("1:0.1:0.2", nullptr);
    m_view.SetCurrentDepthMemoryIndex(index, nullptr);
    EXPECT_EQ(m_view.GetCurrentDepthMemoryIndex(), 0) << index;
    EXPECT_EQ(m_view.GetCurrentDepthMemoryValue(), 0.1) << index;
    // The hook writes the text back with the corrected index in front and each value with six
    // decimals, so 0.1 comes back as 0.100000.
    EXPECT_EQ(Keys().DepthMemory.GetValue(), "0:0.100000:0.200000") << index;
  }
  // An index inside the list selects its entry and the text follows it.
  m_view.SetCurrentSlopeMemoryIndex(0, nullptr);
  m_view.SetSlopeMemories({0.01, 0.02, 0.03}, nullptr);
  m_view.IncrementCurrentSlopeMemoryIndex(nullptr);
  m_view.IncrementCurrentSlopeMemoryIndex(nullptr);
  EXPECT_EQ(m_view.GetCurrentSlopeMemoryValue(), 0.03);
  EXPECT_EQ(Keys().SlopeMemory.GetValue(), "2:0.010000:0.020000:0.030000");
  // Past the end wraps to the first entry.
  m_view.IncrementCurrentSlopeMemoryIndex(nullptr);
  EXPECT_EQ(m_view.GetCurrentSlopeMemoryIndex(), 0);
}

TEST_F(VerticalGuidanceSettingsTest, MemoryTextsParseWhatConvertsAndAlwaysHoldAnEntry) {
  // The braces build a list holding one entry of 0, not an empty vector: a text without values
  // still yields an entry that can be selected.
  EXPECT_EQ(ParseMemoryText("").m_values, std::vector<double>{0});
  EXPECT_EQ(ParseMemoryText("3").m_values, std::vector<double>{0});
  // A field that does not convert becomes 0 and keeps its place, so the entries behind it are not
  // shifted to other indexes.
  EXPECT_EQ(ParseMemoryText("0:x:1.5").m_values, (std::vector<double>{0, 1.5}));
  // The index text is too large for an int. Parsing must survive that and select the first entry.
  EXPECT_EQ(ParseMemoryText("99999999999:1:2").m_nIndex, 0);
  const CParsedDualMemories dual = ParseDualMemoryText("1:0.01,0.02:0.03,-0.04");
  ASSERT_EQ(dual.m_values.size(), 2u);
  EXPECT_EQ(dual.m_nIndex, 1);
  EXPECT_EQ(dual.m_values[1], std::make_pair(0.03, -0.04));
  EXPECT_EQ(FormatDualMemoryText(1, dual.m_values), "1:0.010000,0.020000:0.030000,-0.040000");
}

TEST_F(VerticalGuidanceSettingsTest, ADualSlopeIndexOutsideItsListReadsNoSlopeInsteadOfThrowing) {
  m_view.SetDualSlopeMemories({{0.01, 0.02}}, nullptr);
  // Written past the hook's reach: straight into the store's history as another program did.
  store::CChangeSet quiet;
  Keys().CurrentDualSlopeMemoryIdx.SetValue(4, &quiet);
  // Must be set before the commit. Without notification the hook does not run, so index 4 stays
  // stored beside a list of one entry.
  quiet.SetNotify(false);
  quiet.Commit();
  ASSERT_EQ(m_view.GetCurrentDualSlopeMemoryIndex(), 4);
  EXPECT_EQ(m_view.GetCurrentDualSlopeMemory(), std::make_pair(0.0, 0.0));
  // The repeated read belongs to the check: two reads out of range must leave a single trace line,
  // so that a value read over and over does not flood the trace.
  EXPECT_EQ(m_view.GetCurrentDualSlopeMemory(), std::make_pair(0.0, 0.0));
  EXPECT_EQ(m_trace.Count("dual slope memory index 4 is outside"), 1u);
}

TEST_F(VerticalGuidanceSettingsTest, CommitsPublishTheGuidanceAndMemoryChanges) {
  m_view.Set3DVerticalOffset(0.5, nullptr);
  // The whole list is compared, so the commit must publish exactly one message. Parameter 1 says
  // that only an offset or target value moved, while the surface change below has to give 0.
  EXPECT_EQ(m_receiver.Take(), (std::vector<std::pair<int, unsigned int>>{{18, 1}}));
  m_view.SetVerticalOffsetAppliedTo(eSurfaceVerticalOffset, nullptr);
  EXPECT_EQ(m_receiver.Take(), (std::vector<std::pair<int, unsigned int>>{{18, 0}}));
  // A method change is never "only an offset", even with an offset in the same set.
  store::CChangeSet set;
  m_view.SetTargetCrossSlope(0.01, &set);
  m_view.SetVerticalGuidanceMethod(eVGMCrossSlope, &set);
  set.Commit();
  EXPECT_EQ(m_receiver.Take(), (std::vector<std::pair<int, unsigned int>>{{18, 0}}));

  m_view.SetDepthMemories({0.1, 0.2}, nullptr);
  // One commit gives two messages in this order: 53 because the current depth value moved, then 18
  // because the list text is itself a watched key.
  EXPECT_EQ(m_receiver.Take(), (std::vector<std::pair<int, unsigned int>>{{53, 0}, {18, 0}}));
  m_view.SetSlopeMemories({0.1}, nullptr);
  EXPECT_EQ(m_receiver.Take(), (std::vector<std::pair<int, unsigned int>>{{54, 0}, {18, 0}}));
  m_view.SetDualSlopeMemories({{0.1, 0.2}, {0.3, 0.4}}, nullptr);
  m_receiver.Take();
  m_view.SelectNextDualSlopeMemory(nullptr);
  EXPECT_EQ(m_view.GetCurrentDualSlopeMemory(), std::make_pair(0.3, 0.4));
  m_view.SelectNextDualSlopeMemory(nullptr);
  EXPECT_EQ(m_view.GetCurrentDualSlopeMemoryIndex(), 0);
  const auto seen = m_receiver.Take();
  // Two selections on a list of two go from entry 0 to 1 and back to 0, and each publishes 55.
  // Just those are counted, so other messages of the same commits do not matter.
  EXPECT_EQ(std::count(seen.begin(), seen.end(), std::make_pair(55, 0u)), 2);
}

TEST_F(VerticalGuidanceSettingsTest, AViewMadeForARevisionKeepsItsValues) {
  m_view.SetTargetCrossSlope(0.02, nullptr);
  // The snapshot is tied to the revision in force now, whereas m_view follows the latest one.
  // Rebind below moves the snapshot on to the latest, and only then does it read 0.04.
  const std::shared_ptr<CVerticalGuidanceSettings> then = m_view.Snapshot();
  m_view.SetTargetCrossSlope(0.04, nullptr);
  EXPECT_EQ(then->GetTargetCrossSlope(), 0.02);
  EXPECT_EQ(m_view.GetTargetCrossSlope(), 0.04);
  then->Rebind();
  EXPECT_EQ(then->GetTargetCrossSlope(), 0.04);
  // Revision 0 is not a revision of its own but is turned into the latest.
  EXPECT_EQ(CVerticalGuidanceSettings(0).GetRevision(), CVerticalGuidanceSettings::kLatest);
  // Method 11 guides to a constant elevation: no cross slope whatever is stored.
  m_view.SetVerticalGuidanceMethod(eVGMLift, nullptr);
  EXPECT_EQ(m_view.GetEffectiveTargetCrossSlope(), 0);
}

TEST_F(VerticalGuidanceSettingsTest, GuidancePointsFollowTheMethodAndTheInsets) {
  m_machine.m_b3DSystem = true;
  double first = 0, second = 0;
  // The centre method has one point at half the blade width, 3.6 / 2 = 1.8. The return value says
  // how many of the two outputs count.
  EXPECT_EQ(m_view.GetGuidancePointInsets(3.6, &first, &second), 1);
  EXPECT_DOUBLE_EQ(first, 1.8);

  store::CChangeSet set;
  m_view.SetVerticalGuidanceMethod(eVGM3DTips, &set);
  set.Commit();
  // Each point is measured from its own tip, which is why both read 0.2 and the second is not 3.4.
  EXPECT_EQ(m_view.GetGuidancePointInsets(3.6, &first, &second), 2);
  EXPECT_DOUBLE_EQ(first, 0.2);
  EXPECT_DOUBLE_EQ(second, 0.2);

  // One custom point inset from the focus: on a left focus the inset is measured from the right
  // tip, so the first point lies at width minus inset.
  m_view.SetVerticalGuidanceMethod(eVGM3DCustomOne, nullptr);
  m_view.SetCrossSlopeFocusInset(0.5, nullptr);
  m_machine.m_nBladeFocus = 0;
  // With focus 0 the result is 3.6 - 0.5 = 3.1.
  EXPECT_EQ(m_view.GetGuidancePointInsets(3.6, &first, &second), 1);
  EXPECT_DOUBLE_EQ(first, 3.1);
  m_machine.m_nBladeFocus = 1;
  // With focus 1 the inset is already the distance wanted, so the point can be given even though
  // the blade width is unknown.
  EXPECT_EQ(m_view.GetGuidancePointInsets(kNone, &first, &second), 1);
  EXPECT_DOUBLE_EQ(first, 0.5);

  C3DCoord p1, p2;
  // The blade runs from x = 0 to x = 4, and the point lies 0.5 along it. If a tip has no valid
  // coordinate, as in the next call, no point is given at all.
  ASSERT_EQ(m_view.GetGuidancePointPositions({0, 0, 1}, {4, 0, 1}, &p1, &p2), 1);
  EXPECT_DOUBLE_EQ(p1.x, 0.5);
  EXPECT_EQ(m_view.GetGuidancePointPositions({kNone, 0, 1}, {4, 0, 1}, &p1, &p2), 0);

  // The 3D method key holds 0 to 7: a 2D method written on a 3D system returns it to method 0.
  m_view.SetVerticalGuidanceMethod(eVGMLift, nullptr);
  EXPECT_EQ(m_view.GetVerticalGuidanceMethod(), eVGM3DCentre);
  m_machine.m_b3DSystem = false;
  m_view.SetVerticalGuidanceMethod(eVGMLift, nullptr);
  // Method 11 has no guidance points, but the centre offset does not depend on them and stays at
  // half the width.
  EXPECT_EQ(m_view.GetGuidancePointInsets(3.6, &first, &second), 0);
  EXPECT_DOUBLE_EQ(m_view.GetGuidanceCentreOffset(3.6), 1.8);
}

}  // namespace

namespace {

// A grader with a laser mast on each side (entries 35 and 37) and a blade slope sensor.
class VerticalGuidanceSourcesTest : public VerticalGuidanceSettingsTest {
 protected:
  void SetUp() override {
    VerticalGuidanceSettingsTest::SetUp();
    // Entries 27 and 28 are the left and right sonic tracers. Later tests drop entries from the
    // required set alone, and that is enough to make a source unavailable.
    m_machine.m_required = m_machine.m_present = MakeDeviceSet({{35, 9}, {37, 9}, {27, 0}, {28, 0}});
    m_machine.m_bUsingCrossSlopeSensor = m_machine.m_bCrossSlopeSensor = true;
  }
  void SetSources(int method, int left, int right) {
    // There is no Commit call because the set commits when it goes out of scope. Method and both
    // sources arrive together, so the hooks do not see a method paired with the sources of the one
    // before.
    store::CChangeSet set;
    m_view.SetVerticalGuidanceMethod(method, &set);
    m_view.SetLeftSensorType(left, &set);
    m_view.SetRightSensorType(right, &set);
  }
  std::pair<int, int> Sources() const { return {m_view.GetLeftSensorType(), m_view.GetRightSensorType()}; }
};

TEST_F(VerticalGuidanceSourcesTest, AdjustingAnOffsetStepsByTheIncrementAndStopsAtTheLimit) {
  m_machine.m_b3DSystem = true;
  // The first argument below is the direction, 24 up and 25 down, and the second the side, 4 left
  // and 1 right. A step of 0.01 would reach 300.005, outside the key's range, so the value has to
  // stop at 300 instead of being refused.
  m_view.Set3DVerticalOffset(299.995, nullptr);
  m_view.AdjustVerticalOffsets(24, 4, nullptr);
  EXPECT_EQ(m_view.Get3DVerticalOffset(), 300);
  m_view.Set3DVerticalOffset(-299.995, nullptr);
  m_view.AdjustVerticalOffsets(25, 4, nullptr);
  EXPECT_EQ(m_view.Get3DVerticalOffset(), -300);

  // Lift offsets follow the side's source; linked lifts move both sides on either key.
  m_machine.m_b3DSystem = false;
  SetSources(eVGMLiftLiftLinked, eGuidanceSourceLaser, eGuidanceSourceLaser);
  m_view.AdjustVerticalOffsets(24, 1, nullptr);
  EXPECT_DOUBLE_EQ(m_view.GetLeftLaserLiftVerticalOffset(), 0.01);
  EXPECT_DOUBLE_EQ(m_view.GetRightLaserLiftVerticalOffset(), 0.01);
  SetSources(eVGMLiftLiftIndependent, eGuidanceSourceSonic, eGuidanceSourceLaser);
  // Only the left side's sonic offset steps down. The right laser offset keeps the 0.01 it got
  // from the linked step above.
  m_view.AdjustVerticalOffsets(25, 4, nullptr);
  EXPECT_DOUBLE_EQ(m_view.GetLeftSonicLiftVerticalOffset(), -0.01);
  EXPECT_DOUBLE_EQ(m_view.GetRightLaserLiftVerticalOffset(), 0.01);
}

TEST_F(VerticalGuidanceSourcesTest, TheTargetCrossSlopeMovesOnlyForACrossSlopeSide) {
  SetSources(eVGMLiftCrossSlope, eGuidanceSourceLaser, eGuidanceSourceCrossSlope);
  m_view.SetTargetCrossSlope(0.02, nullptr);
  m_view.AdjustTargetCrossSlope(24, 4, nullptr);  // the left side guides by laser
  EXPECT_EQ(m_view.GetTargetCrossSlope(), 0.02);
  m_view.AdjustTargetCrossSlope(24, 1, nullptr);
  // The step is added to the grade and not to the angle: tan(0.02) + 0.001 is 0.0210027, whose
  // angle is about 0.0209996 rad. Adding 0.001 to the angle would give 0.021 and fail here.
  EXPECT_DOUBLE_EQ(m_view.GetTargetCrossSlope(), std::atan(std::tan(0.02) + 0.001));

  // With the slope sensor on the left the step turns round.
  SetSources(eVGMLiftCrossSlope, eGuidanceSourceCrossSlope, eGuidanceSourceLaser);
  m_view.SetTargetCrossSlope(0.0, nullptr);
  m_view.AdjustTargetCrossSlope(24, 4, nullptr);
  EXPECT_DOUBLE_EQ(m_view.GetTargetCrossSlope(), std::atan(-0.001));
}

TEST_F(VerticalGuidanceSourcesTest, CyclingStepsThroughTheAvailableSourcePairs) {
  SetSources(eVGMLiftLiftIndependent, eGuidanceSourceLaser, eGuidanceSourceLaser);
  // In each pair 3 is laser and 4 is sonic. The steps start from (3, 3) and must return to it
  // after passing through every combination of the two.
  const std::pair<int, int> cycle[] = {{4, 3}, {3, 4}, {4, 4}, {3, 3}};
  for (const auto& expected : cycle) {
    m_view.CycleGuidanceSources(nullptr);
    EXPECT_EQ(Sources(), expected);
  }
  // Without the right sonic tracer the pairs that need it are passed over.
  m_machine.m_required = MakeDeviceSet({{35, 9}, {37, 9}, {27, 0}});
  m_view.CycleGuidanceSources(nullptr);
  EXPECT_EQ(Sources(), std::make_pair(4, 3));
  m_view.CycleGuidanceSources(nullptr);
  EXPECT_EQ(Sources(), std::make_pair(3, 3));

  // Lift + Cross Slope without a mast: (3, 1) -> (4, 1) -> (0, 1) -> (1, 3).
  SetSources(eVGMLiftCrossSlope, eGuidanceSourceLaser, eGuidanceSourceCrossSlope);
  m_view.CycleGuidanceSources(nullptr);
  EXPECT_EQ(Sources(), std::make_pair(4, 1));
  m_view.CycleGuidanceSources(nullptr);
  EXPECT_EQ(Sources(), std::make_pair(0, 1));
  // Set just before the step that takes the slope source from right to left, so the change of sign
  // can only come from that step.
  m_view.SetTargetCrossSlope(0.03, nullptr);
  m_view.CycleGuidanceSources(nullptr);
  EXPECT_EQ(Sources(), std::make_pair(1, 3));
  // The slope side moved: the target turns round.
  EXPECT_EQ(m_view.GetTargetCrossSlope(), -0.03);
}

TEST_F(VerticalGuidanceSourcesTest, CyclingTheCrossSlopeSideRunsTheAutoReverse) {
  SetSources(eVGMCrossSlope, eGuidanceSourceCrossSlope, eGuidanceSourceNone);
  m_view.SetAutoReverseCrossSlope(true, nullptr);
  m_view.SetTargetCrossSlope(0.02, nullptr);
  // The pointer is shared with the fake's latest data, so changing BladeRoll further down changes
  // the position that both the view and this test use.
  auto position = std::make_shared<CMachinePosition>(0);
  position->BladeRoll = 0.01;  // past half a degree, the same way as the reversed target's opposite
  m_fakes.Latest().m_pPosition = position;
  m_view.CycleGuidanceSources(nullptr);
  EXPECT_EQ(Sources(), std::make_pair(0, 1));
  // Negated to -0.02 by the swap; the blade leans +0.01 rad, so the target is not reversed back.
  EXPECT_EQ(m_view.GetTargetCrossSlope(), -0.02);
  m_view.AutoReverseTargetCrossSlope(position.get(), nullptr);
  EXPECT_EQ(m_view.GetTargetCrossSlope(), -0.02);
  // The auto reverse leaves the target with the sign opposite to the blade roll. A roll of +0.01
  // left -0.02 alone, and a roll of -0.01 turns it into 0.02.
  position->BladeRoll = -0.01;
  m_view.AutoReverseTargetCrossSlope(position.get(), nullptr);
  EXPECT_EQ(m_view.GetTargetCrossSlope(), 0.02);
}

TEST_F(VerticalGuidanceSourcesTest, AResetKeepsAnAvailableMethodWithBothInsets) {
  m_machine.m_b3DSystem = true;
  m_machine.m_bMast = m_machine.m_bMastNotAt4 = true;
  m_machine.m_nMastSensorType = 1;
  store::CChangeSet set;
  // The insets travel in the same set as the new method and take precedence over the defaults
  // which that method would otherwise bring.
  m_view.SetVerticalGuidanceMethod(eVGM3DCustomTwo, &set);
  m_view.SetCrossSlopeFocusInset(0.3, &set);
  m_view.SetCrossSlopeNonFocusInset(0.7, &set);
  set.Commit();
  store::CChangeSet reset;
  // Keeping the method must not count as choosing a new one, since that would replace 0.3 and 0.7
  // by the default insets.
  EXPECT_EQ(m_view.ResetVerticalGuidanceMethod(&reset), eVGM3DCustomTwo);
  reset.Commit();
  EXPECT_EQ(m_view.GetCrossSlopeFocusInset(), 0.3);
  EXPECT_EQ(m_view.GetCrossSlopeNonFocusInset(), 0.7);
}

TEST_F(VerticalGuidanceSourcesTest, AResetChoosesTheMachinesDefaultMethodAndSources) {
  struct Case {
    const char* machine;
    int mastSensorType;
    bool rightMast, bothUW755, slopeSensor, excavator, kv835;
    int method, left, right;
  };
  // The last three numbers are the expected method and the left and right source. With one laser
  // mast the laser goes to the mast's side, and the other side takes the cross slope if there is a
  // sensor (1, 3) or nothing (3, 0). With two masts the method is 10 if both are of the bothUW755
  // kind and 9 if not.
  const Case cases[] = {
      {"3D mast", 2, false, false, false, false, false, 0, 2, 2},
      {"right laser mast, slope sensor", 4, true, false, true, false, false, 8, 1, 3},
      {"left laser mast, no slope sensor", 4, false, false, false, false, false, 11, 3, 0},
      {"two electric masts", 5, true, true, false, false, false, 10, 3, 3},
      {"two other masts", 5, true, false, false, false, false, 9, 3, 3},
      {"excavator", 0, false, false, false, true, false, 12, 0, 0},
      {"slope sensor only", 0, false, false, true, false, false, 7, 1, 0},
      {"sonic on the right", 0, false, false, false, false, true, 11, 0, 4},
      {"sonic on the left", 0, false, false, false, false, false, 11, 4, 0},
  };
  m_machine.m_bAllOptions = false;  // nothing offered: every method needs resetting
  for (const Case& c : cases) {
    m_machine.m_nMastSensorType = c.mastSensorType;
    m_machine.m_bRightMast = c.rightMast;
    m_machine.m_bLeftUW755 = m_machine.m_bRightUW755 = c.bothUW755;
    m_machine.m_bUsingCrossSlopeSensor = c.slopeSensor;
    m_machine.m_nMachineType = c.excavator ? 25 : 24;
    m_machine.m_bKV835 = c.kv835;
    // Method 0 can be held only by the 3D key, as the 2D key starts at 7. The flag must therefore
    // match the expected row, or the values would be written to and read from the other pair of
    // keys.
    m_machine.m_b3DSystem = c.method == 0;
    store::CChangeSet set;
    EXPECT_EQ(m_view.ResetVerticalGuidanceMethod(&set), c.method) << c.machine;
    set.Commit();
    EXPECT_EQ(m_view.GetVerticalGuidanceMethod(), c.method) << c.machine;
    EXPECT_EQ(Sources(), std::make_pair(c.left, c.right)) << c.machine;
  }
}

TEST_F(VerticalGuidanceSourcesTest, TheReportListsWhatTheMethodAndSourcesUse) {
  auto report = [&] {
    std::vector<std::string> lines;
    m_view.DescribeVerticalGuidanceSettings(&lines);
    return lines;
  };
  auto has = [](const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  };
  SetSources(eVGMLiftLiftIndependent, eGuidanceSourceLaser, eGuidanceSourceLaser);
  std::vector<std::string> lines = report();
  // The first lines of the report have fixed places and are checked by index. The rest depend on
  // method and sources and are searched for.
  EXPECT_EQ(lines[0], "Vertical Guidance Method = Lift + Lift, Independent");
  EXPECT_EQ(lines[1], "Left Guidance Source = Laser");
  EXPECT_EQ(lines[3], "Overcut Protection = Disabled");
  EXPECT_TRUE(has(lines, "Laser Lift Vertical Offset = No Design Loaded"));
  EXPECT_TRUE(has(lines, "Laser Lift Vertical Offset (right) = No Design Loaded"));
  EXPECT_TRUE(has(lines, "Vertical Offset Increment Switch Adjustment = 0.010m"));

  // Once a design folder is known, the offsets are reported as numbers in place of "No Design
  // Loaded".
  m_fakes.Latest().m_strDesignFolder = "Site";
  m_view.SetRightLaserLiftVerticalOffset(0.25, nullptr);
  lines = report();
  EXPECT_TRUE(has(lines, "Laser Lift Vertical Offset (right) = 0.250m"));
  EXPECT_TRUE(has(lines, "Working Surface = Design Surface"));

  SetSources(eVGMLiftLiftLinked, eGuidanceSourceLaser, eGuidanceSourceLaser);
  lines = report();
  EXPECT_FALSE(has(lines, "Laser Lift Vertical Offset (right) = 0.250m"));

  // A reference surface entry beyond a shorter list is left out, not read.
  SetSources(eVGMCrossSlope, eGuidanceSourceCrossSlope, eGuidanceSourceNone);
  m_view.SetVerticalOffsetAppliedTo(eSurfaceReference, nullptr);
  m_view.SetReferenceSurfaceID(7, nullptr);
  m_fakes.Latest().m_pSurfaces =
      std::make_shared<CReferenceSurfaceList>(std::vector<CReferenceSurfaceEntry>{{"Design", 0}, {"Sub-base", -0.3}});
  lines = report();
  EXPECT_EQ(lines[0], "Vertical Guidance Method = Cross Slope");
  EXPECT_TRUE(has(lines, "Target Cross Slope = 0.000%"));
  EXPECT_TRUE(has(lines, "Auto Reverse Cross Slope = Disabled"));
  // The increment is stored as the angle atan(0.001) and reported as a grade, hence 0.100%.
  EXPECT_TRUE(has(lines, "Cross Slope Increment Switch Adjustment = 0.100%"));
  EXPECT_EQ(lines.back(), "Working Surface = Reference Surface");
  // Run again so that the count below shows the trace line is written once and not on each report.
  report();
  EXPECT_EQ(m_trace.Count("reference surface 7 is outside the 2 surfaces"), 1u);
  // The ID indexes the list from 0, so 1 picks the second surface, Sub-base.
  m_view.SetReferenceSurfaceID(1, nullptr);
  EXPECT_EQ(report().back(), "Reference Surface = Sub-base, -0.300m");
}

}  // namespace

namespace {

TEST_F(VerticalGuidanceSourcesTest, SonicTracersTakeAFreeSideAndBenchFromTheirSetpoint) {
  SetSources(eVGMLiftCrossSlope, eGuidanceSourceCrossSlope, eGuidanceSourceNone);
  EXPECT_FALSE(m_view.AssignSonicTracerSide(76, nullptr));  // the left side has its source
  // Tracers 76 and 78 belong to the left side, 77 and 79 to the right. The right side has no
  // source yet, so connecting 79 makes it sonic.
  m_view.OnDeviceConnected(79);
  EXPECT_EQ(Sources(), std::make_pair(1, 4));
  SetSources(eVGMLift, eGuidanceSourceNone, eGuidanceSourceLaser);
  EXPECT_FALSE(m_view.AssignSonicTracerSide(78, nullptr));  // only under method 8

  m_view.SetSonicBenchSetpoint(77, 1.25, nullptr);
  m_view.SetRightSonicLiftVerticalOffset(0.1, nullptr);
  // The setpoint was stored through 77 and is read through 79, as both address the right side.
  // With false the plain setpoint comes back, and the lift offset of 0.1 is left out.
  EXPECT_EQ(m_view.GetSonicBenchElevation(79, false), 1.25);
  // No reference offset yet: no elevation, not one 1e308 below the setpoint.
  EXPECT_EQ(m_view.GetSonicBenchElevation(79, true), kNone);
  m_view.SetRightSonicReferenceOffset(0.5, nullptr);
  // With true the lift offset is added and the reference offset taken off: 1.25 + 0.1 - 0.5 =
  // 0.85. The left side has no setpoint and 80 names no side, so both calls below give no value.
  EXPECT_DOUBLE_EQ(m_view.GetSonicBenchElevation(77, true), 1.25 + 0.1 - 0.5);
  EXPECT_EQ(m_view.GetSonicBenchElevation(76, true), kNone);
  EXPECT_EQ(m_view.GetSonicBenchElevation(80, false), kNone);
}

TEST_F(VerticalGuidanceSourcesTest, SwappingNeedsThePairTheOtherWayRound) {
  SetSources(eVGMLiftCrossSlope, eGuidanceSourceCrossSlope, eGuidanceSourceSonic);
  EXPECT_TRUE(m_view.SwapGuidanceSources(nullptr));
  EXPECT_EQ(Sources(), std::make_pair(4, 1));
  // A left laser needs entry 35 (or 32); the right one 37 (or 34).
  m_machine.m_required = MakeDeviceSet({{37, 0}});
  SetSources(eVGMLift, eGuidanceSourceNone, eGuidanceSourceLaser);
  EXPECT_FALSE(m_view.SwapGuidanceSources(nullptr));
  EXPECT_EQ(Sources(), std::make_pair(0, 3));
}

// A new focus moves the elevation source of an elevation and cross-slope pair to the focus side,
// written into the caller's change set; the centre, pairs of another kind and a pair the machine
// cannot use the other way round stay.
TEST_F(VerticalGuidanceSourcesTest, TheFocusMovesTheElevationSourceToItsSide) {
  struct SCase {
    int method, focus, left, right;
    std::pair<int, int> after;
  };
  const int slope = eGuidanceSourceCrossSlope, sonic = eGuidanceSourceSonic;
  const SCase cases[] = {
      {eVGMLiftCrossSlope, 0, slope, sonic, {sonic, slope}},       // to the left
      {eVGMLiftCrossSlope, 1, slope, sonic, {slope, sonic}},       // already on the right
      {eVGMLiftCrossSlope, 1, sonic, slope, {slope, sonic}},       // to the right
      {eVGMLiftCrossSlope, 2, slope, sonic, {slope, sonic}},       // the centre
      {eVGMLiftLiftIndependent, 0, sonic, sonic, {sonic, sonic}},  // two elevation sources
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "focus " << c.focus << " sources " << c.left << "," << c.right);
    SetSources(c.method, c.left, c.right);
    {
      // The set lives in its own block so that the pair can be checked while the change is pending
      // and again after the set has committed on leaving the block.
      store::CChangeSet set;
      m_view.ApplyFocusChange(c.focus, &set);
      EXPECT_EQ(Sources(), std::make_pair(c.left, c.right));  // nothing before the commit
    }
    EXPECT_EQ(Sources(), c.after);
    EXPECT_EQ(m_view.GetVerticalGuidanceMethod(), c.method);
  }
  // Without the left sonic tracer the sonic tracer stays on the right.
  m_machine.m_required = MakeDeviceSet({{35, 9}, {37, 9}, {28, 0}});
  SetSources(eVGMLiftCrossSlope, slope, sonic);
  // The cross slope could move to the right, but the sonic source has no tracer on the left. The
  // pair changes as a whole or not at all.
  m_view.ApplyFocusChange(0, nullptr);
  EXPECT_EQ(Sources(), std::make_pair(slope, sonic));
}

TEST_F(VerticalGuidanceSourcesTest, TheLiftReferenceFollowsTheMachineAndTheSources) {
  struct Case {
    bool kwobl, perTip;
    int left, right, side;
    double first, second, expected;
  };
  // Under kwobl the result is the mean, (1 + 2) / 2 = 1.5, and none if a value is missing. Under
  // perTip side 1 takes the second value and side 5 the mean. Otherwise a side that alone has a
  // source supplies its value, and with two sources the greater one counts. A missing value is
  // 1e308 and would win a plain maximum, which the rows with kNone guard against.
  const Case cases[] = {
      {true, false, 3, 3, 0, 1.0, 2.0, 1.5},    {true, false, 3, 3, 0, kNone, 2.0, kNone},
      {false, true, 3, 3, 1, 1.0, 2.0, 2.0},    {false, true, 3, 3, 5, 1.0, 2.0, 1.5},
      {false, false, 1, 0, 1, 1.0, 2.0, 1.0},   {false, false, 0, 1, 0, 1.0, 2.0, 2.0},
      {false, false, 3, 3, 0, kNone, 2.0, 2.0}, {false, false, 3, 3, 0, 1.0, 2.0, 2.0},
      {false, false, 3, 3, 0, 3.0, 2.0, 3.0},   {false, false, 3, 3, 0, 3.0, kNone, 3.0},
  };
  for (const Case& c : cases) {
    m_machine.m_bKWOBLFeature = c.kwobl;
    m_machine.m_bPerTipLift = c.perTip;
    SetSources(eVGMLiftLiftIndependent, c.left, c.right);
    EXPECT_EQ(m_view.SelectLiftReferenceValue(c.side, c.first, c.second), c.expected)
        << c.left << "/" << c.right << " side " << c.side << " " << c.first << ", " << c.second;
  }
}

TEST_F(VerticalGuidanceSourcesTest, InsetsWiderThanTheBladeFallBackToTheCentrePoint) {
  m_machine.m_b3DSystem = true;
  store::CChangeSet set;
  m_view.SetVerticalGuidanceMethod(eVGM3DCustomTwo, &set);
  m_view.SetCrossSlopeFocusInset(2.0, &set);
  m_view.SetCrossSlopeNonFocusInset(1.5, &set);
  set.Commit();
  // The insets add up to 3.5, which fits a blade of 3.6 and changes nothing. On 3.4 the two points
  // would cross, so the method falls back to the centre.
  EXPECT_FALSE(m_view.ResetMethodIfInsetsTooWide(3.6, nullptr));
  EXPECT_TRUE(m_view.ResetMethodIfInsetsTooWide(3.4, nullptr));
  EXPECT_EQ(m_view.GetVerticalGuidanceMethod(), eVGM3DCentre);
}

TEST_F(VerticalGuidanceSourcesTest, TheWorkingSurfaceResetLeavesTheOtherSettings) {
  m_view.SetVerticalOffsetAppliedTo(eSurfaceLayeredLift, nullptr);
  m_view.SetLayeredLiftValue(0.15, nullptr);
  m_view.Set3DVerticalOffset(0.2, nullptr);
  m_view.SetTargetCrossSlope(0.03, nullptr);
  // The reset covers the surface choice, the layered lift and the 3D offset. The target cross
  // slope is not part of the working surface and keeps its 0.03.
  CVerticalGuidanceSettings::ResetWorkingSurfaceToDefaults();
  EXPECT_EQ(m_view.GetVerticalOffsetAppliedTo(), eSurfaceDesign);
  EXPECT_EQ(m_view.GetLayeredLiftValue(), 0);
  EXPECT_EQ(m_view.Get3DVerticalOffset(), 0);
  EXPECT_EQ(m_view.GetTargetCrossSlope(), 0.03);

  // The display reset leaves the excavator's catcher and cab rotation switches.
  Keys().LaserCatcherEnabled.SetValue(0, nullptr);
  CVerticalGuidanceSettings::ResetDisplaySettingsToDefaults(true);
  EXPECT_EQ(m_view.GetTargetCrossSlope(), 0);
  EXPECT_EQ(Keys().LaserCatcherEnabled.GetValue(), 0);
}

}  // namespace
