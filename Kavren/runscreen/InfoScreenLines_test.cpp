/*
 * Checks what an information-screen line displays by planting a message or setting, building the
 * line through CreateInfoScreenLine and reading back its caption, value, units and arrow. The
 * planted messages sit in latest-message records outside the fixture, so they are emptied around
 * each test and between the rows of the table test. That table covers the formatting, rounding and
 * sign rules of many line types. The remaining tests cover the age limit, the slope figures and
 * the range of types the factory accepts.
 */
#include "Kavren/runscreen/InfoScreenLines.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <vector>

#include "Kavren/messages/NavigationParameters.h"
#include "Kavren/messages/Paver2DControlSystemOffsets.h"
#include "Kavren/messages/ThreeDSolution.h"
#include "Kavren/settings/testing/PavingStoreTest.h"
#include "NavigationEngineLib/guidance/StationingAndOffset.h"
#include "SharedLib/testing/KeptMessage.h"
#include "SharedLib/time/DrivenTickClock.h"
#include "devices/iomanager/TamsoInfo.h"

namespace kavren {
namespace {

// A null record stands for no message. A message type that a new test plants needs its own entry
// here, or its value stays visible to the next row or test.
void EmptyRecords() {
  KeepAsLatest<C3DSolution>(nullptr);
  KeepAsLatest<CNavigationParameters>(nullptr);
  KeepAsLatest<CStationingAndOffset>(nullptr);
  KeepAsLatest<CTamsoInfo>(nullptr);
  KeepAsLatest<CPaver2DControlSystemOffsets>(nullptr);
}

class InfoScreenLinesTest : public testing::CPavingStoreTest {
 protected:
  void SetUp() override {
    CPavingStoreTest::SetUp();
    EmptyRecords();
    Keys().UnitsDistance.SetValue(1, nullptr);  // metres
    Keys().UnitsSpeed.SetValue(1, nullptr);
    // In metres. The raise/lower rows are judged against it: 0.012 is high, -0.005 is within, and
    // -0.010 is already low, so a value exactly at the threshold counts as outside.
    Keys().LightbarVerticalThreshold.SetValue(0.01, nullptr);
  }
  void TearDown() override {
    EmptyRecords();
    CPavingStoreTest::TearDown();
  }

