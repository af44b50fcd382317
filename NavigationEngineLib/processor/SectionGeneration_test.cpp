#include "NavigationEngineLib/processor/SectionGeneration.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <numbers>

#include "NavigationEngineLib/guidance/DesignPlaneParameters.h"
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
  EXPECT_NEAR(0.5, record.m_Centre.x, 1e-12) << "the centre moves along the direction";

  record.RotateSection(std::numbers::pi / 2 - std::numbers::pi / 3, 0.2);
  EXPECT_NEAR(2.5 * 0.5, record.m_Polylines[0].m_vecPoints[0].m_dAlong, 1e-12);
  EXPECT_NEAR(10 + 2.5 * 0.2 * std::sin(std::numbers::pi / 3), record.m_Polylines[0].m_vecPoints[0].m_dHeight, 1e-12);
  EXPECT_NEAR(0.5, record.m_dScale, 1e-12);
  EXPECT_GT(record.m_Polylines[0].m_vecRays[0].m_dAngle, 0) << "the ray turns with its end point";
}

}  // namespace
