#include "NavigationEngineLib/processor/DesignPlane.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "NavigationEngineLib/guidance/DesignPlaneParameters.h"
#include "NavigationEngineLib/guidance/ProfileLocationHandle.h"
#include "NavigationEngineLib/paging/ReferenceSurfaceList.h"
#include "NavigationEngineLib/testing/AnalyticPlaneEngine.h"
#include "SharedLib/position/MachinePosition.h"
#include "SharedLib/testing/TraceCapture.h"

namespace {

// A 2 m blade across x at y = 0 on a level design at 100 m, the machine heading north.
class DesignPlaneTest : public ::testing::Test {
 protected:
  DesignPlaneTest() : m_position(0) {
    m_engine.m_dZ0 = 100;
    m_engine.m_bLoaded = true;
    for (auto& handle : m_handles) handle = m_engine.CreateLocationHandle();
    m_position.LeftPosition = {-1, 0, 100.2};
    m_position.RightPosition = {1, 0, 100.2};
    m_position.BladeOrientation = 0;
    m_position.MachOrientation = 0;
    m_values.m_nMethod = 0;
    m_values.m_adInsets[0] = 1;  // method 0: the blade centre
    m_inputs.m_pEngine = &m_engine;
    m_inputs.m_apHandles = m_handles.data();
    m_inputs.m_pValues = &m_values;
    m_inputs.m_dBladeWidth = 2;
    m_inputs.m_dDefLookAheadDist = 0.5;
    m_inputs.m_dLookAheadOffset = 0.5;
  }

  int Compute() {
    m_record = CDesignPlaneParameters(0);
    return m_calculator.Compute(m_inputs, m_position, m_record);
  }
  // The plane a valve speed test guides against: level at z.
  static CDesignPlaneParameters LevelValveTestPlane(double z) {
    CDesignPlaneParameters plane(0);
    plane.m_nResult = 2;
    plane.m_point = {0, 0, z};
    plane.m_normal = {0, 0, 1};
    return plane;
  }
  double PlaneZ(double x, double y) const {
    const C3DCoord& p = m_record.m_point;
    const C3DCoord& n = m_record.m_normal;
    return p.z - (n.x * (x - p.x) + n.y * (y - p.y)) / n.z;
  }

