#include "NavigationEngineLib/processor/SectionGeneration.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <numbers>

#include "NavigationEngineLib/guidance/DesignPlaneParameters.h"
#include "NavigationEngineLib/guidance/ProfileDesignEntities.h"
#include "NavigationEngineLib/guidance/SectionDesignEntities.h"
#include "NavigationEngineLib/testing/AnalyticPlaneEngine.h"
#include "SharedLib/position/MachinePosition.h"

namespace {

constexpr double kDegree = std::numbers::pi / 180;

// A plane design whose section is one point of element 7 at the centre, and which records the
// direction it was asked along.
class CSectioningEngine : public CAnalyticPlaneEngine {
 public:
  void CreateCrossSectionEntities(CSectionDesignEntities& section, const C3DCoord& centre, CDesignLocationHandle*,
                                  double halfWidth) override {
    m_vecDirections.push_back(section.m_dDirection);
    m_dHalfWidth = halfWidth;
    CSectionPolyline line;
    CSectionPoint point;
    point.m_nIdentifier = 7;
    point.m_dHeight = GetDesignElevation(centre, nullptr);
    line.m_vecPoints.push_back(point);
    section.m_Polylines.push_back(line);
  }
  std::vector<double> m_vecDirections;
  double m_dHalfWidth = 0;
};

class SectionGenerationTest : public ::testing::Test {
 protected:
  SectionGenerationTest() : m_position(1000) {
    m_engine.m_dZ0 = 100;
    m_engine.m_bLoaded = true;
    for (auto& handle : m_handles) handle = m_engine.CreateLocationHandle();
    m_position.LeftPosition = {-1, 0, 100.2};
    m_position.RightPosition = {1, 0, 100.4};
    m_position.BladeOrientation = 0;
    m_values.m_nMethod = 0;
    m_inputs.m_pEngine = &m_engine;
    m_inputs.m_apHandles = m_handles.data();
    m_inputs.m_pValues = &m_values;
    m_inputs.m_dBladeWidth = 2;
  }
  bool Generate(bool profile = false, bool active = true) {
    m_record = CSectionDesignEntities(m_position.GetTimeStamp());
    bool elevation = false;
    const bool filled =
        UpdateSectionDesignEntities(m_record, m_position, m_inputs, profile, elevation, [active] { return active; });
    m_bElevation = elevation;
    return filled;
  }

