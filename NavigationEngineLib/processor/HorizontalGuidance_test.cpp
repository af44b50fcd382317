#include "NavigationEngineLib/processor/HorizontalGuidance.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "NavigationEngineLib/entities/GuidableGraphicalEntityList.h"
#include "NavigationEngineLib/entities/LineworkEntityFactory.h"
#include "NavigationEngineLib/guidance/HorizontalGuidanceParameters.h"
#include "NavigationEngineLib/guidance/StationingAndOffset.h"
#include "NavigationEngineLib/linework/NamedAlignmentCollection.h"
#include "NavigationEngineLib/testing/AnalyticPlaneEngine.h"
#include "SharedLib/numeric/Numeric.h"
#include "SharedLib/position/MachinePosition.h"
#include "SharedLib/position/MachinePositionStatus.h"
#include "SharedLib/testing/TraceCapture.h"
#include "SharedLib/time/DrivenTickClock.h"

namespace {

constexpr double kDegree = kPi / 180;

// A line running north along x = 0 from y = 0 to y = 100 m, stationed 0 to 100, with a handle
// seeded on its one segment.
CGuidedLine NorthLine() {
  CGraphicalEntity* polyline = CreateLineworkEntity(eLineworkPolyline, kLineworkHasStations, false);
  polyline->AddPoint({0, 0});
  polyline->AddPoint({0, 1000000});
  *polyline->GetStationing() = {0, 100};
  CGuidableGraphicalEntityList list(0, false);
  list.PushBack(polyline);
  CGraphicalEntity::Release(polyline);
  auto line = std::make_shared<CGuidableLine>(list, CIntegerSpace(), 0, true, 0, 0);
  CGuidedLine guided{line, line->CreateGuidanceHandle()};
  line->SeedGuidanceHandle(*guided.m_pHandle, line->GetHead()->GetNext());
  return guided;
}

// A blade 3 m wide across the point, square to the heading (radians), focus on its centre.
std::shared_ptr<CMachinePosition> Blade(double x, double y, double heading, double travel = kNoValue) {
  auto position = std::make_shared<CMachinePosition>(GetCurrentTickCount(), 2);
  const double rx = 1.5 * std::cos(heading), ry = -1.5 * std::sin(heading);
  position->LeftPosition = {x - rx, y - ry, 10};
  position->RightPosition = {x + rx, y + ry, 10};
  position->CentrePosition = {x, y, 10};
  position->BladeOrientation = heading;
  position->VelocityAzimuth = travel == kNoValue ? heading : travel;
  return position;
}

// An engine with a guidance line of its own, at a fixed offset and azimuth, whose road section
// gives fixed break offsets and whose stationing answer is fixed.
class CLineEngine : public CAnalyticPlaneEngine {
 public:
  bool HasHorizontalGuidanceLine() override { return m_bHasLine; }
  double GetHorizontalOffset(const CBladePointSet& blade, double& azimuth) override {
    m_focus = blade.GetFocusPoint();
    azimuth = m_dAzimuth;
    return m_dOffset;
  }
  void GetRoadSectionGeometry(CRoadSectionGeometry&, const C3DCoord&, const C3DCoord&, double focus,
                              std::vector<double>& offsets, bool flag) override {
    m_dFocusAsked = focus;
    m_bFlagAsked = flag;
    offsets = m_vecBreaks;
  }
  std::shared_ptr<CStationingAndOffset> GetStationingAndOffset(const C3DCoord&, CDesignLocationHandle*,
                                                               int pointId) override {
    auto record = std::make_shared<CStationingAndOffset>(12.5, -0.25, 0.5, 0);
    record->m_nKind = pointId;
    return record;
  }

  bool m_bHasLine = true;
  double m_dOffset = 1.5;
  double m_dAzimuth = 0;
  std::vector<double> m_vecBreaks;
  C3DCoord m_focus;
  double m_dFocusAsked = kNoValue;
  bool m_bFlagAsked = true;
};

class HorizontalGuidanceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_inputs.m_pValues = &m_values;
    m_inputs.m_dBladeWidth = 3;
  }

  CDrivenTickClock m_clock;
  CVerticalGuidanceValues m_values;
  CHorizontalGuidanceInputs m_inputs;
  CHorizontalGuidanceCalculator m_calculator;
};

}  // namespace

