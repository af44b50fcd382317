#include "NavigationEngineLib/vguidance/VerticalGuidanceSettings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "NavigationEngineLib/testing/FakeVerticalGuidanceMachine.h"
#include "NavigationEngineLib/vguidance/VerticalGuidanceSettingsKeys.h"
#include "SharedLib/bus/MessageBus.h"
#include "SharedLib/bus/QueuedMessageHandler.h"
#include "SharedLib/testing/TraceCapture.h"
#include "settings/KeyID.h"

namespace {

using CConfigurationChangeMessage = CSimpleMessage<EConfigurationChange, unsigned int>;
constexpr double kNone = 1e308;

class CChangeReceiver : public CQueuedMessageHandler {
 public:
  using CQueuedMessageHandler::ProcessMessage;
  void ProcessMessage(std::shared_ptr<const CConfigurationChangeMessage> payload) override {
    m_seen.emplace_back(static_cast<int>(payload->GetEvent()), payload->GetParam());
  }
  std::vector<std::pair<int, unsigned int>> Take() {
    while (ProcessNextMessage()) {
    }
    return std::exchange(m_seen, {});
  }

 private:
  std::vector<std::pair<int, unsigned int>> m_seen;
};

// The program's store with the vertical guidance keys declared and a 2D grader registered.
class VerticalGuidanceSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    DeclareVerticalGuidanceSettingsKeys();
    CVerticalGuidanceSettings::ResetDisplaySettingsToDefaults(true);
    SubscribeToMessage<CConfigurationChangeMessage>(&m_receiver);
    m_receiver.Take();
  }
  void TearDown() override { UnsubscribeFromMessage<CConfigurationChangeMessage>(&m_receiver); }

  const CVerticalGuidanceKeys& Keys() const { return GetVerticalGuidanceKeys(); }
  // The distance units of the display, declared when a test first sets them.
  void SetDistanceUnits(int units) {
    store::CKeyID<int> key;
    key.Initialise(store::GetAppSettings(), "Display.Units.Distance", store::MakeIntegerKeyAttributes(1, 0, 5));
    key.SetValue(units, nullptr);
  }

  CRegisteredVerticalGuidanceFakes m_fakes;
  CFakeVerticalGuidanceMachine& m_machine = m_fakes.Machine();
  CVerticalGuidanceSettings m_view;
  CChangeReceiver m_receiver;
  CTraceCapture m_trace;
};

TEST_F(VerticalGuidanceSettingsTest, A2DSystemAndA3DSystemReadTheirOwnMethodAndSources) {
  EXPECT_EQ(m_view.GetVerticalGuidanceMethod(), eVGMLiftLiftLinked);
  EXPECT_EQ(m_view.GetLeftSensorType(), eGuidanceSourceCrossSlope);
  EXPECT_EQ(m_view.GetRightSensorType(), eGuidanceSourceNone);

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
  for (const Case& c : {Case{1, 0.2}, Case{0, 0.6549 / 3.28083333333}, Case{2, 0.6549 / 3.28083989501}}) {
    SetDistanceUnits(c.units);
    m_view.SetCrossSlopeNonFocusInset(0.7, nullptr);
    store::CChangeSet set;
    m_view.SetVerticalGuidanceMethod(eVGM3DFocus, &set);
    set.Commit();
    EXPECT_DOUBLE_EQ(m_view.GetCrossSlopeFocusInset(), c.inset) << c.units;
    EXPECT_EQ(m_view.GetCrossSlopeNonFocusInset(), kNone) << c.units;
  }
  SetDistanceUnits(1);
  m_view.SetVerticalGuidanceMethod(eVGM3DCentre, nullptr);
  // The focus inset is not nullable: its none returns to the default 0.
  EXPECT_EQ(m_view.GetCrossSlopeFocusInset(), 0);
  EXPECT_EQ(m_view.GetCrossSlopeNonFocusInset(), kNone);
}

TEST_F(VerticalGuidanceSettingsTest, LinkedLiftMethodMovesBothLaserLiftOffsets) {
  m_view.SetLeftLaserLiftVerticalOffset(0.05, nullptr);
  EXPECT_EQ(m_view.GetLeftLaserLiftVerticalOffset(), 0.05);
  EXPECT_EQ(m_view.GetRightLaserLiftVerticalOffset(), 0.05);

  // Both written: the right one wins.
  store::CChangeSet both;
  m_view.SetLeftLaserLiftVerticalOffset(0.1, &both);
  m_view.SetRightLaserLiftVerticalOffset(0.3, &both);
  both.Commit();
  EXPECT_EQ(m_view.GetLeftLaserLiftVerticalOffset(), 0.3);

  m_view.SetVerticalGuidanceMethod(eVGMLiftLiftIndependent, nullptr);
  m_view.SetRightLaserLiftVerticalOffset(-0.2, nullptr);
  EXPECT_EQ(m_view.GetLeftLaserLiftVerticalOffset(), 0.3);
}