  // Lets a test age a kept message with Advance instead of waiting in real time.
  CDrivenTickClock m_clock;
};

// Builds a solution with one frame, because the slope test writes to m_frames[0]. Fields that fill
// leaves alone keep their defaults; the absent heading row relies on the default heading counting
// as no value.
std::shared_ptr<const C3DSolution> Solution(std::function<void(C3DSolution&)> fill) {
  auto solution = std::make_shared<C3DSolution>();
  solution->m_frames.resize(1);
  fill(*solution);
  return solution;
}

// Fields not set by fill stay at their defaults, which the rows for an absent front error and for
// a paver without guidance expect to show as no value.
std::shared_ptr<const CNavigationParameters> Guidance(std::function<void(CNavigationParameters&)> fill) {
  auto parameters = std::make_shared<CNavigationParameters>();
  fill(*parameters);
  return parameters;
}

// One line type read from one fixture: what it shows.
struct CLineCase {
  const char* m_szName;
  // 1 is a paver and 0 a kerb machine; several line types read a different field or point for
  // each.
  int m_nMachineType;
  int m_nLineType;
  // Runs after the loop has reset the units and set the machine type, so a row can override
  // either.
  std::function<void()> m_arrange;
  const char* m_szLabel;
  const char* m_szValue;
  const char* m_szUnits;
  const char* m_szIndicator;  // null: a line without an indicator
  // Compared only when the line has an indicator; the 0 in other rows is just a filler.
  int m_nState;
};

// The rows share one fixture and run in order. The loop resets only the records, the distance and
// speed units, the inches flag and the machine type. Other settings carry over: the selected mast
// stays at 2 after the elevation row, so a new row that depends on such a setting must set it
// itself.
TEST_F(InfoScreenLinesTest, EachLineTypeShowsItsValueCaptionUnitsAndArrow) {
  // With one decimal this would round up to 360.0, and the row expects 0.0 instead. The 6.2831 rad
  // row tests the same edge from closer by, at about 359.995 degrees.
  const double heading359_95 = 359.95 * std::numbers::pi / 180;
  const std::vector<CLineCase> cases = {
      {"northing of a paver's mast 1 point", 1, eNorthingLine,
       [this] {
         // Mast 1 of a paver is read from point 4, and mast 2 from point 6 in the elevation row.
         // Northing is the second coordinate, so the three differing values show which one was
         // taken.
         Keys().PaverMastSelected.SetValue(1, nullptr);
         KeepAsLatest(Solution([](C3DSolution& s) { s.m_points[4] = C3DCoord{10, 20.5, 30}; }));
       },
       "Northing", "20.500", "m", nullptr, 0},
      {"easting of a kerb machine's point 0", 0, eEastingLine,
       [] { KeepAsLatest(Solution([](C3DSolution& s) {
              s.m_points[0] = C3DCoord{1.2344, 0, 0};
            })); }, "Easting",
       "1.234", "m", nullptr, 0},
      {"elevation in US survey feet", 1, eElevationLine,
       [this] {
         // Setting 0 selects survey feet: 1 m is 3937/1200 = 3.2808 ft, shown as 3.281. The
         // international foot gives the same three decimals, so here the units text is what tells
         // the two apart.
         Keys().UnitsDistance.SetValue(0, nullptr);
         Keys().PaverMastSelected.SetValue(2, nullptr);
         KeepAsLatest(Solution([](C3DSolution& s) { s.m_points[6] = C3DCoord{0, 0, 1}; }));
       },
       "Elevation", "3.281", "FT", nullptr, 0},
      {"heading just under 360 shows 0", 1, eOrientationLine,
       [&] { KeepAsLatest(Solution([&](C3DSolution& s) { s.m_dHeading = heading359_95; })); }, "Orientation", "0.0",
       "\xC2\xB0", nullptr, 0},
      {"heading of 6.2831 rad shows 0", 1, eOrientationLine,
       [] { KeepAsLatest(Solution([](C3DSolution& s) { s.m_dHeading = 6.2831; })); }, "Orientation", "0.0", "\xC2\xB0",
       nullptr, 0},
      {"heading of 2 pi wraps to 0", 1, eOrientationLine,
       [] { KeepAsLatest(Solution([](C3DSolution& s) { s.m_dHeading = 2 * std::numbers::pi; })); }, "Orientation",
       "0.0", "\xC2\xB0", nullptr, 0},
      {"heading of -90 degrees wraps", 1, eOrientationLine,
       [] { KeepAsLatest(Solution([](C3DSolution& s) { s.m_dHeading = -std::numbers::pi / 2; })); }, "Orientation",
       "270.0", "\xC2\xB0", nullptr, 0},
      {"absent heading", 1, eOrientationLine, [] { KeepAsLatest(Solution([](C3DSolution&) {})); }, "Orientation", "",
       "\xC2\xB0", nullptr, 0},
      {"speed in m/min", 1, eSpeedLine, [] { KeepAsLatest(Solution([](C3DSolution& s) { s.m_dSpeed = 1; })); }, "Speed",
       "60.0", "m/min", nullptr, 0},
      {"speed in ft/min", 1, eSpeedLine,
       [this] {
         // The speed is held in metres per second: 1 x 60 / 0.3048 = 196.85, shown as 196.9.
         Keys().UnitsSpeed.SetValue(0, nullptr);
         KeepAsLatest(Solution([](C3DSolution& s) { s.m_dSpeed = 1; }));
       },
       "Speed", "196.9", "ft/min", nullptr, 0},
      {"lower left above the threshold", 1, eLeftRaiseLowerLine,
       [] { KeepAsLatest(Guidance([](CNavigationParameters& p) { p.m_dLeftEdgeHeight = 0.012; })); }, "Lower Left",
       "0.012", "m", kIndicatorDown, eIndicatorHigh},
      {"raise left within the threshold", 1, eLeftRaiseLowerLine,
       [] { KeepAsLatest(Guidance([](CNavigationParameters& p) { p.m_dLeftEdgeHeight = -0.005; })); }, "Raise Left",
       "0.005", "m", kIndicatorUp, eIndicatorWithin},
      {"raise right at the threshold below", 1, eRightRaiseLowerLine,
       [] { KeepAsLatest(Guidance([](CNavigationParameters& p) { p.m_dRightEdgeHeight = -0.010; })); }, "Raise Right",
       "0.010", "m", kIndicatorUp, eIndicatorLow},
      {"rear error in inches", 0, eRearRaiseLowerLine,
       [this] {
         // Setting 2 is feet, and the flag on the next line turns a small offset into inches:
         // 0.0254 m becomes 1.00 in. A positive error means the rear must go down.
         Keys().UnitsDistance.SetValue(2, nullptr);
         Keys().UnitsDistanceImperialOffsetInches.SetValue(1, nullptr);
         KeepAsLatest(Guidance([](CNavigationParameters& p) { p.m_dMouldExitElevationError = 0.0254; }));
       },
       "Lower Rear", "1.00", "in", kIndicatorDown, eIndicatorHigh},
      {"front error absent", 0, eFrontRaiseLowerLine, [] { KeepAsLatest(Guidance([](CNavigationParameters&) {})); },
       "Raise Front", "", "m", "", eIndicatorNone},
      {"paver right of the line", 1, eOffLineLine,
       [] { KeepAsLatest(Guidance([](CNavigationParameters& p) { p.m_dOffLineDistance = -0.25; })); }, "Offline",
       "0.250", "m", kIndicatorRight, 0},
      {"paver without guidance", 1, eOffLineLine, [] { KeepAsLatest(Guidance([](CNavigationParameters&) {})); },
       "Offline", "", "m", "", 0},
      {"kerb machine reversed", 0, eOffLineLine,
       [] {
         // A positive mould offset points left when driving forward, as the next row shows, and
         // right when reversed. The value is shown without a sign, so the arrow alone carries the
         // side.
         KeepAsLatest(Guidance([](CNavigationParameters& p) {
           p.m_dMouldOffset = 0.10;
           p.m_bReversed = true;
         }));
       },
       "Offline", "0.100", "m", kIndicatorRight, 0},
      {"kerb machine forward", 0, eOffLineLine,
       [] { KeepAsLatest(Guidance([](CNavigationParameters& p) { p.m_dMouldOffset = 0.10; })); }, "Offline", "0.100",
       "m", kIndicatorLeft, 0},
      {"off line in feet: two decimals", 1, eOffLineLine,
       [this] {
         // The same setting as in the inches row, but the loop has switched the inches flag off
         // again, so 0.3048 m shows as 1.00 ft.
         Keys().UnitsDistance.SetValue(2, nullptr);
         KeepAsLatest(Guidance([](CNavigationParameters& p) { p.m_dOffLineDistance = 0.3048; }));
       },
       "Offline", "1.00", "ft", kIndicatorLeft, 0},
      {"design elevation of a kerb machine at the mould exit", 0, eDesignElevationLine,
       [] {
         // Both elevations are filled with different values, so 2.000 proves that the mould exit
         // figure is the one used.
         KeepAsLatest(Guidance([](CNavigationParameters& p) {
           p.m_dDesignElevation = 1;
           p.m_dMouldExitDesignElevation = 2;
         }));
       },
       "Design Elev.", "2.000", "m", nullptr, 0},
      {"station", 1, eStationLine,
       [this] {
         // Station format 0 splits at the hundreds: 1234.5 becomes 12 + 34.500. The setting stays
         // in force for the offset row, whose value keeps its minus sign, unlike the offline
         // lines.
         Keys().UnitsStation.SetValue(0, nullptr);
         KeepAsLatest(std::make_shared<const CStationingAndOffset>(1234.5, 0.5, kNoValue, 0));
       },
       "Station", "12+34.500", "m", nullptr, 0},
      {"offset", 1, eCenterlineOffsetLine,
       [] { KeepAsLatest(std::make_shared<const CStationingAndOffset>(1234.5, -0.5, kNoValue, 0)); }, "MA Offset",
       "-0.500", "m", nullptr, 0},
      {"2D offset of the selected side", 1, e2DManualElevationAdjustmentLine,
       [] {
         auto offsets = std::make_shared<CPaver2DControlSystemOffsets>();
         // The side is a zero-based index: 1 picks m_aSides[1], hence 0.020 and not 0.010.
         offsets->m_nSelectedSide = 1;
         offsets->m_aSides[0].m_dOffset = 0.01;
         offsets->m_aSides[1].m_dOffset = 0.02;
         KeepAsLatest<CPaver2DControlSystemOffsets>(offsets);
       },
       "2D Offset", "0.020", "m", nullptr, 0},
      {"auto-adjust from its setting", 1, eVECOffsetLine, [this] { Keys().VECOffset.SetValue(0.015, nullptr); },
       "AutoAdjust", "0.015", "m", nullptr, 0},
  };
  for (const CLineCase& c : cases) {
    SCOPED_TRACE(c.m_szName);
    EmptyRecords();
    Keys().UnitsDistance.SetValue(1, nullptr);
    Keys().UnitsDistanceImperialOffsetInches.SetValue(0, nullptr);
    Keys().UnitsSpeed.SetValue(1, nullptr);
    Keys().MachineType.SetValue(c.m_nMachineType, nullptr);
    c.m_arrange();
    const std::shared_ptr<CInfoScreenDisplayLine> line = CreateInfoScreenLine(c.m_nLineType);
    ASSERT_NE(line, nullptr);
    line->ApplyUnits();
    line->Update();
    EXPECT_EQ(line->GetLabel(), c.m_szLabel);
    EXPECT_EQ(line->GetValue(), c.m_szValue);
    EXPECT_EQ(line->GetUnits(), c.m_szUnits);
    const auto* indicator = dynamic_cast<const CLineWithIndicator*>(line.get());
    // Works both ways: a row with a null indicator must not produce a CLineWithIndicator, and any
    // other row must. A failure here ends the test, so later rows do not run.
    ASSERT_EQ(indicator != nullptr, c.m_szIndicator != nullptr);
    if (indicator) {
      EXPECT_EQ(indicator->GetIndicator(), c.m_szIndicator);
      EXPECT_EQ(indicator->GetIndicatorColour(), c.m_nState);
    }
  }
}

TEST_F(InfoScreenLinesTest, AMessageASecondOldShowsNothing) {
  Keys().MachineType.SetValue(1, nullptr);
  KeepAsLatest(Guidance([](CNavigationParameters& p) { p.m_dLeftEdgeHeight = 0.02; }));
  const auto line = CreateInfoScreenLine(eLeftRaiseLowerLine);
  line->ApplyUnits();
  line->Update();
  EXPECT_EQ(line->GetValue(), "0.020");
  // Advances by exactly the limit, which pins the boundary: a message 1000 ms old already counts
  // as none.
  m_clock.Advance(kInfoLineMaxAgeMs);
  // The line holds its text between updates, so the message's ageing is checked only after another
  // Update.
  line->Update();
  EXPECT_EQ(line->GetValue(), "");
  const auto* indicator = dynamic_cast<const CLineWithIndicator*>(line.get());
  EXPECT_EQ(indicator->GetIndicator(), "");
  EXPECT_EQ(indicator->GetIndicatorColour(), eIndicatorNone);
  // The caption keeps the last sense seen.
  EXPECT_EQ(line->GetLabel(), "Lower Left");
}

TEST_F(InfoScreenLinesTest, SlopeLinesReadTheFrameAxesAndTheDesignWithTheKerbSlopeOffset) {
  Keys().UnitsCrossfall.SetValue(1, nullptr);  // percent
  Keys().UnitsGrade.SetValue(1, nullptr);
  // Taken as an angle in radians and applied to the kerb machine only: 0.03 + tan(0.02) =
  // 0.0500027, while the paver stays at 0.03. The tolerance of 1e-12 is tight enough to tell
  // tan(0.02) from a plain 0.02.
  Keys().SlopeOffset.SetValue(0.02, nullptr);
  KeepAsLatest(Solution([](C3DSolution& s) {
    // Slope is the rise over the horizontal length of the axis: 0.02 / sqrt(0.36 + 0.64) = 0.02.
    // The axis below has length 2, so -0.1 / 2 = -0.05 shows that the division really takes place.
    s.m_frames[0].m_xAxis = C3DCoord{0.6, 0.8, 0.02};  // 2 % across
    s.m_frames[0].m_yAxis = C3DCoord{0, 2, -0.1};      // 5 % falling ahead
  }));
  KeepAsLatest(Guidance([](CNavigationParameters& p) {
    p.m_dDesignCrossSlope = 0.03;
    p.m_dDesignGrade = 0.01;
  }));
  struct CSlopeCase {
    int m_nMachineType;
    int m_nLineType;
    // A plain ratio, not the percentage that the units setting selects for display.
    double m_dSlope;
    const char* m_szLabel;
  };
  const CSlopeCase cases[] = {
      {1, eCrossSlopeLine, 0.02, "Cross Slope"},
      {0, eMainfallLine, -0.05, "Mainfall"},
      {1, eDesignCrossSlopeLine, 0.03, "Design Slope"},
      {0, eDesignCrossSlopeLine, 0.03 + std::tan(0.02), "Design Slope"},
      {1, eDesignMainfallLine, 0.01, "Design Mfall"},
  };
  for (const CSlopeCase& c : cases) {
    SCOPED_TRACE(c.m_nLineType);
    Keys().MachineType.SetValue(c.m_nMachineType, nullptr);
    const auto line = CreateInfoScreenLine(c.m_nLineType);
    auto* slope = dynamic_cast<CGenericSlopeLine*>(line.get());
    ASSERT_NE(slope, nullptr);
    line->ApplyUnits();
    EXPECT_NEAR(slope->GetSlope(), c.m_dSlope, 1e-12);
    EXPECT_EQ(line->GetLabel(), c.m_szLabel);
    EXPECT_EQ(line->GetUnits(), "%");
  }
  // The mainfall caption depends on the grade units: setting 1 gives the short form expected
  // above, setting 3 the full word. The label is read from a new line before ApplyUnits.
  Keys().UnitsGrade.SetValue(3, nullptr);
  const auto mainfall = CreateInfoScreenLine(eDesignMainfallLine);
  EXPECT_EQ(mainfall->GetLabel(), "Design Mainfall");
}

TEST_F(InfoScreenLinesTest, TheFactoryMakesTypesOneToTwentyOne) {
  EXPECT_EQ(CreateInfoScreenLine(0), nullptr);
  EXPECT_EQ(CreateInfoScreenLine(22), nullptr);
  EXPECT_EQ(CreateInfoScreenLine(-1), nullptr);
  // Indexed by type - 1, so the order must follow EPavingInfoLine. A new type needs a name at the
  // end and a higher loop bound, and the check for 22 above must move with it.
  const char* const names[] = {"CNorthingLine",
                               "CEastingLine",
                               "CElevationLine",
                               "StationLine",
                               "CenterlineOffsetLine",
                               "COrientationLine",
                               "MainfallLine",
                               "OffLineLine",
                               "CrossSlopeLine",
                               "SpeedLine",
                               "FrontRaiseLowerLine",
                               "RearRaiseLowerLine",
                               "LeftRaiseLowerLine",
                               "RightRaiseLowerLine",
                               "DesignElevationLine",
                               "DesignCrossSlopeLine",
                               "DesignMainfallLine",
                               "FrontSteeringOfflineValue",
                               "ZWJDistance",
                               "VECOffsetLine",
                               "2DManualElevationAdjustmentLine"};
  for (int type = 1; type <= 21; ++type) {
    const auto line = CreateInfoScreenLine(type);
    ASSERT_NE(line, nullptr) << type;
    EXPECT_EQ(line->GetName(), names[type - 1]);
    // Without any message every line shows an empty value.
    line->ApplyUnits();
    line->Update();
    // This line reads a setting, not a message, so empty records do not make it empty.
    if (type != eVECOffsetLine) {
      EXPECT_EQ(line->GetValue(), "") << type;
    }
  }
}

}  // namespace
}  // namespace kavren