TEST(HorizontalGuidanceRulesTest, HeadingHysteresisKeepsItsStateBetween40And50Degrees) {
  struct CCase {
    double m_dLine, m_dHeading;  // degrees
    bool m_bBefore, m_bAfter;
  } const cases[] = {
      {0, 39, false, true},   {0, 45, false, false},  {0, 45, true, true},
      {0, 51, true, false},   {90, 129, false, true}, {0, 219, false, true},  // against the line, 39 degrees off
      {0, 141, false, true},                                                  // 39 degrees off the reversed line
      {350, 29, false, true}, {0, 231, true, false},
  };
  for (const CCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.m_dLine << " " << c.m_dHeading);
    EXPECT_EQ(ApplyHeadingHysteresis(c.m_bBefore, c.m_dLine * kDegree, c.m_dHeading * kDegree), c.m_bAfter);
  }
  EXPECT_TRUE(ApplyHeadingHysteresis(true, kNoValue, 1));
  EXPECT_FALSE(ApplyHeadingHysteresis(false, 1, kNoValue));
}

TEST(HorizontalGuidanceRulesTest, SideshiftStatusNormalisesTheBladeTurnBeforeItsMagnitude) {
  struct CCase {
    const char* m_pszName;
    bool m_bValid;
    double m_dOffset, m_dBlade, m_dTravel;  // metres, degrees
    DWORD m_dwStatus;
  } const cases[] = {
      {"not valid", false, 0.1, 0, 0, eSideshiftNoOffset},
      {"no offset", true, kNoValue, 0, 0, eSideshiftOffsetUnknown},
      {"within", true, 0.3, 0, 0, eSideshiftNormal},
      {"beyond the limit", true, 0.8, 0, 0, eSideshiftBeyondLimit},
      {"beyond on the left", true, -0.8, 0, 0, eSideshiftBeyondLimit},
      {"blade turned 100 degrees", true, 0.8, 100, 0, eSideshiftBladeTurned},
      {"blade turned 160 degrees across north", true, 0.3, 10, 210, eSideshiftBladeTurned},
      {"blade turned 20 degrees", true, 0.3, 20, 0, eSideshiftCircleRotatedTooFar},
      {"blade turned 10 degrees across north", true, 0.3, 355, 5, eSideshiftNormal},
      {"blade turned 20 degrees across north", true, 0.3, 350, 10, eSideshiftCircleRotatedTooFar},
  };
  for (const CCase& c : cases) {
    SCOPED_TRACE(c.m_pszName);
    EXPECT_EQ(
        ComputeSideshiftStatus(c.m_bValid, c.m_dOffset, 0.5, 15 * kDegree, c.m_dBlade * kDegree, c.m_dTravel * kDegree),
        c.m_dwStatus);
  }
  // Without a travel direction only the offset counts.
  EXPECT_EQ(ComputeSideshiftStatus(true, 0.8, 0.5, 15 * kDegree, 100 * kDegree, kNoValue), eSideshiftBeyondLimit);
}

TEST(HorizontalGuidanceRulesTest, FeatureDistancesTakeTheNearestAndOutermostOnEachSide) {
  // The guidance point 1 m from the left tip of a 3 m blade: tips at -1 and +2.
  const CFeatureDistances d = ComputeFeatureDistances({-4, -1.5, 0, 3, 7}, -1, 2);
  EXPECT_DOUBLE_EQ(d.m_dLeft, -0.5);
  EXPECT_DOUBLE_EQ(d.m_dRight, -2);
  EXPECT_DOUBLE_EQ(d.m_dLeftOuter, -3);
  EXPECT_DOUBLE_EQ(d.m_dRightOuter, 5);
  const CFeatureDistances right = ComputeFeatureDistances({2.5}, -1, 2);
  EXPECT_EQ(right.m_dLeft, kNoValue);
  EXPECT_DOUBLE_EQ(right.m_dRight, 0.5);
  EXPECT_DOUBLE_EQ(right.m_dLeftOuter, 3.5);
  const CFeatureDistances none = ComputeFeatureDistances({}, -1, 2);
  EXPECT_EQ(none.m_dLeft, kNoValue);
  EXPECT_EQ(none.m_dRightOuter, kNoValue);
}

