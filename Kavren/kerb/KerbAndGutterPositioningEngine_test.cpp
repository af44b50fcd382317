// The kerb-and-gutter positioning engine: the design surface's cross-slope rule and the
// navigation values of a solution on a straight and a turning line.

#include "Kavren/kerb/KerbAndGutterPositioningEngine.h"

#include <gtest/gtest.h>

#include <cmath>

#include "Kavren/messages/CalibrationMeasureupSolution.h"
#include "Kavren/messages/NavigationParameters.h"
#include "Kavren/settings/testing/PavingStoreTest.h"
#include "NavigationEngineLib/entities/GuidableGraphicalEntityList.h"
#include "NavigationEngineLib/entities/LineworkEntityFactory.h"
#include "NavigationEngineLib/testing/BackgroundSearchSupport.h"
#include "SharedLib/bus/Message.h"
#include "SharedLib/bus/PoolAllocator.h"
#include "SharedLib/threads/LatestMessage.h"

namespace kavren {
namespace {

// Cross slopes are angles in radians, as the design's elements hold them.
TEST(KerbDesignSurface, EachSideRisesByTheTangentOfItsOwnCrossSlopeInRadians) {
  const float twoDegrees = static_cast<float>(2 * M_PI / 180);
  const float minusThreeDegrees = static_cast<float>(-3 * M_PI / 180);
  struct Row {
    const char* name;
    double offset;
    float left, right;
    double elevation;
  } rows[] = {
      {"2 m right, right side 2 degrees", 2, 0, twoDegrees, 100 + 2 * std::tan(double{twoDegrees})},
      {"1.5 m left, left side -3 degrees", -1.5, minusThreeDegrees, twoDegrees,
       100 + 1.5 * std::tan(double{minusThreeDegrees})},
      {"on the line the left value contributes nothing", 0, 0.1f, twoDegrees, 100},
      {"neither side given: the line's elevation", 3, 1e38f, 1e38f, 100},
      {"the right side not given: no elevation there", 2, twoDegrees, 1e38f, kNoValue},
      {"the left side not given: no elevation there", -2, 1e38f, twoDegrees, kNoValue},
  };
  for (const Row& row : rows)
    EXPECT_NEAR(KerbSurfaceElevation(100, row.offset, row.left, row.right), row.elevation, 1e-12) << row.name;
  EXPECT_EQ(KerbSurfaceElevation(kNoValue, 1, 0, 0), kNoValue);
  // A 2 % cross slope (its angle atan 0.02) rises 40 mm over 2 m; 1 rad (about 57.3 degrees)
  // rises tan 1 = 1.5574 m over 1 m.
  EXPECT_NEAR(KerbSurfaceElevation(100, -2, std::atan(0.02f), 0) - 100, 0.04, 1e-6);
  EXPECT_NEAR(KerbSurfaceElevation(100, 1, 0, 1.0f) - 100, 1.5574077, 1e-6);
}

// A 25 m kerb line running east from (0, 0), rising from 100.00 m to 101.25 m, its left side
// falling away at 2 degrees and its right side at 3 degrees.
std::shared_ptr<CGuidableLine> MakeSlopedLine() {
  CGuidableGraphicalEntityList list(0, false);
  CGraphicalEntity* polyline = CreateLineworkEntity(eLineworkPolyline, kLineworkHasElevations, true);
  for (CIntegerPoint p : {CIntegerPoint{0, 0}, CIntegerPoint{250000, 0}}) polyline->AddPoint(p);
  *polyline->GetElevations() = {1000000, 1012500};
  const float left = static_cast<float>(2 * M_PI / 180), right = static_cast<float>(3 * M_PI / 180);
  *polyline->GetCrossSlopeList() = {{left, right}, {left, right}};
  list.PushBack(polyline);
  CGraphicalEntity::Release(polyline);
  return std::make_shared<CGuidableLine>(list, CIntegerSpace(), 0, true, 1, 0);
}

class KerbPositioningEngine : public testing::CPavingStoreTest {
 protected:
  void SetUp() override {
    CPavingStoreTest::SetUp();
    Keys().CurrentFrontSteering.ControlPointOffset.SetValue(3.0, nullptr);
    // The polyline runs east from (0, 0) to (20, 0), then north to (20, 20).
    UseLine(search_testing::MakeLine(1));
  }
  void UseLine(std::shared_ptr<CGuidableLine> line) {
    m_line = std::move(line);
    m_engine.GetKerbLine()->ProcessMessage(std::shared_ptr<const CGuidableLine>(m_line));
    m_engine.GetKerbSurface()->ProcessMessage(std::shared_ptr<const CGuidableLine>(m_line));
    Seed(*m_engine.GetKerbLine());
    Seed(*m_engine.GetKerbSurface());
  }
  // Every handle starts its walk at the line's head, as the background search would answer.
  void Seed(CGuidableLineDesign& design) {
    for (size_t i = 0; i < design.GetHandleCount(); ++i) {
      auto result = std::make_shared<CBestElementResult>(m_line, m_line->GetHead(), m_line->GetLineID());
      result->m_nFirstValue = static_cast<int32_t>(design.GetGuidanceHandle(i)->GetID());
      design.ProcessMessage(std::shared_ptr<const CBestElementResult>(result));
    }
  }
  void Measureup(const C3DCoord& exit) {
    auto m = std::make_shared<CCalibrationMeasureupSolution>();
    m->m_moldExit = exit;
    Latest::GetRecord().m_pMessage = m;
  }
  void TearDown() override {
    Latest::GetRecord() = {};
    CPavingStoreTest::TearDown();
  }
  using Latest = KeepLatestMessage::GetLatest<CCalibrationMeasureupSolution>;
  // The machine at (x, y) heading east (or west when reversed), level.
  static C3DSolution At(double x, double y, bool west) {
    C3DSolution s;
    s.m_frames.resize(1);
    const double f = west ? -1 : 1;
    s.m_frames[0] = CMachineFrame{{x, y, 0}, {0, -f, 0}, {f, 0, 0}, {0, 0, 1}};
    s.m_dHeading = west ? 3 * M_PI / 2 : M_PI / 2;
    return s;
  }

