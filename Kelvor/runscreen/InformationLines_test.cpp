/*
 * Checks what the information lines show for given messages, settings and machine types. A test
 * puts messages in the latest-value records, lets the display line set take its snapshot and then
 * updates a line, whose value, label, units and indicator are compared. An empty value means there
 * is nothing to show. Time is driven by hand, so records age without waiting, and the fixture
 * empties records when a test ends because they outlive it. Further tests cover the number
 * formatter, the distance steps, the fonts and the recording time on their own.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <mutex>
#include <string>

#include "Kelvor/machine/Machine.h"
#include "Kelvor/machine/MachineQueries.h"
#include "Kelvor/machine/testing/MachineTestRegistry.h"
#include "Kelvor/position/GPSInfo.h"
#include "Kelvor/runscreen/DisplayLineSet.h"
#include "Kelvor/runscreen/InfoScreenTextLines.h"
#include "Kelvor/runscreen/KelvorInfoScreenDisplayLine.h"
#include "NavigationEngineLib/avoidance/NearestAvoidZoneDistance.h"
#include "NavigationEngineLib/guidance/DesignPlaneParameters.h"
#include "NavigationEngineLib/guidance/HorizontalGuidanceParameters.h"
#include "NavigationEngineLib/guidance/ReachGuidanceParameters.h"
#include "NavigationEngineLib/guidance/StationingAndOffset.h"
#include "NavigationEngineLib/guidance/VerticalGuidanceParameters.h"
#include "NavigationEngineLib/paging/ReferenceSurfaceList.h"
#include "NavigationEngineLib/testing/FakeVerticalGuidanceMachine.h"
#include "NavigationEngineLib/testing/FakeVerticalGuidanceSettings.h"
#include "NavigationEngineLib/vguidance/VerticalGuidanceSettingsKeys.h"
#include "SharedLib/bus/Message.h"
#include "SharedLib/position/MachinePosition.h"
#include "SharedLib/position/MachinePositionStatus.h"
#include "SharedLib/testing/TraceCapture.h"
#include "SharedLib/threads/LatestMessage.h"
#include "SharedLib/time/DrivenTickClock.h"
#include "SharedLib/ui/testing/ToolkitScreen.h"
#include "ShellLib/runscreen/InformationDisplayWindow.h"
#include "devices/iomanager/CANSensorDiagnostics.h"
#include "devices/sensors/CompactionMessages.h"
#include "devices/sensors/LiftSensorData.h"
#include "settings/AppSettings.h"
#include "settings/KeyID.h"
#include "settings/schema/CommonSections.h"
#include "settings/schema/SensorSections.h"

namespace {

// Turns the degrees written in the tables into the radians that positions hold.
constexpr double kPi = 3.14159265358979323846;

// Puts a message in the latest-value record of its type as the store does, at the tick now.
template <class T>
void Keep(std::shared_ptr<const T> message) {
  using Reader = SubscribeMessage::GetLatest<T>;
  // The record keeps the pointer and not a copy, so a test that changes the object afterwards also
  // changes what the next refresh finds.
  std::lock_guard<CCriticalSection> guard(Reader::GetLock());
  Reader::GetRecord().m_pMessage = std::move(message);
  Reader::GetRecord().m_dwTick = GetCurrentTickCount();
}
template <class T>
void Forget() {
  // The type has to be named, as nothing can be deduced from nullptr.
  Keep<T>(nullptr);
}

std::shared_ptr<CMachinePositionStatus> Status(int horizontal, int vertical) {
  auto status = std::make_shared<CMachinePositionStatus>();
  // Horizontal accuracy 4 counts as high in these tests and 3 does not.
  status->SetAccuracy(horizontal, vertical);
  return status;
}

// A position with high horizontal accuracy at (easting 100, northing 200, elevation 30).
std::shared_ptr<CMachinePosition> Position(int horizontal = 4) {
  // The tick of now makes the position fresh; it grows old only when a test advances the clock.
  auto position = std::make_shared<CMachinePosition>(GetCurrentTickCount(), 0);
  position->SetStatus(Status(horizontal, 5));
  position->LeftPosition = C3DCoord{100, 200, 30};
  return position;
}

class InformationLinesTest : public ::testing::Test {
 protected:
  InformationLinesTest() {
    m_settings->Set({0, 2, 2, false, 0});
    m_lines = std::make_unique<CDisplayLineSet>([this] { return m_settings; });
    EnsureInfoScreenFonts();
  }
  ~InformationLinesTest() override {
    // A message left behind would show up in the next test. A test that keeps a type not listed
    // here has to empty that record itself, as the station test does.
    Forget<CMachinePosition>();
    Forget<CMachinePositionStatus>();
    Forget<CVerticalGuidanceParameters>();
    Forget<CHorizontalGuidanceParameters>();
    Forget<CReachGuidanceParameters>();
    Forget<CNearestAvoidZoneDistance>();
    Forget<CGPSInfo>();
    Forget<CCompactionData>();
    Forget<CReferenceSurfaceList>();
    Forget<CCANSensorDiagnostics>();
  }
  // The item must have a line type: a null line fails the expectation but is still returned, and
  // the callers dereference it.
  std::shared_ptr<CInfoScreenDisplayLine> Line(int item) {
    auto line = CreateInfoLine(m_lines.get(), item);
    EXPECT_TRUE(line) << item;
    return line;
  }
  // Refreshes the snapshot and updates the line, as a paint does.
  std::string Show(CInfoScreenDisplayLine& line) {
    // The order matters: a line reads the set's snapshot, so an update before the refresh would
    // show the previous messages.
    m_lines->RefreshLatest();
    line.Update();
    return line.GetValue();
  }
  // Keeps a new vertical guidance record, which the caller may still fill in.
  std::shared_ptr<CVerticalGuidanceParameters> KeepVertical() {
    // The record and the caller share this object, so fields filled in after the return still
    // count, provided that happens before the next update.
    auto g = std::make_shared<CVerticalGuidanceParameters>(nullptr, nullptr, GetCurrentTickCount());
    Keep<CVerticalGuidanceParameters>(g);
    return g;
  }
  void KeepCutFill(double left, double right) {
    auto g = KeepVertical();
    g->m_dLeftCutFill = left;
    g->m_dRightCutFill = right;
  }

  // Declared first, so it is there before anything that reads the tick and stays until the other
  // members have gone. Tests age records by advancing it.
  CDrivenTickClock m_clock;
  CTraceCapture m_trace;
  ui::testing::CToolkitScreen m_screen{1};
  std::shared_ptr<CFakeVerticalGuidanceSettings> m_settings = std::make_shared<CFakeVerticalGuidanceSettings>();
  std::unique_ptr<CDisplayLineSet> m_lines;
};

// --- framework ------------------------------------------------------------------------------------

TEST(InfoScreenDoubleFormatterTest, TheResolutionGivesDecimalsRoundingStepAndZeroThreshold) {
  struct Case {
    double step;
    int decimals, roundingStep;
    double zero;
  };
  // The rounding step counts units of the last decimal: 0.05 has two decimals and a step of 5
  // hundredths. The zero threshold is half the resolution, so 0.05 gives 0.025. A whole resolution
  // such as 2 has no decimals and a rounding step of 1.
  for (const Case& c : {Case{0.05, 2, 5, 0.025}, Case{0.001, 3, 1, 0.0005}, Case{2, 0, 1, 1}, Case{0.01, 2, 1, 0.005},
                        Case{0.1, 1, 1, 0.05}}) {
    SCOPED_TRACE(c.step);
    CInfoScreenDoubleFormatter formatter;
    formatter.SetResolution(c.step);
    EXPECT_EQ(formatter.m_nMaxDecimals, c.decimals);
    EXPECT_EQ(formatter.m_nMinDecimals, c.decimals);
    EXPECT_EQ(formatter.m_nRoundingStep, c.roundingStep);
    EXPECT_DOUBLE_EQ(formatter.GetZeroThreshold(), c.zero);
  }
  CInfoScreenDoubleFormatter fives;
  fives.SetResolution(0.05);
  // 0.03 / 0.05 is 0.6 and rounds to one step, 0.05. 0.12 / 0.05 is 2.4 and rounds to two steps,
  // 0.10.
  EXPECT_EQ(fives.Format(0.03), "0.05");
  EXPECT_EQ(fives.Format(0.12), "0.10");
}

TEST(DistanceResolutionTest, ItemsUnitsAccuracyPrecisionAndMethodDecideTheStep) {
  struct Case {
    int item, unit;
    bool high, is3D, precision;
    int mast;
    double step;
  };
  // Unit 0 is US survey feet, 1 metres and 2 international feet. The conditions add up: cut/fill
  // in metres starts at 0.01, high accuracy makes it 0.001 and the precision flag brings it back
  // to 0.01. In US survey feet high accuracy takes the same item from 0.05 to 0.01 instead.
  const Case cases[] = {
      {12, 1, false, false, false, 0, 0.01},   // cut/fill in metres
      {12, 1, true, false, false, 0, 0.001},   // a decimal more with high accuracy
      {12, 0, false, false, false, 0, 0.05},   // US survey feet coarsen it
      {12, 0, true, false, false, 0, 0.01},    //
      {12, 1, true, false, true, 0, 0.01},     // the precision flag takes one back
      {3, 1, true, true, false, 0, 0.001},     // elevation, 3D and high accuracy
      {3, 1, true, false, false, 0, 0.01},     // 2D
      {3, 1, false, false, true, 0, 0.1},      // precision on an elevation
      {5, 1, false, false, false, 3, 0.001},   // offsets follow the mast sensor type
      {5, 1, false, false, false, 2, 0.01},    //
      {21, 1, false, false, false, 0, 0.001},  // horizontal accuracy
      {22, 1, false, false, true, 0, 0.01},    // vertical accuracy with precision
      {22, 2, false, false, false, 0, 0.01},   // in international feet
      {1, 1, false, false, false, 0, 0.01},    // northing
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "item " << c.item << " unit " << c.unit);
    EXPECT_DOUBLE_EQ(GetDistanceResolution(c.item, c.unit, c.high, c.is3D, c.precision, c.mast), c.step);
  }
}

TEST_F(InformationLinesTest, ChangingDigitsKeepOneValueFontEntryAndSignsMakeAnother) {
  CInfoScreenFontManager fonts;
  // The cache is static, so entries from earlier tests would spoil the counts below.
  CInfoScreenFontManager::ClearCache();
  const RECT rect{0, 0, 100, 30};
  const int first = fonts.ValueFont("12.34", rect);
  EXPECT_EQ(CInfoScreenFontManager::GetCacheSize(), 1u);
  // 12.34 and 98.76 have the same shape, so a value whose digits change all the time finds its
  // font in the cache. Without that the cache would grow with each new number.
  EXPECT_EQ(fonts.ValueFont("98.76", rect), first);
  EXPECT_EQ(CInfoScreenFontManager::GetCacheSize(), 1u);
  fonts.ValueFont("-12.34", rect);
  EXPECT_EQ(CInfoScreenFontManager::GetCacheSize(), 2u);
  // A word with lower-case letters needs its full height; capitals and digits only the capital
  // height, so they may get a larger font in the same rectangle.
  const RECT low{0, 0, 200, 14};
  EXPECT_GE(fonts.ValueFont("YES", low), fonts.ValueFont("Yes", low));
  EXPECT_GE(fonts.ValueFont("1.25", low), fonts.ValueFont("Yes", low));
  EXPECT_GE(fonts.ValueFont("1.25", low), kInfoValueFontFirst);
}

TEST_F(InformationLinesTest, TextsTooBigForTheirRectangleAreLoggedAndUseTheSmallestFont) {
  CInfoScreenFontManager fonts;
  const RECT tiny{0, 0, 5, 5};
  // A rectangle too small for any font still gets one, the first and smallest of its range, so a
  // caller does not have to deal with a missing font.
  EXPECT_EQ(fonts.LabelFont("Cut/Fill Left (m)", tiny), kInfoLabelFontFirst);
  EXPECT_EQ(fonts.IndicatorFont(kIndicatorUp, tiny), kInfoIndicatorFontFirst);
  EXPECT_TRUE(
      m_trace.Contains("CInfoScreenFontManager::LabelFont() Display string Cut/Fill Left (m) is too big for "
                       "available display rect w:5 h:5"));
  EXPECT_TRUE(m_trace.Contains("CInfoScreenFontManager::IndicatorFont() Display string"));
  EXPECT_TRUE(m_trace.Contains("Adding font eTextTileIndicatorFont1 for indicator display rect w:5 h:5"));
  EXPECT_EQ(GetInfoScreenFontName(33), "eTextTileValueFont14");
  // A number outside the known fonts gives this fixed text instead of failing.
  EXPECT_EQ(GetInfoScreenFontName(40), "not a Info. Screen font !!!");
}

TEST_F(InformationLinesTest, LayoutRecordsQuoteTheirTextsAndParseBack) {
  auto line = Line(eCutFillLeft);
  KeepCutFill(0.03, kInfoNoValue);
  Show(*line);
  std::string record;
  line->Describe(&record);
  // Without settings there is no on-grade tolerance: the value counts as on grade (green).
  EXPECT_EQ(record, "TEXTLINE=eCutFillLeft,\"m\",\"Fill Left\",\"0.03\",1,\"\\x9650#\",eGreen");
  // Quotation marks, tabs and line breaks are escaped, so a text cannot end its field or its
  // record early.
  EXPECT_EQ(QuoteLayoutText("a\"b\tc\nd"), "\"a\\\"b\\tc\\nd\"");

  // Parse takes a record without the TEXTLINE= prefix, and with ||| around the texts where
  // Describe writes quotation marks.
  std::string text = "eCutFillLeft,|||ft|||,|||Cut Left|||,|||0.10|||,2,|||x|||,eRed\n";
  line->Parse(&text);
  EXPECT_EQ(line->GetUnits(), "ft");
  EXPECT_EQ(line->GetLabel(), "Cut Left");
  EXPECT_EQ(line->GetValue(), "0.10");
  EXPECT_EQ(static_cast<CLineWithIndicator&>(*line).GetIndicatorColour(), CLineWithIndicator::eRed);
  // Parse cuts what it has read off the front of the string and stops at the line break, which is
  // left for the caller.
  EXPECT_EQ(text, "\n");
}

// --- cut/fill -------------------------------------------------------------------------------------------

TEST_F(InformationLinesTest, CutFillShowsSenseByArrowLabelAndColour) {
  CMachineTestRegistry registry(23);
  // Both thresholds are 0.02, so 0.004 is on grade while 0.03 is a fill or a cut.
  WriteDouble(ESection::eGradeTolerance, regid::GradeTolerance::GradeToleranceThreshold, 0.02, eLogNever);
  WriteDouble(ESection::eLightbars, regid::Lightbars::VerticalThreshold, 0.02, eLogNever);
  struct Case {
    int item;
    double left, right;
    const char* value;
    const char* label;
    const char* indicator;
    int colour;
  };
  // The sign picks the sense and the value shows the magnitude: -0.03 reads 0.03 with Cut Left, a
  // down arrow and red. Item 18 shows 0.10 when the sides are 0.10 and -0.05, and uses the right
  // side when the left has no value. Item 12 does not borrow from the other side, so 0.2 on the
  // right leaves it empty and black.
  const Case cases[] = {
      {12, 0.004, kInfoNoValue, "0.00", "Cut/Fill Left", "", CLineWithIndicator::eGreen},
      {12, 0.03, kInfoNoValue, "0.03", "Fill Left", kIndicatorUp, CLineWithIndicator::eBlue},
      {12, -0.03, kInfoNoValue, "0.03", "Cut Left", kIndicatorDown, CLineWithIndicator::eRed},
      {13, kInfoNoValue, -0.05, "0.05", "Cut Right", kIndicatorDown, CLineWithIndicator::eRed},
      {18, 0.10, -0.05, "0.10", "Fill Center", kIndicatorUp, CLineWithIndicator::eBlue},
      {18, kInfoNoValue, -0.05, "0.05", "Cut Center", kIndicatorDown, CLineWithIndicator::eRed},
      {12, kInfoNoValue, 0.2, "", "Cut/Fill Left", "", CLineWithIndicator::eBlack},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.item << " " << c.left << " " << c.right);
    auto line = Line(c.item);
    KeepCutFill(c.left, c.right);
    EXPECT_EQ(Show(*line), c.value);
    const auto& cutFill = static_cast<CLineWithIndicator&>(*line);
    EXPECT_EQ(line->GetLabel(), c.label);
    EXPECT_EQ(cutFill.GetIndicator(), c.indicator);
    EXPECT_EQ(cutFill.GetIndicatorColour(), c.colour);
    EXPECT_EQ(line->GetUnits(), "m");
  }
  Forget<CVerticalGuidanceParameters>();
  auto line = Line(eCutFillLeft);
  EXPECT_EQ(Show(*line), "");  // drawn as "N/A"
  EXPECT_EQ(line->GetLabel(), "Cut/Fill Left");
}

// The design elevation is that under the blade focus (0 the left tip, 1 the right tip, 2 the
// centre; the record keeps centre, left, right), shown for guidance on a plane of the design
// (result 1) and not for the fixed planes of the valve test and the excavator benches (2) or
// where no plane is made (4).
TEST_F(InformationLinesTest, TheDesignElevationIsThatUnderTheFocusOnThePlaneOfTheDesign) {
  CMachineTestRegistry registry(23);
  struct Case {
    int result, focus;
    const char* shown;
  } cases[] = {
      {1, 0, "101.23"}, {1, 1, "102.50"}, {1, 2, "99.00"}, {1, 3, ""}, {2, 0, ""}, {4, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "result " << c.result << " focus " << c.focus);
    auto plane = std::make_shared<CDesignPlaneParameters>(GetCurrentTickCount());
    plane->m_nResult = c.result;
    std::shared_ptr<CMachinePosition> position = Position();
    position->m_nBladeFocus = c.focus;
    auto g = std::make_shared<CVerticalGuidanceParameters>(plane, position, GetCurrentTickCount());
    // Focus 0 reads index 1, so 101.234 is shown as 101.23; focus 1 reads index 2 and focus 2
    // reads index 0. Focus 3 names no point of the blade and gives an empty value even with result
    // 1.
    g->m_adDesignElevation[0] = 99.0;
    g->m_adDesignElevation[1] = 101.234;
    g->m_adDesignElevation[2] = 102.5;
    Keep<CVerticalGuidanceParameters>(g);
    Keep<CMachinePosition>(position);
    auto line = Line(eDesignElevation);
    EXPECT_EQ(Show(*line), c.shown);
  }
}

TEST_F(InformationLinesTest, HighAccuracyAddsADecimalInTheSamePaint) {
  auto line = Line(eCutFillLeft);
  KeepCutFill(0.0312, kInfoNoValue);
  Keep<CMachinePositionStatus>(Status(3, 3));
  EXPECT_EQ(Show(*line), "0.03");
  Keep<CMachinePositionStatus>(Status(4, 5));
  // The same line is used without ApplyUnits, so the step has to follow the accuracy at the update
  // itself: 0.0312 reads 0.03 in steps of 0.01 and 0.031 in steps of 0.001.
  EXPECT_EQ(Show(*line), "0.031");
}

TEST_F(InformationLinesTest, USSurveyFeetChangeTheUnitsTheFactorAndTheStep) {
  CMachineTestRegistry registry(23);
  auto line = Line(eCutFillLeft);
  KeepCutFill(0.1234, kInfoNoValue);
  EXPECT_EQ(Show(*line), "0.12");
  store::CKeyID<int> units;
  // Stops here if the key is not found, since the restore below needs a value that was really
  // read.
  ASSERT_TRUE(units.Find(store::GetAppSettings(), "Display.Units.Distance"));
  const int before = units.GetValue();
  // The store and the shared unit formats outlive the test: leave both as found.
  struct CRestore {
    const store::CKeyID<int>& key;
    int value;
    CInfoScreenDisplayLine& line;
    // Runs on every way out of the test, a failed ASSERT included. The setting goes back first,
    // because ApplyUnits then takes the units from it.
    ~CRestore() {
      key.SetValue(value, nullptr);
      line.ApplyUnits();
    }
  } restore{units, before, *line};
  units.SetValue(0, nullptr);
  line->ApplyUnits();  // what event 15 does
  EXPECT_EQ(line->GetUnits(), "FT");
  // A metre is 3937 / 1200 US survey feet.
  EXPECT_DOUBLE_EQ(static_cast<CDoubleValueLine&>(*line).GetUnitFactor(), 3.28083333333);
  // 0.40485 FT is 8.1 steps of 0.05, which rounds to 8 steps and 0.40. The 0.1 m below is 6.56
  // steps, which rounds to 7 and 0.35.
  EXPECT_EQ(Show(*line), "0.40");  // 0.4049 FT in steps of 0.05
  KeepCutFill(0.1, kInfoNoValue);
  EXPECT_EQ(Show(*line), "0.35");  // 0.328 FT
}

TEST_F(InformationLinesTest, StationAndCentreLineOffsetComeFromTheStationingRecord) {
  CMachineTestRegistry registry(23);  // the units come from the settings, as in the other tests
  auto station = Line(eStation);
  auto offset = Line(eCentreLineOffset);
  Keep<CMachinePosition>(Position());
  Keep<CStationingAndOffset>(std::make_shared<CStationingAndOffset>(1234.567, -2.345, kInfoNoValue, 0));
  EXPECT_EQ(Show(*station), "1234.57");  // the station format these settings name
  // The offset keeps its minus sign, unlike the cut/fill lines, which show the magnitude and leave
  // the sense to an arrow.
  EXPECT_EQ(Show(*offset), "-2.35");
  // The fixture's destructor does not empty this record, so this line also clears it for the tests
  // that follow.
  Keep<CStationingAndOffset>(nullptr);
  EXPECT_EQ(Show(*station), "");
  Forget<CMachinePosition>();
}

// --- the line set on the virtual tick ----------------------------------------------------------------------

TEST_F(InformationLinesTest, AStalePositionShowsNAWhileTheStatusOfAnyAgeIsUsed) {
  auto northing = Line(eNorthing);
  auto status = Line(eMachinePositionStatus);
  Keep<CMachinePosition>(Position());
  Keep<CMachinePositionStatus>(Status(4, 5));
  EXPECT_EQ(Show(*northing), "200.00");
  EXPECT_EQ(Show(*status), "High Accuracy");
  // A position that is exactly 2000 ms old is already too old to show.
  m_clock.Advance(2000);
  EXPECT_EQ(Show(*northing), "");
  EXPECT_EQ(Show(*status), "High Accuracy");
  // A position without high horizontal accuracy is not used either.
  Keep<CMachinePosition>(Position(3));
  // This position was stored just now, so its accuracy of 3 is the only reason for the empty
  // value.
  EXPECT_EQ(Show(*northing), "");
}

TEST_F(InformationLinesTest, GPSInformationIsShownUpToThreeSeconds) {
  auto satellites = Line(eSatellites);
  auto info = std::make_shared<CGPSInfo>();
  info->m_bFirstDiagnosticsByte = 9;
  Keep<CGPSInfo>(info);
  // The advances add up: 2500 ms is within the limit of 3000, and the further 1000 make 3500,
  // which is past it.
  m_clock.Advance(2500);
  EXPECT_EQ(Show(*satellites), "9");
  m_clock.Advance(1000);
  EXPECT_EQ(Show(*satellites), "");
}

TEST_F(InformationLinesTest, ACompactionRecordWithALeadingZeroIsNoCompactionData) {
  auto kzq = Line(eCompactionKZQ);
  // The first argument is the tick inside the message. A 0 there means no data, although the
  // record itself was stored just now.
  Keep<CCompactionData>(std::make_shared<CCompactionData>(0, 123, 45, 0));
  Show(*kzq);
  EXPECT_FALSE(m_lines->GetCompactionData());
  // This line writes N/A as its value, where the guidance lines leave theirs empty.
  EXPECT_EQ(kzq->GetValue(), "N/A");
  // The 123 counts tenths, so it reads 12.3.
  Keep<CCompactionData>(std::make_shared<CCompactionData>(GetCurrentTickCount(), 123, 45, 0));
  EXPECT_EQ(Show(*kzq), "12.3");
}

TEST_F(InformationLinesTest, TheReferenceSurfaceNameFollowsGuidanceChangesOnTheUIThread) {
  CMachineTestRegistry registry(23);
  DeclareVerticalGuidanceSettingsKeys();
  auto surface = Line(eReferenceSurfaceItem);
  // The surface ID picks an entry by its place in the list: 0 is Design Surface and 1 is Subgrade.
  Keep<CReferenceSurfaceList>(
      std::make_shared<CReferenceSurfaceList>(std::vector<CReferenceSurfaceEntry>{{"Design Surface"}, {"Subgrade"}}));
  m_settings->SetVerticalOffsetAppliedTo(eSurfaceReference, nullptr);
  // The change is only recorded where it is published; the next refresh applies it.
  for (unsigned int change : {53u, 54u, 55u}) {
    // The ID is set before the message goes out, so that the reload finds it. Change 55 is paired
    // with the other ID, and the name has to change back.
    m_settings->SetReferenceSurfaceID(change == 55u ? 0 : 1, nullptr);
    m_lines->ProcessMessage(std::make_shared<const CDisplayLineSet::CConfigurationChange>(
        CDisplayLineSet::CConfigurationChange{static_cast<EConfigurationChange>(change), 0}));
    EXPECT_EQ(Show(*surface), change == 55u ? "Design Surface" : "Subgrade");
  }
  // The name belongs to an offset applied to a reference surface, so with the offset on a layered
  // lift there is no name to show.
  m_settings->SetVerticalOffsetAppliedTo(eSurfaceLayeredLift, nullptr);  // a lift applied
  m_lines->RequestGuidanceReload();
  EXPECT_EQ(Show(*surface), "");
  m_settings->SetVerticalOffsetAppliedTo(eSurfaceReference, nullptr);
  // The offset is put back on the reference surface first, so the empty value comes from the 2D
  // method alone.
  m_settings->Set({8, 3, 3, false, 0});  // a 2D method
  m_lines->RequestGuidanceReload();
  EXPECT_EQ(Show(*surface), "");
}

// --- the other lines -----------------------------------------------------------------------------------------

TEST_F(InformationLinesTest, AnglesSpeedsSatellitesDilutionTimesAndStates) {
  CMachineTestRegistry registry(23);  // a dozer
  // The machine depends on the registry's machine type, so it is made anew once the registry is in
  // place.
  RecreateMachine();
  auto position = Position();
  auto info = std::make_shared<CGPSInfo>();
  Keep<CGPSInfo>(info);
  struct Case {
    const char* what;
    int item;
    std::function<void()> set;
    const char* value;
  };
  // Heading 359.7 rounds to 360 and is shown as 0. The dilution value is in tenths, so 23 reads
  // 2.3, and -1 stands for none, as 255 does for the satellites. 0.13 m/s is about 0.5 km/h but is
  // shown as 0.0, while 1 m/s gives 3.6. A blade rotation of 95 degrees is refused and leaves the
  // value empty.
  const Case cases[] = {
      {"heading 359.7", eHeading, [&] { position->VelocityAzimuth = 359.7 * kPi / 180; }, "0"},
      {"heading 359.4", eHeading, [&] { position->VelocityAzimuth = 359.4 * kPi / 180; }, "359"},
      {"satellites 15", eSatellites, [&] { info->m_bFirstDiagnosticsByte = 15; }, ">14"},
      {"satellites 255", eSatellites, [&] { info->m_bFirstDiagnosticsByte = 255; }, ""},
      {"PDOP 23", ePDOP, [&] { info->m_nFirstDiagnosticsValue = 23; }, "2.3"},
      {"PDOP none", ePDOP, [&] { info->m_nFirstDiagnosticsValue = -1; }, ""},
      {"speed 0.13", eSpeed,
       [&] {
         position->VelocityHorizontalSize = 0.13;
         position->VelocityVerticalSize = 0;
       },
       "0.0"},
      {"speed 1", eSpeed, [&] { position->VelocityHorizontalSize = 1; }, "3.6"},
      {"blade rotation 95", eBladeRotation,
       [&] {
         position->MachOrientation = 0;
         position->BladeOrientation = 95 * kPi / 180;
       },
       ""},
      {"blade rotation 30", eBladeRotation, [&] { position->BladeOrientation = 30 * kPi / 180; }, "30"},
      {"on ground 6", eOnGroundLine, [&] { position->BOGDetectionValue = 6; }, "??"},
      {"on ground 3", eOnGroundLine, [&] { position->BOGDetectionValue = 3; }, "Yes(HW)"},
      {"target slope", eTargetXSlopeLeft, [] {}, "N/A"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The cases run in order on one position and one GPS record, and later ones build on earlier
    // ones: speed 1 needs the vertical speed of 0 set before it, and blade rotation 30 needs the
    // machine orientation of 0.
    c.set();
    Keep<CMachinePosition>(position);
    auto line = Line(c.item);
    EXPECT_EQ(Show(*line), c.value);
  }
  // The refused rotation leaves a trace, which tells it apart from a value that is merely unknown.
  EXPECT_TRUE(registry.Log().Contains("Blade rotation (95 deg) out of range!"));
  // Blade focus 1 reads the second receiver.
  info->m_bSecondDiagnosticsByte = 7;
  // The focus is written first and the change message sent after it, so that the set picks up the
  // new focus. The satellites then come from the second byte, 7.
  WriteByte(ESection::eNavigation, regid::Navigation::BladeFocus, 1, eLogNever);
  m_lines->ProcessMessage(std::make_shared<const CDisplayLineSet::CConfigurationChange>(
      CDisplayLineSet::CConfigurationChange{static_cast<EConfigurationChange>(0), 0}));
  auto satellites = Line(eSatellites);
  EXPECT_EQ(Show(*satellites), "7");
}

TEST(RemainingRecordingTimeTest, HalfHourStepsAndTheFullCard) {
  auto bytesFor = [](double hours) { return 409600ull + static_cast<unsigned long long>(hours * 60) * 5000ull; };
  EXPECT_EQ(FormatRemainingRecordingTime(409600), "Full");
  EXPECT_EQ(FormatRemainingRecordingTime(bytesFor(2.7)), "2.5");
  EXPECT_EQ(FormatRemainingRecordingTime(bytesFor(0.3)), "< 0.5");
  // 0.7 hours lie between the half hour and the full one and read 1, without a decimal. A full 60
  // minutes read 1.0 in the later test.
  EXPECT_EQ(FormatRemainingRecordingTime(bytesFor(0.7)), "1");
  EXPECT_EQ(FormatRemainingRecordingTime(bytesFor(100000)), "> 99999");
}

TEST_F(InformationLinesTest, DesignMainfallIsShortenedWhenItsUnitsShow) {
  auto line = Line(eDesignMainfall);
  auto& slope = static_cast<CGenericSlopeLine&>(*line);
  // Changing the units kind has to change the label and the units at once; no update runs before
  // they are read.
  slope.SetSlopeUnits(1);  // percent
  EXPECT_EQ(line->GetLabel(), "Design Mfall");
  EXPECT_EQ(line->GetUnits(), "%");
  slope.SetSlopeUnits(0);  // ratio
  EXPECT_EQ(line->GetLabel(), "Design Mainfall");
  EXPECT_EQ(line->GetUnits(), "");
  EXPECT_EQ(Show(*line), "N/A");  // no position: no slope, and no icon
}

TEST_F(InformationLinesTest, TheBladeSlopeTakesTheProductsCrossSlopeWordingExceptOnExcavators) {
  CRegisteredVerticalGuidanceFakes fakes;
  struct Case {
    int machineType;
    bool crossSlopeWording;
    const char* label;
  } cases[] = {
      {23, true, "Cross Slope"}, {23, false, "Blade Slope"}, {24, true, "Cross Slope"},
      {25, true, "Blade Slope"}, {37, true, "Blade Slope"},
  };
  for (const Case& c : cases) {
    // The order in each pass is registry, machine, wording and then line, so that the new line
    // finds all three in place for its label. Types 25 and 37 keep Blade Slope even with the
    // wording on.
    CMachineTestRegistry registry(c.machineType);
    RecreateMachine();
    fakes.Machine().m_bCrossSlopeWording = c.crossSlopeWording;
    EXPECT_EQ(Line(eSlopeInfo)->GetLabel(), c.label) << c.machineType << " " << c.crossSlopeWording;
  }
}

TEST_F(InformationLinesTest, ThePrecisionConditionTakesADecimalOffTheGuidanceDistances) {
  CMachineTestRegistry registry(23);
  RecreateMachine();
  auto line = Line(eCutFillLeft);
  KeepCutFill(0.0312, kInfoNoValue);
  // Bit 0x10 of the first byte or bit 0x20 of the second sets the condition, and the last case
  // shows that the bits of 0x0F and 0xC0 do not. With the condition the step goes from 0.01 to
  // 0.1, so 0.0312 reads 0.0.
  struct Case {
    BYTE first, second;
    const char* value;
  } cases[] = {{0, 0, "0.03"}, {0x10, 0, "0.0"}, {0, 0x20, "0.0"}, {0x0F, 0xC0, "0.03"}};
  for (const Case& c : cases) {
    SetMachineStatusBytes(c.first, c.second);
    // The condition enters through the units, so the line applies them again after the bytes
    // change.
    line->ApplyUnits();
    EXPECT_EQ(Show(*line), c.value) << int(c.first) << " " << int(c.second);
  }
  // The status bytes and the shared unit formats outlast the test, so both go back to the plain
  // state.
  SetMachineStatusBytes(0, 0);
  line->ApplyUnits();
}

TEST_F(InformationLinesTest, SonicDistancesAndTheLaserReadingComeFromTheDiagnosticsSnapshot) {
  auto left = Line(eSonicDistanceLeft);
  auto right = Line(eSonicDistanceRight);
  EXPECT_EQ(Show(*left), "");  // no diagnostics
  EXPECT_FALSE(m_lines->GetLaserSensorData());
  auto diagnostics = std::make_shared<CCANSensorDiagnostics>();
  // The first argument is the kind of sensor and the second its reading. Kind 78 feeds the left
  // line with 0.456, and the right line takes the 0.25 of kind 77 and not the 0.75 of kind 79.
  // Kind 52 is the laser reading.
  diagnostics->Set(CLiftSensorData(78, 0.456, CLiftSensorData::kNoValue, 0, GetCurrentTickCount()));
  diagnostics->Set(CLiftSensorData(77, 0.25, CLiftSensorData::kNoValue, 0, GetCurrentTickCount()));
  diagnostics->Set(CLiftSensorData(79, 0.75, CLiftSensorData::kNoValue, 0, GetCurrentTickCount()));
  diagnostics->Set(CLiftSensorData(52, 0.031, 0, 0, GetCurrentTickCount()));
  Keep<CCANSensorDiagnostics>(diagnostics);
  EXPECT_EQ(Show(*left), "0.46");
  EXPECT_EQ(Show(*right), "0.25");  // the first of the side's two tracers
  ASSERT_TRUE(m_lines->GetLaserSensorData());
  EXPECT_EQ(m_lines->GetLaserSensorData()->GetKind(), 52);
  // One millisecond past the limit the diagnostics count as too old, although the record still
  // holds them.
  m_clock.Advance(CDisplayLineSet::kDiagnosticsAgeMs + 1);
  EXPECT_EQ(Show(*left), "");  // stale
}

TEST_F(InformationLinesTest, TheLaserStrikeShowsTheStrikeHeightOnTheReceiverUnlessItsStateHoldsOrHidesIt) {
  auto line = Line(eLaserStrikeHeight);
  EXPECT_EQ(line->GetLabel(), "Laser Strike");
  EXPECT_EQ(Show(*line), "");  // no reading
  // The cases share one line and run in order, because status 15 keeps what was shown before: its
  // 0.5 is not taken and the 0.200 of the status 9 case stays. Status 17 then empties the line
  // although a height comes with it.
  struct Case {
    int m_nStatus;
    double m_dHeight;  // the reading's absolute strike height, metres
    const char* m_pszValue;
  } const cases[] = {
      {0, 0.123, "0.123"},
      {9, 0.2, "0.200"},                   // bench out of range: the strike is still where it is
      {15, 0.5, "0.200"},                  // held: the line keeps what it showed
      {17, 0.3, ""},                       // no height in this state
      {7, CLiftSensorData::kNoValue, ""},  // an error window: no strike
      {0, 0.0456, "0.046"},
  };
  for (const Case& c : cases) {
    auto diagnostics = std::make_shared<CCANSensorDiagnostics>();
    // The strike height is the third argument. The 0.01 before it is another reading and must not
    // appear in this line.
    diagnostics->Set(CLiftSensorData(51, 0.01, c.m_dHeight, c.m_nStatus, GetCurrentTickCount()));
    Keep<CCANSensorDiagnostics>(diagnostics);
    EXPECT_EQ(Show(*line), c.m_pszValue) << c.m_nStatus << " " << c.m_dHeight;
    EXPECT_EQ(static_cast<CLineWithIndicator&>(*line).GetIndicator(), "");
  }
  // The other reach and laser height items have nothing to show.
  for (int item : {eReachLeft, eReachCentre, eReachRight, eLaserHeight}) EXPECT_EQ(Show(*Line(item)), "") << item;
}

TEST_F(InformationLinesTest, MachineRollBeyondNinetyDegreesIsClamped) {
  auto position = Position();
  position->MachineRoll = 2.0;  // beyond pi/2
  Keep<CMachinePosition>(position);
  auto line = Line(eMachineRoll);
  // GetSlope works from the snapshot, so the refresh is enough and Update is not called. The
  // expected tan(kPi / 2) is a very large but finite number, since a double cannot hold pi / 2
  // exactly, and so the two can be compared.
  m_lines->RefreshLatest();
  // Clamped to -90 degrees and negated; the cross-section direction (on, by default) inverts it.
  EXPECT_DOUBLE_EQ(static_cast<CGenericSlopeLine&>(*line).GetSlope(), std::tan(kPi / 2));
}

// --- records the navigation processor, the avoidance zones and the compactor publish ---------------------

TEST_F(InformationLinesTest, ReachToSurfaceShowsTheMagnitudeWithItsSenseAndCapsAt99Point99) {
  CMachineTestRegistry registry(23);
  auto line = Line(eReachToSurface);
  auto& reach = static_cast<CLineWithIndicator&>(*line);
  // The zero threshold is half of the 0.01 step, so 0.002 lies under 0.005 and gets no arrow. A
  // negative reach points left and shows its magnitude: -1.234 reads 1.23.
  struct Case {
    double m_dReach;
    const char* m_pszValue;
    const char* m_pszIndicator;
  } const cases[] = {
      {150, "> 99.99", kIndicatorRight},  // beyond what the field holds
      {-1.234, "1.23", kIndicatorLeft},
      {0.002, "0.00", ""},  // below the zero threshold: no arrow
      {kInfoNoValue, "", ""},
  };
  for (const Case& c : cases) {
    Keep<CReachGuidanceParameters>(std::make_shared<CReachGuidanceParameters>(c.m_dReach));
    EXPECT_EQ(Show(*line), c.m_pszValue) << c.m_dReach;
    EXPECT_EQ(reach.GetIndicator(), c.m_pszIndicator) << c.m_dReach;
  }
  Keep<CReachGuidanceParameters>(std::make_shared<CReachGuidanceParameters>(150));
  Show(*line);
  // The index counts the sign and the blank as well: in "> 99.99" the decimal point is the fifth
  // character, index 4.
  EXPECT_EQ(reach.GetDecimalPointPosition(), 4);
  Forget<CReachGuidanceParameters>();
  EXPECT_EQ(Show(*line), "");
}

TEST_F(InformationLinesTest, TheAvoidanceDistanceShowsTheNearestZoneAndItsSide) {
  CMachineTestRegistry registry(23);
  auto line = Line(eAvoidZoneDistance);
  auto& avoid = static_cast<CLineWithIndicator&>(*line);
  // The cross-section direction is on by default, so the line is not inverted.
  struct Case {
    double m_dDistance;
    // 1.0 and 4.0 lie on either side of pi, and give the right side for the first and the left
    // side for the second. A missing direction takes away the arrow but not the distance.
    double m_dDirection;
    int m_nState;
    const char* m_pszValue;
    const char* m_pszIndicator;
  } const cases[] = {
      {12.3, 1.0, 0, "12.30", kIndicatorRight},
      {12.3, 4.0, 1, "12.30", kIndicatorLeft},
      {12.3, 1.0, 3, "12.30", ""},           // warning states 3 and 4 show no side
      {12.3, kInfoNoValue, 0, "12.30", ""},  // nor does an unknown direction
      {kInfoNoValue, kInfoNoValue, 0, "", ""},
  };
  for (const Case& c : cases) {
    Keep<CNearestAvoidZoneDistance>(
        std::make_shared<CNearestAvoidZoneDistance>(c.m_dDistance, c.m_dDirection, c.m_nState, GetCurrentTickCount()));
    EXPECT_EQ(Show(*line), c.m_pszValue) << c.m_dDirection << " " << c.m_nState;
    EXPECT_EQ(avoid.GetIndicator(), c.m_pszIndicator) << c.m_dDirection << " " << c.m_nState;
  }
  // An age of exactly the limit is already too old.
  m_clock.Advance(CDisplayLineSet::kGuidanceAgeMs);
  EXPECT_EQ(Show(*line), "");  // stale
}

TEST_F(InformationLinesTest, TheSurfaceTemperatureOfACompactorInEitherUnit) {
  CMachineTestRegistry registry(32);
  RecreateMachine();
  auto line = Line(eSurfaceTemperature);
  auto position = std::make_shared<CCompactorMachinePosition>(GetCurrentTickCount());
  // The surface temperature is the fourth compaction value, in tenths of a degree Celsius: 253 is
  // 25.3. In Fahrenheit that is 25.3 * 1.8 + 32 = 77.54, shown as 77.5.
  position->m_anCompaction[3] = 253;
  Keep<CMachinePosition>(position);
  EXPECT_EQ(Show(*line), "25.3");
  // The text is split in two because a hex escape takes in every hex digit after it: a C straight
  // after B0 would become part of the escape. The same holds for the F below.
  EXPECT_EQ(line->GetUnits(),
            "\xC2\xB0"
            "C");
  store::CKeyID<int> units;
  ASSERT_TRUE(units.Find(store::GetAppSettings(), "Display.Units.Temperature"));
  units.SetValue(1, nullptr);
  line->ApplyUnits();
  EXPECT_EQ(Show(*line), "77.5");
  EXPECT_EQ(line->GetUnits(),
            "\xC2\xB0"
            "F");
  units.SetValue(0, nullptr);
  line->ApplyUnits();
  // The kept position is this same object, so no new Keep is needed. As signed 16-bit numbers the
  // two markers are -1 and -2.
  position->m_anCompaction[3] = static_cast<int16_t>(0xFFFF);  // the meter's no-value markers
  EXPECT_EQ(Show(*line), "");
  position->m_anCompaction[3] = static_cast<int16_t>(0xFFFE);
  EXPECT_EQ(Show(*line), "");
  // A good value again, so that the empty text below can come only from the change of machine.
  position->m_anCompaction[3] = 253;
  registry.SetMachineType(23);  // a machine without the surface-temperature capability
  RecreateMachine();
  EXPECT_EQ(Show(*line), "");
  // The line has to check the kind of position before it reads compaction values, as this one is a
  // plain machine position without them.
  Keep<CMachinePosition>(Position());  // nor a position that is not a compactor's
  registry.SetMachineType(39);
  RecreateMachine();
  EXPECT_EQ(Show(*line), "");
}

TEST_F(InformationLinesTest, TheSlopeDistanceRunsFromTheBenchPointAcrossTheMachine) {
  CMachineTestRegistry registry(25);
  DeclareVerticalGuidanceSettingsKeys();
  const CVerticalGuidanceKeys& k = GetVerticalGuidanceKeys();
  // Both keys go into one change set, so the mode and the point change together at the commit.
  auto bench = [&k](int mode, const C3DCoord& point) {
    store::CChangeSet set;
    k.BenchMode2D.SetValue(mode, &set);
    k.BenchPoint2D.SetValue(point, &set);
    set.Commit();
  };
  auto line = Line(eSlopeDistance);
  EXPECT_FALSE(line->HasIndicator());
  Keep<CMachinePosition>(Position());  // focus (100, 200, 30)
  bench(1, C3DCoord{0, 197, 26});
  // The focus is 3 north of the bench point and 4 above it, and sqrt(9 + 16) is 5. The eastings
  // differ by 100, which does not count because it is not across the machine.
  EXPECT_EQ(Show(*line), "5.00");  // 3 across, 4 up
  bench(0, C3DCoord{0, 197, 26});  // no bench mode
  EXPECT_EQ(Show(*line), "");
  bench(1, C3DCoord{1e308, 1e308, 1e308});  // no bench point
  EXPECT_EQ(Show(*line), "");
  // Leaves the settings with no bench mode and no bench point for the tests that follow.
  bench(0, C3DCoord{1e308, 1e308, 1e308});
}

TEST_F(InformationLinesTest, OfflineFollowsTheRecordsValidFlagWhateverTheSideshiftStatus) {
  CMachineTestRegistry registry(23);
  auto line = Line(eDistanceOffline);
  // The sideshift state runs through four values while the offset and the valid flag stay the
  // same, so the text has to stay 0.46, the magnitude of -0.456.
  for (DWORD state : {64000u, 64003u, 64004u, 64006u}) {
    auto h = std::make_shared<CHorizontalGuidanceParameters>(GetCurrentTickCount(), -0.456, state);
    // A new record is not valid until this is set. The record after the loop leaves it out and
    // shows nothing, although it holds the same offset.
    h->m_bValid = true;
    h->m_nOfflineSide = 2;
    Keep<CHorizontalGuidanceParameters>(h);
    EXPECT_EQ(Show(*line), "0.46") << state;
  }
  // Not computed, or computed without an offset (64001, 64005): no value.
  auto none = std::make_shared<CHorizontalGuidanceParameters>(GetCurrentTickCount(), -0.456, 64000u);
  Keep<CHorizontalGuidanceParameters>(none);
  EXPECT_EQ(Show(*line), "");
  auto unknown = std::make_shared<CHorizontalGuidanceParameters>(GetCurrentTickCount(), kInfoNoValue, 64005u);
  unknown->m_bValid = true;
  Keep<CHorizontalGuidanceParameters>(unknown);
  EXPECT_EQ(Show(*line), "");
}

// Without a cross-slope sensor the blade has no roll of its own: the line takes the slope of the
// line between its tips; a measured roll comes first.
TEST_F(InformationLinesTest, TheCrossSlopeOfABladeWithoutRollComesFromItsTips) {
  auto position = Position();
  position->LeftPosition = C3DCoord{100, 200, 30};
  position->RightPosition = C3DCoord{103, 204, 30.1};  // 5 m across, 0.1 m higher on the right
  Keep<CMachinePosition>(position);
  auto line = Line(eSlopeInfo);
  m_lines->RefreshLatest();
  auto& slope = static_cast<CGenericSlopeLine&>(*line);
  const double fromTips = slope.GetSlope();
  // The tips are sqrt(3 * 3 + 4 * 4) = 5 m apart on the ground and differ by 0.1 m in height,
  // which is a slope of 0.02.
  EXPECT_NEAR(std::fabs(fromTips), 0.1 / 5, 1e-9);
  // The same blade with its roll measured shows the same slope; another roll shows that roll.
  position->BladeRoll = position->FilteredBladeRoll = -std::atan2(0.1, 5);
  // GetSlope works the slope out at each call from the position in the snapshot, so a change made
  // in place is enough. A blade that is higher on the right has a negative roll.
  EXPECT_NEAR(slope.GetSlope(), fromTips, 1e-9);
  position->BladeRoll = position->FilteredBladeRoll = 0.05;
  EXPECT_NEAR(std::fabs(slope.GetSlope()), std::tan(0.05), 1e-9);
  // Without a roll the tips count again, and with one of them unknown the slope is unknown too,
  // not zero.
  position->BladeRoll = position->FilteredBladeRoll = kInfoNoValue;
  position->RightPosition = C3DCoord{kInfoNoValue, kInfoNoValue, kInfoNoValue};
  EXPECT_EQ(slope.GetSlope(), kInfoNoValue);
}

TEST_F(InformationLinesTest, ItemsWithoutALineTypeGiveNoLine) {
  for (int item : {0, 27, 28, 29, 71}) EXPECT_FALSE(CreateInfoLine(m_lines.get(), item)) << item;
  // Items 1 to 70, without the gap from 27 to 29, must each give a line that carries the name of
  // its item. A new item number means moving these limits.
  for (int item = 1; item <= 70; ++item) {
    if (item >= 27 && item <= 29) continue;
    EXPECT_EQ(CreateInfoLine(m_lines.get(), item)->GetName(), GetInfoItemName(item));
  }
}

TEST_F(InformationLinesTest, CompactionModeGearAndVibrationFromTheStateWord) {
  CMachineTestRegistry registry(23);
  RecreateMachine();
  struct Case {
    int item;
    int32_t state;
    const char* value;
  };
  // The state word is read by its bits. For the gear 0x8 means neutral and wins over 0x4, so 0xC
  // is neutral too; 0x4 alone is forward, and neither bit is reverse. For the mode 0x3 is
  // automatic, 0x2 manual and 0 off.
  const Case cases[] = {
      {eCompactionGear, 0x8, "Neutral"}, {eCompactionGear, 0xC, "Neutral"}, {eCompactionGear, 0x4, "Forward"},
      {eCompactionGear, 0x0, "Reverse"}, {eCompactionMode, 0x3, "Auto"},    {eCompactionMode, 0x2, "Manual"},
      {eCompactionMode, 0x0, "Off"},     {eCompactionVibe, 0x10, "OFF"},  // not a compactor
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.item << " state " << c.state);
    auto position = std::make_shared<CCompactorMachinePosition>(GetCurrentTickCount());
    position->m_anCompactionState[0] = c.state;
    Keep<CMachinePosition>(position);
    auto line = Line(c.item);
    EXPECT_EQ(Show(*line), c.value);
  }
}

TEST_F(InformationLinesTest, PositionStatusNamesTheAccuracy) {
  CMachineTestRegistry registry(23);
  RecreateMachine();
  auto line = Line(eMachinePositionStatus);
  EXPECT_EQ(line->GetLabel(), "Position Status");
  EXPECT_EQ(Show(*line), "");  // no status
  Keep<CMachinePositionStatus>(Status(4, 5));
  EXPECT_EQ(Show(*line), "High Accuracy");
  auto low = Status(3, 3);
  // The low and the missing position get the same sensor status and vertical accuracy, so the text
  // differs only by the horizontal accuracy: 3 is low and 2 is no position.
  low->SetSensorStatus(0, 3);
  Keep<CMachinePositionStatus>(low);
  EXPECT_EQ(Show(*line), "Low Accuracy");
  auto none = Status(2, 3);
  none->SetSensorStatus(0, 3);
  Keep<CMachinePositionStatus>(none);
  EXPECT_EQ(Show(*line), "No Position");
}

TEST_F(InformationLinesTest, SpeedInEachUnit) {
  CMachineTestRegistry registry(23);
  RecreateMachine();
  store::CKeyID<int> units;
  ASSERT_TRUE(units.Find(store::GetAppSettings(), "Display.Units.Speed"));
  const int before = units.GetValue();
  auto line = Line(eSpeed);
  auto position = Position();
  // The speed is the size of the whole velocity, not of its horizontal part: sqrt(0.36 + 0.64) is
  // 1.
  position->VelocityHorizontalSize = 0.6;
  position->VelocityVerticalSize = 0.8;  // 1 m/s
  Keep<CMachinePosition>(position);
  struct Case {
    int kind;
    const char* units;
    const char* value;
  };
  // The two kinds of feet differ in the last digit: 60 times 3.28084 is 196.8504 and reads 196.9,
  // while 60 times 3.280833 is just under 196.85 and reads 196.8.
  for (const Case& c : {Case{0, "mph", "2.2"}, Case{1, "km/h", "3.6"}, Case{2, "m/min", "60.0"},
                        Case{3, "ft/min", "196.9"}, Case{4, "FT/min", "196.8"}}) {
    SCOPED_TRACE(c.units);
    units.SetValue(c.kind, nullptr);
    line->ApplyUnits();
    EXPECT_EQ(line->GetUnits(), c.units);
    EXPECT_EQ(Show(*line), c.value);
  }
  std::string record;
  line->Describe(&record);
  // A line without an indicator ends its record after the index of the decimal point, which is 3
  // in 196.8.
  EXPECT_EQ(record, "TEXTLINE=eSpeed,\"FT/min\",\"Speed\",\"196.8\",3");
  // The settings store outlives the test, so the unit found at the start is put back.
  units.SetValue(before, nullptr);
}

TEST_F(InformationLinesTest, CorrectionsPointLeftForNegativeAndShowTheMagnitude) {
  CMachineTestRegistry registry(23);
  RecreateMachine();
  auto left = Line(eLeftCorrection);
  auto right = Line(eRightCorrection);
  EXPECT_EQ(left->GetLabel(), "Offline L");
  EXPECT_EQ(right->GetLabel(), "Offline R");
  auto h = std::make_shared<CHorizontalGuidanceParameters>(GetCurrentTickCount(), 0.0, 64000u);
  h->m_bValid = true;
  h->m_dLeftCorrection = -0.25;
  h->m_dRightCorrection = 0.004;
  Keep<CHorizontalGuidanceParameters>(h);
  EXPECT_EQ(Show(*left), "0.25");
  EXPECT_EQ(static_cast<CLineWithIndicator&>(*left).GetIndicator(), kIndicatorLeft);
  EXPECT_EQ(Show(*right), "0.00");
  // 0.004 is less than half of the 0.01 step, so it reads 0.00 and has no direction.
  EXPECT_EQ(static_cast<CLineWithIndicator&>(*right).GetIndicator(), "");
  // The record still holds this object, so the new correction counts at the next update and brings
  // the arrow back.
  h->m_dRightCorrection = 0.25;
  EXPECT_EQ(Show(*right), "0.25");
  EXPECT_EQ(static_cast<CLineWithIndicator&>(*right).GetIndicator(), kIndicatorRight);
}

TEST_F(InformationLinesTest, CutAdjustShowsTheLargerOvercutOrNA) {
  CMachineTestRegistry registry(23);
  RecreateMachine();
  auto line = Line(eOvercutProtection);
  EXPECT_EQ(line->GetLabel(), "Cut Adjust");
  auto g = KeepVertical();
  // A new guidance record has no overcut on either side, and this line words that as N/A.
  EXPECT_EQ(Show(*line), "N/A");
  g->m_dLeftOvercut = -0.12;
  g->m_dRightOvercut = 0.05;
  // The larger one goes by the signed value and not by size, so 0.05 wins over -0.12. Once the
  // right side has no value, -0.12 is shown with its sign.
  EXPECT_EQ(Show(*line), "0.05");
  g->m_dRightOvercut = 1e308;
  EXPECT_EQ(Show(*line), "-0.12");
}

TEST_F(InformationLinesTest, GPSAccuracyModeNamesTheSetting) {
  CMachineTestRegistry registry(23);
  RecreateMachine();
  auto line = Line(eGPSAccuracyMode);
  for (auto [mode, text] : {std::pair{0, "Fine"}, {1, "Medium"}, {2, "Coarse"}}) {
    WriteByte(ESection::eGPS, regid::GPS::GPSAccuracyCurrentMode, static_cast<BYTE>(mode), eLogNever);
    // The same line names each new mode without an event in between, so the setting has to be read
    // at the update.
    EXPECT_EQ(Show(*line), text) << mode;
  }
}

TEST_F(InformationLinesTest, TheCentreCutFillIsLabelledCentre) {
  CMachineTestRegistry registry(23);
  RecreateMachine();
  auto line = Line(eCutFill);
  EXPECT_EQ(line->GetLabel(), "Cut/Fill Center");
  // Only the right side is filled in, and the centre line falls back to it, with -0.2 shown as a
  // cut of 0.20.
  KeepVertical()->m_dRightCutFill = -0.2;
  EXPECT_EQ(Show(*line), "0.20");
  EXPECT_EQ(line->GetLabel(), "Cut Center");
  Keep<CVerticalGuidanceParameters>(nullptr);
  EXPECT_EQ(Show(*line), "");
  // The same line showed a cut a moment ago, so losing the guidance has to reset its label and
  // colour as well as its value.
  EXPECT_EQ(line->GetLabel(), "Cut/Fill Center");
  EXPECT_EQ(static_cast<CLineWithIndicator&>(*line).GetIndicatorColour(), CLineWithIndicator::eBlack);
}

TEST_F(InformationLinesTest, SlopeUnitsKindsGiveTheirUnitsTextAndRecord) {
  CMachineTestRegistry registry(23);
  RecreateMachine();
  auto line = Line(eMachinePitch);
  auto& slope = static_cast<CGenericSlopeLine&>(*line);
  // The index is the kind of slope units. Kinds 0 and 5 show no unit text, 3 and 6 a degree sign
  // and the others percent.
  const char* const texts[] = {"", "%", "%", "\xC2\xB0", "%", "", "\xC2\xB0"};
  for (int kind = 0; kind < 7; ++kind) {
    slope.SetSlopeUnits(kind);
    EXPECT_EQ(line->GetUnits(), texts[kind]) << kind;
  }
  std::string record;
  line->Describe(&record);
  // Drops everything up to the last quotation mark, so the rest starts with the units kind, 6,
  // which the loop set last.
  EXPECT_EQ(record.substr(record.rfind('"') + 1), ",6,1");
}

TEST(RemainingRecordingTimeTest, WholeHoursAreNeverRoundedUp) {
  // Takes whole minutes, so no fraction of an hour is rounded on the way in. The product needs 64
  // bits, as 99999 hours come to about 30 thousand million bytes.
  auto bytesForMinutes = [](unsigned long long minutes) { return 409600ull + minutes * 5000ull; };
  // One byte above the full mark already counts as time left, though less than half an hour.
  EXPECT_EQ(FormatRemainingRecordingTime(409601), "< 0.5");
  EXPECT_EQ(FormatRemainingRecordingTime(bytesForMinutes(60)), "1.0");
  EXPECT_EQ(FormatRemainingRecordingTime(bytesForMinutes(209)), "3.0");  // 3 h 29 min
  EXPECT_EQ(FormatRemainingRecordingTime(bytesForMinutes(210)), "3.5");
  EXPECT_EQ(FormatRemainingRecordingTime(bytesForMinutes(99999ull * 60)), "99999.0");
}

// Every snapshot slot forgets its message past its own age, so no stale guidance reaches a line.
TEST_F(InformationLinesTest, EachSnapshotSlotDropsItsMessagePastItsAge) {
  struct Case {
    const char* what;
    std::function<void()> keep;
    std::function<bool()> present;
    DWORD age;
  };
  const Case cases[] = {
      {"vertical guidance", [this] { KeepCutFill(0.1, 0.1); }, [this] { return !!m_lines->GetVerticalGuidance(); },
       2000},
      {"horizontal guidance",
       [] {
         Keep<CHorizontalGuidanceParameters>(
             std::make_shared<CHorizontalGuidanceParameters>(GetCurrentTickCount(), 0.1, 64000u));
       },
       [this] { return !!m_lines->GetHorizontalGuidance(); }, 2000},
      {"compaction",
       [] { Keep<CCompactionData>(std::make_shared<CCompactionData>(GetCurrentTickCount(), 123, 45, 0)); },
       [this] { return !!m_lines->GetCompactionData(); }, 1000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The message is stored inside the loop, so its age starts with this case and not with the
    // advances of the earlier ones.
    c.keep();
    // Looks 100 ms before and 100 ms after the limit, which for compaction is at 900 and 1100 ms.
    m_clock.Advance(c.age - 100);
    m_lines->RefreshLatest();
    EXPECT_TRUE(c.present());
    m_clock.Advance(200);
    m_lines->RefreshLatest();
    EXPECT_FALSE(c.present());
  }
  // A cut/fill line with stale guidance shows no value.
  auto line = Line(eCutFillLeft);
  KeepCutFill(0.1, kInfoNoValue);
  EXPECT_EQ(Show(*line), "0.10");
  // No new guidance arrives in these 2100 ms, so the line has to go empty and must not hold on to
  // its last 0.10.
  m_clock.Advance(2100);
  EXPECT_EQ(Show(*line), "");
}
}  // namespace