// On a line running north: right of it and travelling with it the offset is positive; turned
// round, the record is reversed and the offset negated. Without sideshift limits the status stays
// 64000 whatever the offset; with them 0.8 m over 0.5 m gives 64004.
TEST_F(HorizontalGuidanceTest, GuidableLineOffsetTurnsWithAReversedMachine) {
  m_inputs.m_activeLine = NorthLine();
  CTraceCapture trace;
  auto record = m_calculator.Compute(m_inputs, Blade(0.8, 50, 0), true);
  ASSERT_NE(record, nullptr);
  EXPECT_TRUE(record->m_bValid);
  EXPECT_NEAR(record->m_dHorizontalOffset, 0.8, 1e-4);
  EXPECT_FALSE(record->m_bReversed);
  EXPECT_TRUE(record->m_bOnLine);
  EXPECT_EQ(record->m_dwState, eSideshiftNormal);
  EXPECT_EQ(record->m_nOfflineSide, 2);
  EXPECT_EQ(trace.Count("Horizontal guidance available"), 1u);

  record = m_calculator.Compute(m_inputs, Blade(0.8, 50, kPi), true);
  ASSERT_NE(record, nullptr);
  EXPECT_TRUE(record->m_bReversed);
  EXPECT_NEAR(record->m_dHorizontalOffset, -0.8, 1e-4);
  EXPECT_EQ(record->m_nOfflineSide, 3);
  EXPECT_TRUE(record->m_bOnLine);  // against the line is still along it

  m_inputs.m_dMaximumSideshiftDistance = 0.5;
  m_inputs.m_dMaximumCircleRotationAngle = 15 * kDegree;
  record = m_calculator.Compute(m_inputs, Blade(0.8, 50, 0), true);
  EXPECT_EQ(record->m_dwState, eSideshiftBeyondLimit);
  // Blade turned 100 degrees from the travel.
  record = m_calculator.Compute(m_inputs, Blade(0.8, 50, 100 * kDegree, 0), true);
  EXPECT_EQ(record->m_dwState, eSideshiftBladeTurned);
  // Crossing the line at 60 degrees takes the machine off it.
  record = m_calculator.Compute(m_inputs, Blade(0.3, 50, 60 * kDegree), true);
  EXPECT_FALSE(record->m_bOnLine);
  EXPECT_EQ(trace.Count("Horizontal guidance available"), 1u);

  // A handle that tracks no element finds none: no offset, not valid; the limits give 64001.
  m_inputs.m_activeLine.m_pHandle = m_inputs.m_activeLine.m_pLine->CreateGuidanceHandle();
  record = m_calculator.Compute(m_inputs, Blade(0.3, 50, 0), true);
  ASSERT_NE(record, nullptr);
  EXPECT_FALSE(record->m_bValid);
  EXPECT_EQ(record->m_dHorizontalOffset, kNoValue);
  EXPECT_EQ(record->m_dwState, eSideshiftNoOffset);
}

TEST_F(HorizontalGuidanceTest, NothingIsPublishedWithoutGuidanceOrWithAnUnhealthySensor) {
  m_inputs.m_activeLine = NorthLine();
  EXPECT_EQ(m_calculator.Compute(m_inputs, Blade(0.8, 50, 0), false), nullptr);
  auto position = Blade(0.8, 50, 0);
  auto status = std::make_shared<CMachinePositionStatus>();
  status->SetSensorStatus(ePosSensorRegistry, 3);
  position->SetStatus(status);
  EXPECT_EQ(m_calculator.Compute(m_inputs, position, true), nullptr);
}

// The engine's own line comes first, less the operator's offset; the feature distances of a road
// are its template breaks relative to the guidance point.
TEST_F(HorizontalGuidanceTest, EngineLineAndRoadBreaks) {
  CLineEngine engine;
  engine.m_vecBreaks = {-3, -0.5, 1, 4};
  m_inputs.m_pEngine = &engine;
  m_inputs.m_nDesignType = 1;
  m_inputs.m_dHorizontalOffset = 0.5;
  m_inputs.m_activeLine = NorthLine();  // not asked while the engine has a line
  m_values.m_adInsets[0] = 1;           // guidance point 1 m from the left tip
  auto record = m_calculator.Compute(m_inputs, Blade(7, 50, 0), true);
  ASSERT_NE(record, nullptr);
  EXPECT_TRUE(record->m_bValid);
  EXPECT_DOUBLE_EQ(record->m_dHorizontalOffset, 1.0);
  EXPECT_DOUBLE_EQ(engine.m_focus.x, 7);  // the position's focus: its centre
  EXPECT_DOUBLE_EQ(engine.m_dFocusAsked, 1);
  EXPECT_FALSE(engine.m_bFlagAsked);
  EXPECT_DOUBLE_EQ(record->m_dLeftCorrection, 0.5);     // -0.5 from the left tip at -1
  EXPECT_DOUBLE_EQ(record->m_dRightCorrection, -1);     // 1 from the right tip at 2
  EXPECT_DOUBLE_EQ(record->m_dLeftMostCorrection, -2);  // -3 from -1
  EXPECT_DOUBLE_EQ(record->m_dRightMostCorrection, 2);  // 4 from 2

  // Travelling against the engine's line.
  record = m_calculator.Compute(m_inputs, Blade(7, 50, kPi), true);
  EXPECT_TRUE(record->m_bReversed);
  EXPECT_DOUBLE_EQ(record->m_dHorizontalOffset, -1.0);

  // An engine offset that is not known leaves the record valid without an offset.
  engine.m_dOffset = kNoValue;
  CTraceCapture trace;
  record = m_calculator.Compute(m_inputs, Blade(7, 50, 0), true);
  EXPECT_TRUE(record->m_bValid);
  EXPECT_EQ(record->m_dHorizontalOffset, kNoValue);
  EXPECT_TRUE(trace.Contains("No horizontal guidance"));
}