  CAnalyticPlaneEngine m_engine;
  std::array<std::shared_ptr<CDesignLocationHandle>, 14> m_handles;
  CMachinePosition m_position;
  CVerticalGuidanceValues m_values;
  CDesignPlaneInputs m_inputs;
  CDesignPlaneCalculator m_calculator;
  CDesignPlaneParameters m_record{0};
};

TEST_F(DesignPlaneTest, EachMethodGivesItsKindOfPlaneAndBenchingGivesNone) {
  m_values.m_benchPoint = {10, 20, 100};
  m_values.m_adDualSlope[0] = m_values.m_adDualSlope[1] = 0;
  // Method 5 needs the sensor reading; 6 the cross slope; 15 a profile handle.
  m_position.m_bLiftValuesPresent = 1;
  m_position.m_dLeftLiftValue = m_position.m_dRightLiftValue = 0;
  m_inputs.m_bSupportsSensorAugmentation = true;
  const int expected[20] = {1, 1, 1, 1, 1, 1, 1, 4, 4, 4, 4, 4, 2, 2, 2, 0, 2, 0, 0, 0};
  for (int method = 0; method < 20; ++method) {
    m_values.m_nMethod = method;
    EXPECT_EQ(expected[method], Compute()) << "method " << method;
    if (m_record.IsUsable() && m_record.m_nResult != 4) {
      EXPECT_GT(m_record.m_normal.z, 0) << "method " << method;
    }
  }
  m_inputs.m_nControlsMode = 4;
  for (int method = 0; method < 20; ++method) {
    m_values.m_nMethod = method;
    EXPECT_EQ(4, Compute()) << "benching, method " << method;
  }
}

TEST_F(DesignPlaneTest, TheValveSpeedTestPlaneStandsInForTheDesignUnlessLiftsGuide) {
  const CDesignPlaneParameters test = LevelValveTestPlane(50);
  m_inputs.m_nControlsMode = 2;
  EXPECT_EQ(0, Compute()) << "no test plane yet";
  m_inputs.m_pValveTestPlane = &test;
  EXPECT_EQ(2, Compute());
  EXPECT_DOUBLE_EQ(50, m_record.m_point.z);
  m_values.m_nMethod = 9;  // lift guidance: the 2D sensors guide
  EXPECT_EQ(4, Compute());
}

// One side guided by 3D, the other by its sensor: during the valve speed test the 3D side follows
// the test plane, not the design.
TEST_F(DesignPlaneTest, TheSensorAugmentedPlaneStartsFromTheValveSpeedTestPlane) {
  const CDesignPlaneParameters test = LevelValveTestPlane(50);
  m_values.m_nMethod = 5;
  m_values.m_anSource[1] = 3;  // the right side by its laser
  m_position.m_bLiftValuesPresent = 1;
  m_position.m_dLeftLiftValue = m_position.m_dRightLiftValue = 0.1;
  m_inputs.m_bSupportsSensorAugmentation = true;
  ASSERT_EQ(1, Compute());
  EXPECT_NEAR(100, m_record.m_point.z, 1e-9) << "outside the test the design plane starts it";
  m_inputs.m_nControlsMode = 2;
  EXPECT_EQ(0, Compute()) << "no test plane yet";
  m_inputs.m_pValveTestPlane = &test;
  ASSERT_EQ(1, Compute());
  EXPECT_DOUBLE_EQ(-1, m_record.m_point.x);  // the left tip, on the test plane
  EXPECT_NEAR(50, m_record.m_point.z, 1e-9);
  EXPECT_NEAR(50, PlaneZ(-1, 1), 1e-9);  // one metre ahead of the 3D tip
}

TEST_F(DesignPlaneTest, TheExcavatorPlanesGoThroughTheBench) {
  m_values.m_benchPoint = {10, 20, 100};
  m_values.m_dDepth = 0.5;
  m_values.m_nMethod = 12;
  ASSERT_EQ(2, Compute());
  EXPECT_EQ((C3DCoord{10, 20, 100.5}), m_record.m_point);
  EXPECT_EQ((C3DCoord{0, 0, 1}), m_record.m_normal);

  m_values.m_nMethod = 13;
  m_values.m_dSlope = std::atan(0.1);
  ASSERT_EQ(2, Compute());
  EXPECT_NEAR(100.5 + 0.1, PlaneZ(10, 21), 1e-9) << "normal (0, -sin, cos) rises to +y";

  // Dual slope: alpha along y, beta along x.
  m_values.m_nMethod = 14;
  m_values.m_adDualSlope[0] = std::atan(0.1);
  m_values.m_adDualSlope[1] = std::atan(0.2);
  ASSERT_EQ(2, Compute());
  EXPECT_GT(m_record.m_normal.z, 0);
  EXPECT_NEAR(100.5 + 0.1, PlaneZ(10, 21), 1e-9);
  EXPECT_NEAR(100.5 + 0.2, PlaneZ(11, 20), 1e-9);

  // A bench that is not complete, or an absent pair, gives no plane.
  m_values.m_adDualSlope[0] = kNoValue;
  EXPECT_EQ(0, Compute());
  m_inputs.m_bFullRotationGuidance = true;
  m_values.m_nMethod = 13;
  EXPECT_EQ(0, Compute()) << "full rotation needs the hex rotation offset";
  m_values.m_nMethod = 12;
  EXPECT_EQ(2, Compute()) << "but not for the depth plane";
  m_values.m_benchPoint.z = kNoValue;
  EXPECT_EQ(0, Compute());
}

TEST_F(DesignPlaneTest, AProfileSegmentStandingUpGivesALevelPlaneAtItsNearerEnd) {
  auto profile = std::make_shared<CProfileLocationHandle>();
  m_handles[0] = profile;
  m_values.m_nMethod = 15;
  m_position.LeftPosition = {0, 0, 100.7};  // the focus (left tip)
  profile->m_dX1 = profile->m_dX2 = 3;
  profile->m_dZ1 = 99;
  profile->m_dZ2 = 101;
  ASSERT_EQ(2, Compute());
  EXPECT_EQ((C3DCoord{0, 0, 101}), m_record.m_point);
  EXPECT_EQ((C3DCoord{0, 0, 1}), m_record.m_normal);

  profile->m_dX2 = 13;  // rising 2 m over 10 m
  ASSERT_EQ(2, Compute());
  EXPECT_DOUBLE_EQ(100, m_record.m_point.z) << "at the design under the focus";
  EXPECT_NEAR(-std::sin(std::atan(0.2)), m_record.m_normal.y, 1e-12);

  profile->m_dZ1 = kNoValue;
  EXPECT_EQ(0, Compute());
}

TEST_F(DesignPlaneTest, ASinglePointNearTheTipKeepsBothSamplesOnTheBlade) {
  // A design rising 0.1 m per metre east: the plane samples at e and (width - f) from the left.
  m_engine.m_dSlopeX = 0.1;
  m_values.m_nMethod = 1;
  m_values.m_adInsets[0] = 0.2;
  m_inputs.m_dLookAheadOffset = 0.5;
  ASSERT_EQ(1, Compute());
  // e = 0.2 - 0.5 = -0.3 -> 0, f = 2 - 0.2 - 0.5 - 0.3 = 1.0: the samples are at the left tip
  // and 1 m from it, whose midpoint is 0.5 m from the left tip.
  EXPECT_NEAR(-0.5, m_record.m_point.x, 1e-9);
  EXPECT_NEAR(100 - 0.05, m_record.m_point.z, 1e-9);
  EXPECT_NEAR(-1, m_calculator.GetGuidancePoint().x, 1e-12) << "the first guidance point is the left tip";
}

TEST_F(DesignPlaneTest, WorkingSurfacesRaiseThePlaneByTheirOffsets) {
  CReferenceSurfaceEntry offsetSurface;
  offsetSurface.m_dOffset = -0.3;
  offsetSurface.m_nType = eOffsetReferenceSurface;
  const CReferenceSurfaceList surfaces({CReferenceSurfaceEntry{}, offsetSurface});
  m_inputs.m_pReferenceSurfaces = &surfaces;
  m_values.m_d3DVerticalOffset = 0.1;
  m_values.m_dVerticalLift = 0.2;
  m_values.m_dPerpendicularLift = 0.4;
  m_values.m_nReferenceSurfaceIndex = 1;
  struct {
    int surface;
    double z;
    bool designPoint;
  } const cases[] = {
      {0, 100 + 0.1 - 0.3, true},  // reference surface 1
      {1, 100.1, false},           // layered lift: the design point stays null
      {2, 100.1 + 0.4, true},      // perpendicular lift along the (vertical) normal
      {3, 100.1, true},            // the design surface
      {4, 100.1 + 0.2, true},      // vertical lift
  };
  for (const auto& c : cases) {
    m_values.m_nWorkingSurface = c.surface;
    ASSERT_EQ(1, Compute()) << "surface " << c.surface;
    EXPECT_NEAR(c.z, m_record.m_point.z, 1e-9) << "surface " << c.surface;
    EXPECT_EQ(c.designPoint, m_record.m_designPoint.z != kNoValue) << "surface " << c.surface;
    if (c.designPoint) {
      EXPECT_DOUBLE_EQ(100, m_record.m_designPoint.z);
    }
  }
}

TEST_F(DesignPlaneTest, AReferenceSurfaceOutsideItsListGivesNoPlaneLoggedOnce) {
  const CReferenceSurfaceList surfaces;
  m_inputs.m_pReferenceSurfaces = &surfaces;
  m_values.m_nWorkingSurface = 0;
  CTraceCapture trace;
  for (int index : {5, 255, -1}) {
    m_values.m_nReferenceSurfaceIndex = index;
    EXPECT_EQ(0, Compute()) << "index " << index;
  }
  EXPECT_EQ(1u, trace.Count("is not in the list of 1 surfaces"));
  m_values.m_nReferenceSurfaceIndex = 0;
  EXPECT_EQ(1, Compute());
}

// A level design at 100 m with a 0.3 m step up ahead of the right tip.
class CStepEngine : public CAnalyticPlaneEngine {
 public:
  double GetDesignElevation(const C3DCoord& point, CDesignLocationHandle* handle) override {
    const double z = CAnalyticPlaneEngine::GetDesignElevation(point, handle);
    return z != kNoValue && point.x > 0.9 && point.y > 0.3 ? z + 0.3 : z;
  }
};

TEST_F(DesignPlaneTest, OverCutProtectionTurnsThePlaneUpToTheDesignAhead) {
  CStepEngine step;
  step.m_dZ0 = 100;
  step.m_bLoaded = true;
  m_inputs.m_pEngine = &step;
  // The guidance points (0.5 m either side of the centre) and their look-ahead points see the
  // level design only.
  ASSERT_EQ(1, Compute());
  EXPECT_NEAR(100, PlaneZ(1, 0), 1e-9) << "without protection the right tip would cut the step";
  EXPECT_EQ(kNoValue, m_record.m_dRightClearance);

  m_values.m_bOverCutProtection = true;
  ASSERT_EQ(1, Compute());
  EXPECT_NEAR(0, m_record.m_dLeftClearance, 1e-9);
  EXPECT_NEAR(0.3, m_record.m_dRightClearance, 1e-9);
  EXPECT_NEAR(100.3, PlaneZ(1, 0.5), 1e-9) << "the plane meets the design ahead of the right tip";
  EXPECT_NEAR(100, PlaneZ(-1, 0.5), 1e-9) << "and ahead of the left tip";
  EXPECT_DOUBLE_EQ(100, m_record.m_designPoint.z) << "the engine's own plane is kept";
  EXPECT_GT(m_record.m_normal.z, 0);

  // The design below the plane on both sides leaves it alone.
  m_values.m_d3DVerticalOffset = 0.5;
  m_inputs.m_pEngine = &m_engine;
  ASSERT_EQ(1, Compute());
  EXPECT_NEAR(100.5, PlaneZ(1, 0), 1e-9);
  EXPECT_NEAR(0, m_record.m_dLeftClearance, 1e-9);
  EXPECT_NEAR(0, m_record.m_dRightClearance, 1e-9);
}

// A road over the analytic plane running north: the points around a point lie on the design.
class CAroundEngine : public CAnalyticPlaneEngine {
 public:
  int GetDesignPointsAround(const C3DCoord& point, CDesignLocationHandle* handle, double, C3DCoord& ahead,
                            C3DCoord& beside, double distance, bool side) override {
    ahead = {point.x, point.y + distance, 0};
    ahead.z = GetDesignElevation(ahead, handle);
    beside = {point.x + (side ? -distance : distance), point.y, 0};
    beside.z = GetDesignElevation(beside, handle);
    return 1;
  }
};

// The perpendicular offset on a road with over-cut protection: each tip's side plane lies on the
// design beside it (not at the blade's height), lifted as the main plane is, so a level design
// 0.2 m under the blade gives the level plane 0.4 m above the design and no clearance.
TEST_F(DesignPlaneTest, ARoadsSidePlanesLieOnTheDesignNotAtTheBlade) {
  CAroundEngine road;
  road.m_dZ0 = 100;
  road.m_bLoaded = true;
  m_inputs.m_pEngine = &road;
  m_inputs.m_nDesignType = 1;
  m_inputs.m_dLookAheadOffsetBladeTipOffset = 0.5;
  m_values.m_bOverCutProtection = true;
  m_values.m_nWorkingSurface = 2;
  m_values.m_dPerpendicularLift = 0.4;
  ASSERT_EQ(1, Compute());
  EXPECT_NEAR(0, m_record.m_dLeftClearance, 1e-9);
  EXPECT_NEAR(0, m_record.m_dRightClearance, 1e-9);
  EXPECT_NEAR(100.4, PlaneZ(-1, 0), 1e-9);
  EXPECT_NEAR(100.4, PlaneZ(1, 0.5), 1e-9);
}

TEST(DesignPlaneNormal, PointsUpAndRefusesVerticalOrDegeneratePlanes) {
  C3DCoord normal;
  ASSERT_TRUE(UpwardPlaneNormal({0, 0, 0}, {0, 1, 0}, {1, 0, 0}, normal)) << "clockwise points";
  EXPECT_EQ((C3DCoord{0, 0, 1}), normal);
  EXPECT_FALSE(UpwardPlaneNormal({0, 0, 0}, {1, 0, 0}, {2, 0, 0}, normal));
  EXPECT_FALSE(UpwardPlaneNormal({0, 0, 0}, {1, 0, 0}, {0, 0, 1}, normal)) << "vertical";
}

}  // namespace
