// The kerb-and-gutter positioning engine: the design surface's cross-slope rule and the
// navigation values of a solution on a straight and a turning line.

#include "Kavren/kerb/KerbAndGutterPositioningEngine.h"

#include <gtest/gtest.h>

#include <cmath>

#include "Kavren/messages/CalibrationMeasureupSolution.h"
#include "Kavren/messages/NavigationParameters.h"
#include "Kavren/settings/testing/PavingStoreTest.h"
#include "NavigationEngineLib/testing/BackgroundSearchSupport.h"
#include "SharedLib/bus/Message.h"
#include "SharedLib/bus/PoolAllocator.h"
#include "SharedLib/threads/LatestMessage.h"

namespace kavren {
namespace {

TEST(KerbDesignSurface, EachSideRisesByTheTangentOfItsOwnCrossSlopeInDegrees) {
  struct Row {
    const char* name;
    double offset;
    float left, right;
    double elevation;
  } rows[] = {
      {"2 m right, right side 2 degrees", 2, 0, 2, 100 + 2 * std::tan(2 * M_PI / 180)},
      {"1.5 m left, left side -3 degrees", -1.5, -3, 2, 100 + 1.5 * std::tan(-3 * M_PI / 180)},
      {"on the line the left value contributes nothing", 0, 5, 2, 100},
      {"neither side given: the line's elevation", 3, 1e38f, 1e38f, 100},
      {"the right side not given: no elevation there", 2, 2, 1e38f, kNoValue},
      {"the left side not given: no elevation there", -2, 1e38f, 2, kNoValue},
  };
  for (const Row& row : rows)
    EXPECT_NEAR(KerbSurfaceElevation(100, row.offset, row.left, row.right), row.elevation, 1e-12) << row.name;
  EXPECT_EQ(KerbSurfaceElevation(kNoValue, 1, 0, 0), kNoValue);
  EXPECT_NEAR(KerbSurfaceElevation(100, 2, 0, 2) - 100, 0.0698, 1e-4);
}

class KerbPositioningEngine : public testing::CPavingStoreTest {
 protected:
  void SetUp() override {
    CPavingStoreTest::SetUp();
    Keys().CurrentFrontSteering.ControlPointOffset.SetValue(3.0, nullptr);
    // The polyline runs east from (0, 0) to (20, 0), then north to (20, 20).
    m_line = search_testing::MakeLine(1);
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