// Off a road the features are the named alignments that cross the 200 m line across the blade,
// hidden ones left out.
TEST_F(HorizontalGuidanceTest, NamedAlignmentsCrossingTheBladeAreTheFeatures) {
  GetNamedAlignmentCollection().Clear();
  auto alignment = [](int32_t x, bool hidden) {
    auto store = std::make_unique<CGraphicalEntityStore>(6, true);
    CGraphicalEntity* polyline = CreateLineworkEntity(eLineworkPolyline, 0, false);
    polyline->AddPoint({x, -1000000});
    polyline->AddPoint({x, 1000000});
    store->AddEntity(polyline);
    CPageKey key;
    key.kind = ePageAlignment;
    auto set = std::make_shared<CNamedAlignmentEntities>(key, std::move(store), CIntegerSpace(), 0, 0, false);
    set->SetHidden(hidden);
    GetNamedAlignmentCollection().Add(set);
  };
  alignment(-20000, false);  // 2 m left of the blade's centre
  alignment(35000, false);   // 3.5 m right
  alignment(10000, true);
  m_inputs.m_activeLine = NorthLine();
  auto record = m_calculator.Compute(m_inputs, Blade(0.4, 50, 0), true);
  GetNamedAlignmentCollection().Clear();
  ASSERT_NE(record, nullptr);
  // Guidance point at the centre, 0.4 m east; tips at -1.5 and +1.5.
  EXPECT_NEAR(record->m_dLeftCorrection, -2.4 + 1.5, 1e-3);
  EXPECT_NEAR(record->m_dRightCorrection, 3.1 - 1.5, 1e-3);
  EXPECT_NEAR(record->m_dLeftMostCorrection, -0.9, 1e-3);
  EXPECT_NEAR(record->m_dRightMostCorrection, 1.6, 1e-3);

  // Outside every alignment's extent there are none.
  record = m_calculator.Compute(m_inputs, Blade(0.4, 50, 0), true);
  EXPECT_EQ(record->m_dLeftCorrection, kNoValue);
}

// While line type 2 is the active line, stationing raises a request that the next line guidance
// answers; until then nothing is published. Another line of type 2 is guided on its own handle,
// and without one the engine answers, stamped with the position's tick.
TEST_F(HorizontalGuidanceTest, StationingFromTheEngineTheActiveLineAndItsOwnLine) {
  const CGuidedLine line = NorthLine();
  m_inputs.m_activeLine = line;
  m_inputs.m_stationingLine = line;
  EXPECT_EQ(m_calculator.ComputeStationingAndOffset(m_inputs, *Blade(-0.6, 30, 0)), nullptr);
  EXPECT_TRUE(m_calculator.IsStationingRequestPending());
  m_calculator.Compute(m_inputs, Blade(-0.6, 30, kPi), true);
  auto station = m_calculator.ComputeStationingAndOffset(m_inputs, *Blade(-0.6, 31, 0));
  ASSERT_NE(station, nullptr);
  EXPECT_NEAR(station->m_dStation, 30, 1e-3);
  EXPECT_NEAR(station->m_dOffset, -0.6, 1e-3);  // the line's own side, though the machine is reversed

  m_inputs.m_stationingLine = NorthLine();
  station = m_calculator.ComputeStationingAndOffset(m_inputs, *Blade(0.25, 42, 0));
  ASSERT_NE(station, nullptr);
  EXPECT_FALSE(m_calculator.IsStationingRequestPending());
  EXPECT_NEAR(station->m_dStation, 42, 1e-3);
  EXPECT_NEAR(station->m_dOffset, 0.25, 1e-3);
  EXPECT_NEAR(station->m_dThird, 0, 1e-9);  // the line's bearing

  CLineEngine engine;
  m_inputs.m_pEngine = &engine;
  m_inputs.m_stationingLine = {};
  m_clock.Advance(250);
  const auto position = Blade(0, 0, 0);
  station = m_calculator.ComputeStationingAndOffset(m_inputs, *position);
  ASSERT_NE(station, nullptr);
  EXPECT_DOUBLE_EQ(station->m_dStation, 12.5);
  EXPECT_EQ(station->m_nTimeStamp, position->GetTimeStamp());
}

TEST_F(HorizontalGuidanceTest, AverageSearchTimeIsLoggedEveryFiveMinutes) {
  m_inputs.m_activeLine = NorthLine();
  CTraceCapture trace;
  for (int i = 0; i < 4; ++i) {
    m_calculator.Compute(m_inputs, Blade(0.5, 50, 0), true);
    m_clock.Advance(100000);
  }
  EXPECT_EQ(trace.Count("NavigationProcessor : average iteration search time 0ms"), 1u);
}