TEST_F(VerticalGuidanceSettingsTest, AMemoryIndexOutsideItsListIsBroughtBackToTheFirstEntry) {
  for (int index : {5, 2, -1}) {
    Keys().DepthMemory.SetValue("1:0.1:0.2", nullptr);
    m_view.SetCurrentDepthMemoryIndex(index, nullptr);
    EXPECT_EQ(m_view.GetCurrentDepthMemoryIndex(), 0) << index;
    EXPECT_EQ(m_view.GetCurrentDepthMemoryValue(), 0.1) << index;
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
  EXPECT_EQ(ParseMemoryText("").m_values, std::vector<double>{0});
  EXPECT_EQ(ParseMemoryText("3").m_values, std::vector<double>{0});
  EXPECT_EQ(ParseMemoryText("0:x:1.5").m_values, (std::vector<double>{0, 1.5}));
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
  quiet.SetNotify(false);
  quiet.Commit();
  ASSERT_EQ(m_view.GetCurrentDualSlopeMemoryIndex(), 4);
  EXPECT_EQ(m_view.GetCurrentDualSlopeMemory(), std::make_pair(0.0, 0.0));
  EXPECT_EQ(m_view.GetCurrentDualSlopeMemory(), std::make_pair(0.0, 0.0));
  EXPECT_EQ(m_trace.Count("dual slope memory index 4 is outside"), 1u);
}

TEST_F(VerticalGuidanceSettingsTest, CommitsPublishTheGuidanceAndMemoryChanges) {
  m_view.Set3DVerticalOffset(0.5, nullptr);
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
  EXPECT_EQ(std::count(seen.begin(), seen.end(), std::make_pair(55, 0u)), 2);
}

TEST_F(VerticalGuidanceSettingsTest, AViewMadeForARevisionKeepsItsValues) {
  m_view.SetTargetCrossSlope(0.02, nullptr);
  const std::shared_ptr<CVerticalGuidanceSettings> then = m_view.Snapshot();
  m_view.SetTargetCrossSlope(0.04, nullptr);
  EXPECT_EQ(then->GetTargetCrossSlope(), 0.02);
  EXPECT_EQ(m_view.GetTargetCrossSlope(), 0.04);
  then->Rebind();
  EXPECT_EQ(then->GetTargetCrossSlope(), 0.04);
  EXPECT_EQ(CVerticalGuidanceSettings(0).GetRevision(), CVerticalGuidanceSettings::kLatest);
  // Method 11 guides to a constant elevation: no cross slope whatever is stored.
  m_view.SetVerticalGuidanceMethod(eVGMLift, nullptr);
  EXPECT_EQ(m_view.GetEffectiveTargetCrossSlope(), 0);
}

TEST_F(VerticalGuidanceSettingsTest, GuidancePointsFollowTheMethodAndTheInsets) {
  m_machine.m_b3DSystem = true;
  double first = 0, second = 0;
  EXPECT_EQ(m_view.GetGuidancePointInsets(3.6, &first, &second), 1);
  EXPECT_DOUBLE_EQ(first, 1.8);

  store::CChangeSet set;
  m_view.SetVerticalGuidanceMethod(eVGM3DTips, &set);
  set.Commit();
  EXPECT_EQ(m_view.GetGuidancePointInsets(3.6, &first, &second), 2);
  EXPECT_DOUBLE_EQ(first, 0.2);
  EXPECT_DOUBLE_EQ(second, 0.2);

  // One custom point inset from the focus: on a left focus the inset is measured from the right
  // tip, so the first point lies at width minus inset.
  m_view.SetVerticalGuidanceMethod(eVGM3DCustomOne, nullptr);
  m_view.SetCrossSlopeFocusInset(0.5, nullptr);
  m_machine.m_nBladeFocus = 0;
  EXPECT_EQ(m_view.GetGuidancePointInsets(3.6, &first, &second), 1);
  EXPECT_DOUBLE_EQ(first, 3.1);
  m_machine.m_nBladeFocus = 1;
  EXPECT_EQ(m_view.GetGuidancePointInsets(kNone, &first, &second), 1);
  EXPECT_DOUBLE_EQ(first, 0.5);

  C3DCoord p1, p2;
  ASSERT_EQ(m_view.GetGuidancePointPositions({0, 0, 1}, {4, 0, 1}, &p1, &p2), 1);
  EXPECT_DOUBLE_EQ(p1.x, 0.5);
  EXPECT_EQ(m_view.GetGuidancePointPositions({kNone, 0, 1}, {4, 0, 1}, &p1, &p2), 0);

  // The 3D method key holds 0 to 7: a 2D method written on a 3D system returns it to method 0.
  m_view.SetVerticalGuidanceMethod(eVGMLift, nullptr);
  EXPECT_EQ(m_view.GetVerticalGuidanceMethod(), eVGM3DCentre);
  m_machine.m_b3DSystem = false;
  m_view.SetVerticalGuidanceMethod(eVGMLift, nullptr);
  EXPECT_EQ(m_view.GetGuidancePointInsets(3.6, &first, &second), 0);
  EXPECT_DOUBLE_EQ(m_view.GetGuidanceCentreOffset(3.6), 1.8);
}

}  // namespace
