/*
 * Checks the words, numbers, units and indicators that information lines show for known messages
 * and settings. A test publishes a message with Keep, and Show then refreshes the line set and
 * updates the line, so the value goes through the same messages a running screen would read. The
 * message records are reached through static calls and outlive a fixture, which is why its
 * destructor empties the ones the tests fill. Several tests change a message after publishing it;
 * this works because the record shares the object instead of copying it.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Kelvor/machine/Machine.h"
#include "Kelvor/machine/testing/MachineTestRegistry.h"
#include "Kelvor/runscreen/DisplayLineSet.h"
#include "Kelvor/runscreen/InfoScreenTextLines.h"
#include "Kelvor/runscreen/KelvorInfoScreenDisplayLine.h"
#include "NavigationEngineLib/guidance/HorizontalGuidanceParameters.h"
#include "NavigationEngineLib/guidance/VerticalGuidanceParameters.h"
#include "NavigationEngineLib/testing/FakeVerticalGuidanceSettings.h"
#include "SharedLib/position/MachinePosition.h"
#include "SharedLib/position/MachinePositionStatus.h"
#include "SharedLib/testing/TraceCapture.h"
#include "SharedLib/threads/LatestMessage.h"
#include "SharedLib/time/DrivenTickClock.h"
#include "SharedLib/ui/testing/ToolkitScreen.h"
#include "ShellLib/runscreen/InformationDisplayWindow.h"
#include "settings/AppSettings.h"
#include "settings/KeyID.h"
#include "settings/schema/CommonSections.h"
#include "settings/schema/SensorSections.h"

namespace {

// T is named at the calls because it cannot be deduced from nullptr or from a pointer to a
// non-const or derived message.
template <class T>
void Keep(std::shared_ptr<const T> message) {
  using Reader = SubscribeMessage::GetLatest<T>;
  // Message and tick change under one lock, so a reader holding it cannot pair a new message with
  // an old tick.
  std::lock_guard<CCriticalSection> guard(Reader::GetLock());
  Reader::GetRecord().m_pMessage = std::move(message);
  Reader::GetRecord().m_dwTick = GetCurrentTickCount();
}

std::shared_ptr<CMachinePositionStatus> Status(int horizontal, int vertical) {
  auto status = std::make_shared<CMachinePositionStatus>();
  status->SetAccuracy(horizontal, vertical);
  return status;
}

class InfoLineWordsCheckTest : public ::testing::Test {
 protected:
  InfoLineWordsCheckTest() {
    m_settings->Set({0, 2, 2, false, 0});
    // The lambda captures the fixture and returns the current m_settings, so the line set must not
    // outlive the fixture.
    m_lines = std::make_unique<CDisplayLineSet>([this] { return m_settings; });
    EnsureInfoScreenFonts();
    RecreateMachine();
  }
  ~InfoLineWordsCheckTest() override {
    Keep<CMachinePosition>(nullptr);
    Keep<CMachinePositionStatus>(nullptr);
    Keep<CVerticalGuidanceParameters>(nullptr);
    Keep<CHorizontalGuidanceParameters>(nullptr);
  }
  std::shared_ptr<CInfoScreenDisplayLine> Line(int item) {
    auto line = CreateInfoLine(m_lines.get(), item);
    EXPECT_TRUE(line) << item;
    return line;
  }
  std::string Show(CInfoScreenDisplayLine& line) {
    // The refresh comes first because lines such as the speed line read their message from the
    // line set, not from the record that Keep fills.
    m_lines->RefreshLatest();
    line.Update();
    return line.GetValue();
  }
  std::shared_ptr<CMachinePosition> Position() {
    auto position = std::make_shared<CMachinePosition>(GetCurrentTickCount(), 0);
    // The speed line shows a number only for a position whose status has high horizontal accuracy.
    position->SetStatus(Status(4, 5));
    position->LeftPosition = C3DCoord{100, 200, 30};
    return position;
  }

  // Declared first, so the driven clock is in place before the other members are built and is
  // destroyed after them.
  CDrivenTickClock m_clock;
  CTraceCapture m_trace;
  CMachineTestRegistry m_registry{23};
  ui::testing::CToolkitScreen m_screen{1};
  std::shared_ptr<CFakeVerticalGuidanceSettings> m_settings = std::make_shared<CFakeVerticalGuidanceSettings>();
  // Declared last and so destroyed first, while the settings, screen and registry it was built on
  // still exist.
  std::unique_ptr<CDisplayLineSet> m_lines;
};

TEST_F(InfoLineWordsCheckTest, CompactionModeGearAndVibrationFromTheStateWord) {
  struct Case {
    int item;
    int32_t state;
    const char* value;
  };
  // The overlapping bits fix the order of the tests: 0xC has bits 8 and 4 set and reads "Neutral",
  // and 0x3 has bits 1 and 2 set and reads "Auto". The vibration case has bit 16 set and still
  // reads "OFF", because outside the compactor family the compaction setting counts as 0.
  const Case cases[] = {
      {eCompactionGear, 0x8, "Neutral"}, {eCompactionGear, 0xC, "Neutral"}, {eCompactionGear, 0x4, "Forward"},
      {eCompactionGear, 0x0, "Reverse"}, {eCompactionMode, 0x3, "Auto"},    {eCompactionMode, 0x2, "Manual"},
      {eCompactionMode, 0x0, "Off"},     {eCompactionVibe, 0x10, "OFF"},  // not a compactor
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.item << " state " << c.state);
    auto position = std::make_shared<CCompactorMachinePosition>(GetCurrentTickCount());
    position->m_anCompactionState[0] = c.state;
    // Stored under the base type, as the line looks for the compactor record with a dynamic_cast
    // on the latest position.
    Keep<CMachinePosition>(position);
    auto line = Line(c.item);
    EXPECT_EQ(Show(*line), c.value);
  }
}

TEST_F(InfoLineWordsCheckTest, PositionStatusNamesTheAccuracy) {
  auto line = Line(eMachinePositionStatus);
  EXPECT_EQ(line->GetLabel(), "Position Status");
  EXPECT_EQ(Show(*line), "");  // no status
  Keep<CMachinePositionStatus>(Status(4, 5));
  EXPECT_EQ(Show(*line), "High Accuracy");
  auto low = Status(3, 3);
  // A sensor status of 3 is above the limit of 2 and ends "High Accuracy"; only then do the
  // accuracy levels decide between the other two texts.
  low->SetSensorStatus(0, 3);
  Keep<CMachinePositionStatus>(low);
  EXPECT_EQ(Show(*line), "Low Accuracy");
  auto none = Status(2, 3);
  none->SetSensorStatus(0, 3);
  Keep<CMachinePositionStatus>(none);
  EXPECT_EQ(Show(*line), "No Position");
}

TEST_F(InfoLineWordsCheckTest, SpeedInEachUnit) {
  store::CKeyID<int> units;
  ASSERT_TRUE(units.Find(store::GetAppSettings(), "Display.Units.Speed"));
  // The key belongs to the application settings and not to the fixture, so the old unit is kept
  // and written back at the end.
  const int before = units.GetValue();
  auto line = Line(eSpeed);
  auto position = Position();
  position->VelocityHorizontalSize = 0.6;
  position->VelocityVerticalSize = 0.8;  // 1 m/s
  Keep<CMachinePosition>(position);
  struct Case {
    int kind;
    const char* units;
    const char* value;
  };
  // The two foot units differ only in the last digit: 196.8504 rounds to 196.9, while
  // 196.8499999998 rounds to 196.8.
  for (const Case& c : {Case{0, "mph", "2.2"}, Case{1, "km/h", "3.6"}, Case{2, "m/min", "60.0"},
                        Case{3, "ft/min", "196.9"}, Case{4, "FT/min", "196.8"}}) {
    SCOPED_TRACE(c.units);
    units.SetValue(c.kind, nullptr);
    // The line keeps its unit text and factor, so a changed key shows only after ApplyUnits.
    line->ApplyUnits();
    EXPECT_EQ(line->GetUnits(), c.units);
    EXPECT_EQ(Show(*line), c.value);
  }
  std::string record;
  line->Describe(&record);
  // The final 3 is the position of the decimal point in "196.8".
  EXPECT_EQ(record, "TEXTLINE=eSpeed,\"FT/min\",\"Speed\",\"196.8\",3");
  units.SetValue(before, nullptr);
}

TEST_F(InfoLineWordsCheckTest, CorrectionsPointLeftForNegativeAndShowTheMagnitude) {
  auto left = Line(eLeftCorrection);
  auto right = Line(eRightCorrection);
  EXPECT_EQ(left->GetLabel(), "Offline L");
  EXPECT_EQ(right->GetLabel(), "Offline R");
  auto h = std::make_shared<CHorizontalGuidanceParameters>(GetCurrentTickCount(), 0.0, 64000u);
  h->m_bValid = true;
  h->m_dLeftCorrection = -0.25;
  // Rounds to 0.00, and a correction shown as zero must not point to a side.
  h->m_dRightCorrection = 0.004;
  Keep<CHorizontalGuidanceParameters>(h);
  EXPECT_EQ(Show(*left), "0.25");
  EXPECT_EQ(static_cast<CLineWithIndicator&>(*left).GetIndicator(), kIndicatorLeft);
  EXPECT_EQ(Show(*right), "0.00");
  EXPECT_EQ(static_cast<CLineWithIndicator&>(*right).GetIndicator(), "");
  // Changes the message already published, so no second Keep is needed.
  h->m_dRightCorrection = 0.25;
  EXPECT_EQ(Show(*right), "0.25");
  EXPECT_EQ(static_cast<CLineWithIndicator&>(*right).GetIndicator(), kIndicatorRight);
}

TEST_F(InfoLineWordsCheckTest, CutAdjustShowsTheLargerOvercutOrNA) {
  auto line = Line(eOvercutProtection);
  EXPECT_EQ(line->GetLabel(), "Cut Adjust");
  auto g = std::make_shared<CVerticalGuidanceParameters>(nullptr, nullptr, GetCurrentTickCount());
  Keep<CVerticalGuidanceParameters>(g);
  EXPECT_EQ(Show(*line), "N/A");
  g->m_dLeftOvercut = -0.12;
  g->m_dRightOvercut = 0.05;
  // The larger value is meant with its sign: 0.05 wins over -0.12 although its magnitude is
  // smaller.
  EXPECT_EQ(Show(*line), "0.05");
  // 1e308 marks an absent value here, which leaves the left side as the only candidate.
  g->m_dRightOvercut = 1e308;
  EXPECT_EQ(Show(*line), "-0.12");
}

TEST_F(InfoLineWordsCheckTest, GPSAccuracyModeNamesTheSetting) {
  auto line = Line(eGPSAccuracyMode);
  for (auto [mode, text] : {std::pair{0, "Fine"}, {1, "Medium"}, {2, "Coarse"}}) {
    // The line reads the mode at each update, so one line object serves all three cases.
    WriteByte(ESection::eGPS, regid::GPS::GPSAccuracyCurrentMode, static_cast<BYTE>(mode), eLogNever);
    EXPECT_EQ(Show(*line), text) << mode;
  }
}

TEST_F(InfoLineWordsCheckTest, TheCentreCutFillIsLabelledCentre) {
  auto line = Line(eCutFill);
  EXPECT_EQ(line->GetLabel(), "Cut/Fill Center");
  auto g = std::make_shared<CVerticalGuidanceParameters>(nullptr, nullptr, GetCurrentTickCount());
  g->m_dRightCutFill = -0.2;
  Keep<CVerticalGuidanceParameters>(g);
  EXPECT_EQ(Show(*line), "0.20");
  // The sign moves into the label: -0.2 reads as a cut of 0.20. Without guidance the label must
  // return to its neutral wording, as checked below.
  EXPECT_EQ(line->GetLabel(), "Cut Center");
  Keep<CVerticalGuidanceParameters>(nullptr);
  EXPECT_EQ(Show(*line), "");
  EXPECT_EQ(line->GetLabel(), "Cut/Fill Center");
  EXPECT_EQ(static_cast<CLineWithIndicator&>(*line).GetIndicatorColour(), CLineWithIndicator::eBlack);
}

TEST_F(InfoLineWordsCheckTest, SlopeUnitsKindsGiveTheirUnitsTextAndRecord) {
  auto line = Line(eMachinePitch);
  auto& slope = static_cast<CGenericSlopeLine&>(*line);
  // Indexed by unit kind. Kinds 0 and 5 have no unit text; 3 and 6 give the degree sign in UTF-8.
  const char* const texts[] = {"", "%", "%", "\xC2\xB0", "%", "", "\xC2\xB0"};
  for (int kind = 0; kind < 7; ++kind) {
    slope.SetSlopeUnits(kind);
    EXPECT_EQ(line->GetUnits(), texts[kind]) << kind;
  }
  std::string record;
  line->Describe(&record);
  // Cuts the record after its last quote, leaving the numeric tail; its 6 is the last kind the
  // loop set.
  EXPECT_EQ(record.substr(record.rfind('"') + 1), ",6,1");
}

TEST(RemainingRecordingTimeWordsTest, WholeHoursAreNeverRoundedUp) {
  // Inverts the formatter's sum: a reserve of 409600 bytes, then 5000 bytes for each minute.
  auto bytesForMinutes = [](unsigned long long minutes) { return 409600ull + minutes * 5000ull; };
  EXPECT_EQ(FormatRemainingRecordingTime(409601), "< 0.5");
  EXPECT_EQ(FormatRemainingRecordingTime(bytesForMinutes(60)), "1.0");
  EXPECT_EQ(FormatRemainingRecordingTime(bytesForMinutes(209)), "3.0");  // 3 h 29 min
  EXPECT_EQ(FormatRemainingRecordingTime(bytesForMinutes(210)), "3.5");
  // Exactly 99999 hours is not yet above the upper limit, so it is still printed as a number.
  EXPECT_EQ(FormatRemainingRecordingTime(bytesForMinutes(99999ull * 60)), "99999.0");
}

}  // namespace