  CSectioningEngine m_engine;
  std::array<std::shared_ptr<CDesignLocationHandle>, 14> m_handles;
  CMachinePosition m_position;
  CVerticalGuidanceValues m_values;
  CSectionInputs m_inputs;
  CSectionDesignEntities m_record;
  bool m_bElevation = false;
};

TEST_F(SectionGenerationTest, ABladeTurnedSixDegreesIsSectionedAlongItselfAndTurnedBackFourIsNot) {
  m_inputs.m_bMachineFlag = true;
  // The tips lie along +x (azimuth 90 degrees); the blade orientation says otherwise.
  m_position.BladeOrientation = 6 * kDegree;
  ASSERT_TRUE(Generate());
  ASSERT_EQ(1u, m_engine.m_vecDirections.size());
  EXPECT_NEAR(90 * kDegree, m_engine.m_vecDirections[0], 1e-12) << "built along the blade";
  EXPECT_NEAR(96 * kDegree, m_record.m_dDirection, 1e-12) << "and turned back to the section direction";
  EXPECT_NEAR(std::cos(-6 * kDegree), m_record.m_dScale, 1e-12);
  EXPECT_NEAR(40, m_engine.m_dHalfWidth, 1e-12) << "twenty blade widths";

  m_position.BladeOrientation = 4 * kDegree;
  ASSERT_TRUE(Generate());
  EXPECT_NEAR(94 * kDegree, m_engine.m_vecDirections[1], 1e-12);
  EXPECT_NEAR(94 * kDegree, m_record.m_dDirection, 1e-12);
  EXPECT_DOUBLE_EQ(1.0, m_record.m_dScale);

  // Without the machine flag the direction is always kept.
  m_inputs.m_bMachineFlag = false;
  m_position.BladeOrientation = 6 * kDegree;
  ASSERT_TRUE(Generate());
  EXPECT_NEAR(96 * kDegree, m_engine.m_vecDirections[2], 1e-12);
}

TEST_F(SectionGenerationTest, TheBladeIsProjectedAgainstTheFocusPoint) {
  ASSERT_TRUE(Generate());
  EXPECT_TRUE(m_bElevation);
  EXPECT_EQ((C3DCoord{-1, 0, 0}), m_record.m_Centre) << "the focus point (left tip) in plan";
  EXPECT_DOUBLE_EQ(0, m_record.m_dLeftTip[0]) << "a tip on the centre";
  EXPECT_DOUBLE_EQ(100.2, m_record.m_dLeftTip[1]);
  EXPECT_NEAR(2, m_record.m_dRightTip[0], 1e-12);
  EXPECT_DOUBLE_EQ(100.4, m_record.m_dRightTip[1]) << "an unknown pitch means no slope";
  EXPECT_EQ(1000u, m_record.m_nTimeStamp);

  // A pitched machine: the slope moves the projected elevations (here the tips lie across the
  // section, so only a turn of the blade would show it); not on excavators.
  m_position.MachinePitch = 0.1;
  m_position.BladeOrientation = 30 * kDegree;
  ASSERT_TRUE(Generate());
  EXPECT_NE(100.4, m_record.m_dRightTip[1]);
  m_inputs.m_bExcavator = true;
  ASSERT_TRUE(Generate());
  EXPECT_DOUBLE_EQ(100.4, m_record.m_dRightTip[1]);
}

TEST_F(SectionGenerationTest, InactiveGuidanceLeavesTheRecordToBePublishedEmpty) {
  EXPECT_FALSE(Generate(false, false));
  EXPECT_TRUE(m_engine.m_vecDirections.empty());
  EXPECT_TRUE(m_bElevation) << "the elevation test still runs";
  m_position.LeftPosition = {5e6, 0, 0};  // off the design
  EXPECT_FALSE(Generate(false, false));
  EXPECT_FALSE(m_bElevation);
}

TEST_F(SectionGenerationTest, TwoDMethodsShowTheirPlaneThroughTheFocusAndTheSelectedElement) {
  // A plane rising 0.1 per metre towards +x, the section running along +x.
  CDesignPlaneParameters plane(0);
  plane.m_nResult = 2;
  plane.m_point = {0, 0, 50};
  plane.m_normal = {-0.1, 0, 1};
  plane.m_normal.Normalise();
  m_inputs.m_pLatestPlane = &plane;
  m_values.m_nMethod = 12;
  m_inputs.m_nSelectedElementKind = 0;
  m_inputs.m_nSelectedElement = 7;
  ASSERT_TRUE(Generate());
  ASSERT_EQ(1u, m_record.m_Polylines.size());
  const CSectionPolyline& slice = m_record.m_Polylines[0];
  ASSERT_EQ(1u, slice.m_vecPoints.size());
  EXPECT_NEAR(49.9, slice.m_vecPoints[0].m_dHeight, 1e-9) << "the plane under the focus";
  EXPECT_EQ(CSectionPoint::kNoElement, slice.m_vecPoints[0].m_nIdentifier);
  ASSERT_EQ(2u, slice.m_vecRays.size());
  EXPECT_NEAR(std::atan(0.1), slice.m_vecRays[0].m_dAngle, 1e-9);
  EXPECT_NEAR(std::atan(0.1) + std::numbers::pi, slice.m_vecRays[1].m_dAngle, 1e-9);
  EXPECT_EQ(kNoValue, slice.m_vecRays[0].m_dLength);
  ASSERT_TRUE(m_record.m_pSelectedLine);
  EXPECT_EQ(1u, m_record.m_pSelectedLine->m_vecPoints.size()) << "element 7 copied from the engine's section";

  // Method 11: the level line at the guidance side's tip, rays both ways along the level.
  m_values.m_nMethod = 11;
  m_values.m_anSource[0] = 0;  // no left sensor: the right tip guides
  ASSERT_TRUE(Generate());
  ASSERT_EQ(1u, m_record.m_Polylines.size());
  EXPECT_NEAR(50.1, m_record.m_Polylines[0].m_vecPoints[0].m_dHeight, 1e-9);
  EXPECT_DOUBLE_EQ(0, m_record.m_Polylines[0].m_vecRays[0].m_dAngle);
  EXPECT_EQ(m_record.m_dDirection, m_record.m_dOriginalDirection);
}

// An excavator standing at a pose: boom pivot A, the two-piece boom's joint B1, stick pivot B,
// bucket pivot G and the bucket's edge, all in one vertical plane through A along `heading`
// (distances along that plane from A; `lateral` moves the boom pivot sideways of that plane,
// which a profile does not see). The profile runs along the heading through the bucket's centre; the
// record is then shifted so that A sits at 0, so the expected distances are the reaches from A.
struct ExcavatorPose {
  const char* name;
  double heading;  // radians
  double pitch;
  bool twoPieceBoom;
  int32_t sensorFlags;
  double lateral;
  double reach[4];      // B1, B, G, bucket centre
  double elevation[5];  // A, B1, B, G, bucket centre
};

TEST_F(SectionGenerationTest, AnExcavatorsJointsAreProjectedAlongTheProfileFromTheBoomPivot) {
  const ExcavatorPose poses[] = {
      {"north, arm out", 0, kNoValue, false, 0, 0, {2, 4, 6, 7}, {102, 103, 103.5, 101, 100}},
      {"east, arm tucked, pivot beside the section",
       std::numbers::pi / 2,
       0,
       false,
       0,
       0.7,
       {1.5, 2.5, 3, 3.2},
       {102, 104, 105, 103, 101.5}},
      {"30 degrees, pitched 0.1 rad", 30 * kDegree, 0.1, false, 0, 0, {2.2, 5.1, 6.9, 8.0}, {98, 99.1, 100, 97, 96}},
      {"two-piece boom, stick fault",
       200 * kDegree,
       0.1,
       true,
       0x8,
       0,
       {2.0, 4.5, 6.5, 7.5},
       {102, 103.5, 104, 101, 100}},
  };
  m_inputs.m_bExcavator = true;
  for (const ExcavatorPose& pose : poses) {
    SCOPED_TRACE(pose.name);
    const C3DCoord along{std::sin(pose.heading), std::cos(pose.heading), 0};
    const C3DCoord across{along.y, -along.x, 0};
    const C3DCoord base{1000, 2000, 0};
    const C3DCoord a{base.x + pose.lateral * across.x, base.y + pose.lateral * across.y, pose.elevation[0]};
    const auto at = [&](double reach, double z) {
      return C3DCoord{base.x + reach * along.x, base.y + reach * along.y, z};
    };
    CExcavatorMachinePosition position(3000);
    position.BoomPivotPosition = a;
    position.VABoomPivotPosition = at(pose.reach[0], pose.elevation[1]);
    position.StickPivotPosition = at(pose.reach[1], pose.elevation[2]);
    position.BucketPivotPosition = at(pose.reach[2], pose.elevation[3]);
    position.CentrePosition = at(pose.reach[3], pose.elevation[4]);
    // The edge lies across the arm, half a metre either side of its centre.
    position.LeftPosition = position.CentrePosition + across * -0.5;
    position.RightPosition = position.CentrePosition + across * 0.5;
    position.MachOrientation = position.BladeOrientation = pose.heading;
    position.MachinePitch = pose.pitch;
    position.m_anExcavatorState[0] = pose.sensorFlags;
    m_inputs.m_bSecondBucketEdge = pose.twoPieceBoom;

    CProfileDesignEntities record(position.GetTimeStamp());
    bool elevation = false;
    ASSERT_TRUE(UpdateSectionDesignEntities(record, position, m_inputs, true, elevation, [] { return true; }));
    const auto& pairs = record.m_adExcavatorPairs;
    EXPECT_NEAR(0, pairs[4][0], 1e-9) << "the boom pivot at distance 0";
    EXPECT_DOUBLE_EQ(pose.elevation[0], pairs[4][1]);
    EXPECT_NEAR(pose.reach[2], pairs[3][0], 1e-9) << "bucket pivot";
    EXPECT_DOUBLE_EQ(pose.elevation[3], pairs[3][1]) << "excavators take the points' own heights";
    if (pose.twoPieceBoom) {
      EXPECT_NEAR(pose.reach[0], pairs[1][0], 1e-9) << "the boom's intermediate joint";
      EXPECT_DOUBLE_EQ(pose.elevation[1], pairs[1][1]);
      EXPECT_NEAR(pose.reach[1], pairs[2][0], 1e-9) << "the boom's end";
      EXPECT_EQ(kNoValue, pairs[0][0]);
    } else {
      EXPECT_NEAR(pose.reach[1], pairs[0][0], 1e-9) << "the boom's end";
      EXPECT_DOUBLE_EQ(pose.elevation[2], pairs[0][1]);
      EXPECT_EQ(kNoValue, pairs[1][0]);
      EXPECT_EQ(kNoValue, pairs[2][0]);
    }
    EXPECT_NEAR(pose.reach[3], record.m_dLeftTip[0], 1e-9) << "the tips shift with the joints";
    EXPECT_NEAR(pose.reach[3], record.m_dRightTip[0], 1e-9);
    EXPECT_DOUBLE_EQ(pose.elevation[4], record.m_dLeftTip[1]);
    EXPECT_EQ(pose.sensorFlags, record.m_nExcavatorValue);
    EXPECT_EQ(pose.pitch, record.m_dMachinePitch);
    // The centre follows the shift: the boom pivot's foot on the section line, from which every
    // distance is measured (so the design artist's crossings land where the record's points do).
    EXPECT_NEAR(base.x, record.m_Centre.x, 1e-9);
    EXPECT_NEAR(base.y, record.m_Centre.y, 1e-9);
  }
}

TEST_F(SectionGenerationTest, AnExcavatorJointTheCalculatorCouldNotPlaceStaysAbsent) {
  m_inputs.m_bExcavator = true;
  CExcavatorMachinePosition position(3000);
  position.CentrePosition = {0, 7, 100};
  position.LeftPosition = {-0.5, 7, 100};
  position.RightPosition = {0.5, 7, 100};
  position.MachOrientation = position.BladeOrientation = 0;
  position.StickPivotPosition = {0, 4, 103};
  CProfileDesignEntities record(position.GetTimeStamp());
  bool elevation = false;
  ASSERT_TRUE(UpdateSectionDesignEntities(record, position, m_inputs, true, elevation, [] { return true; }));
  EXPECT_EQ(kNoValue, record.m_adExcavatorPairs[4][0]) << "no boom pivot";
  EXPECT_EQ(kNoValue, record.m_adExcavatorPairs[3][0]) << "no bucket pivot";
  EXPECT_NEAR(-3, record.m_adExcavatorPairs[0][0], 1e-9) << "and no shift without the boom pivot";
  EXPECT_NEAR(0, record.m_dLeftTip[0], 1e-9);
  EXPECT_EQ((C3DCoord{0, 7, 0}), record.m_Centre);
}

TEST(SectionDesignEntities, ShiftAndRotateMoveEveryPart) {
  CSectionDesignEntities record(5);
  record.m_dDirection = std::numbers::pi / 2;
  record.m_Centre = {0, 0, 0};
  record.m_dLeftTip[0] = 1;
  CSectionPolyline line;
  CSectionPoint point;
  point.m_dAlong = 2;
  point.m_dHeight = 10;
  line.m_vecPoints.push_back(point);
  line.m_vecRays.push_back({2, 10, 0, 0, kNoValue});
  record.m_Polylines.push_back(line);
  record.ShiftSection(0.5, true);
  EXPECT_DOUBLE_EQ(2.5, record.m_Polylines[0].m_vecPoints[0].m_dAlong);
  EXPECT_DOUBLE_EQ(1.5, record.m_dLeftTip[0]);
  EXPECT_EQ(kNoValue, record.m_dRightTip[0]) << "absent values stay absent";
  EXPECT_NEAR(-0.5, record.m_Centre.x, 1e-12) << "the centre stays at distance 0: back along the direction";

  record.RotateSection(std::numbers::pi / 2 - std::numbers::pi / 3, 0.2);
  EXPECT_NEAR(2.5 * 0.5, record.m_Polylines[0].m_vecPoints[0].m_dAlong, 1e-12);
  EXPECT_NEAR(10 + 2.5 * 0.2 * std::sin(std::numbers::pi / 3), record.m_Polylines[0].m_vecPoints[0].m_dHeight, 1e-12);
  EXPECT_NEAR(0.5, record.m_dScale, 1e-12);
  EXPECT_GT(record.m_Polylines[0].m_vecRays[0].m_dAngle, 0) << "the ray turns with its end point";
}

}  // namespace