  std::shared_ptr<CGuidableLine> m_line;
  CKerbAndGutterPositioningEngine m_engine;
};

TEST_F(KerbPositioningEngine, NavigationValuesOnTheStraightAndAfterTheTurn) {
  Measureup({0, 0, 0});
  // 0.4 m south of the eastward leg, i.e. to its right.
  CNavigationParameters p = m_engine.MakeNavigationParameters(At(5, -0.4, false));
  EXPECT_NEAR(std::fabs(p.m_dMouldOffset), 0.4, 1e-4);
  EXPECT_NEAR(std::fabs(p.m_dControlPointOffset), 0.4, 1e-4) << "3 m ahead, still on the straight";
  EXPECT_NEAR(p.m_dLineDirection, M_PI / 2, 1e-9);
  EXPECT_FALSE(p.m_bReversed);
  EXPECT_EQ(p.m_dDesignCrossSlope, kNoValue) << "the line holds no cross slopes";
  EXPECT_EQ(p.m_fLeftCrossSlope, kNoFloatValue);
  EXPECT_EQ(p.m_dMouldExitDesignElevation, kNoValue) << "no solution points given";

  // Travelling west on the same spot: reversed, but the mould offset keeps the line's sign.
  CNavigationParameters r = m_engine.MakeNavigationParameters(At(5, -0.4, true));
  EXPECT_TRUE(r.m_bReversed);
  EXPECT_DOUBLE_EQ(r.m_dMouldOffset, p.m_dMouldOffset);
  CGuidableElementLocation location;
  ASSERT_TRUE(m_engine.GetLineGuidanceAtFramePoint(0, {0, 0, 0}, At(5, -0.4, true), 0, location));
  EXPECT_DOUBLE_EQ(location.m_dOffset, -p.m_dMouldOffset) << "the frame-point guidance turns with the machine";
  EXPECT_FALSE(m_engine.GetLineGuidanceAtFramePoint(0, {0, 0, 0}, At(5, -0.4, true), 1, location))
      << "a kerb solution has one frame";

  // Past the corner the control point, 3 m ahead, follows the northward leg.
  C3DSolution north = At(20.5, 10, false);
  north.m_frames[0] = CMachineFrame{{20.5, 10, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  north.m_dHeading = 0;
  CNavigationParameters n = m_engine.MakeNavigationParameters(north);
  EXPECT_NEAR(std::fabs(n.m_dMouldOffset), 0.5, 1e-4);
  EXPECT_NEAR(n.m_dLineDirection, 0, 1e-9);
}

TEST_F(KerbPositioningEngine, DesignGradeAndElevationsOnASlopedLine) {
  UseLine(MakeSlopedLine());
  Measureup({0, 0, 0});
  const double tan2 = std::tan(2 * M_PI / 180);  // 0.0349208
  const double tan3 = std::tan(3 * M_PI / 180);  // 0.0524078
  // Mould exit 10 m along, 0.4 m right of the line (south, heading east): the line is at
  // 100 + 1.25 * 10 / 25 = 100.50 m there and the right side rises 0.4 * tan 3 degrees above it.
  // Mould back 8 m along, 0.5 m left: 100.40 m and 0.5 * tan 2 degrees above. (Plan positions
  // are whole 0.1 mm units, so the offsets are chosen to fall on them.)
  struct Row {
    const char* name;
    bool west;
    double grade, crossSlope;
  } rows[] = {
      {"heading east, with the line", false, 0.05, tan2},
      {"heading west, against the line", true, -0.05, -tan2},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    C3DSolution s = At(10, -0.4, row.west);
    s.m_points[0] = {10, -0.4, 100.55};
    s.m_points[1] = {8, 0.5, 100.40};
    const CNavigationParameters p = m_engine.MakeNavigationParameters(s);
    EXPECT_NEAR(p.m_dDesignGrade, row.grade, 1e-9);
    EXPECT_NEAR(p.m_dDesignCrossSlope, row.crossSlope, 1e-7);
    EXPECT_FLOAT_EQ(p.m_fLeftCrossSlope, static_cast<float>(2 * M_PI / 180)) << "the design's angle, as it holds it";
    EXPECT_FLOAT_EQ(p.m_fRightCrossSlope, static_cast<float>(3 * M_PI / 180));
    EXPECT_NEAR(p.m_dMouldOffset, 0.4, 1e-9) << "right of the line is positive, whichever way the machine goes";
    EXPECT_NEAR(p.m_dMouldExitDesignElevation, 100.5 + 0.4 * tan3, 1e-9);  // 100.520963
    EXPECT_NEAR(p.m_dMouldExitElevationError, 100.55 - (100.5 + 0.4 * tan3), 1e-9);
    EXPECT_NEAR(p.m_dMouldBackDesignElevation, 100.4 + 0.5 * tan2, 1e-9);  // 100.417460
    EXPECT_NEAR(p.m_dMouldBackElevationError, -0.5 * tan2, 1e-9);
  }
}

TEST_F(KerbPositioningEngine, WithoutAMeasureupOnlyElevationsAreEvaluated) {
  CNavigationParameters p = m_engine.MakeNavigationParameters(At(5, -0.4, false));
  EXPECT_EQ(p.m_dMouldOffset, kNoValue);
  EXPECT_EQ(p.m_dControlPointOffset, kNoValue);
  EXPECT_EQ(p.m_dLineDirection, kNoValue);
  EXPECT_FALSE(p.m_bReversed);
  EXPECT_EQ(p.m_dDesignGrade, kNoValue);
}

}  // namespace
}  // namespace kavren
