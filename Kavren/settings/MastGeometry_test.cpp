#include "Kavren/settings/MastGeometry.h"

#include <gtest/gtest.h>

#include "Kavren/settings/PavingKeys.h"
#include "Kavren/settings/testing/PavingStoreTest.h"

namespace kavren {
namespace {

void ExpectNear(const C3DCoord& expected, const C3DCoord& actual) {
  EXPECT_NEAR(expected.x, actual.x, 1e-12);
  EXPECT_NEAR(expected.y, actual.y, 1e-12);
  EXPECT_NEAR(expected.z, actual.z, 1e-12);
}

// The left mast leans 0.1 rad in and back, stands 1.5 m at zero extension on a 0.1 m block, sits
// 0.3 m in and 0.4 m back, extends 0.25 m; tow arm 0.2 m in, 3 m between the tow arms. The
// expected figures are worked out by hand from those numbers.
class MastGeometryTest : public testing::CPavingStoreTest {
 protected:
  void SetUp() override {
    CPavingStoreTest::SetUp();
    CPavingKeys& k = Keys();
    for (CPavingKeys::CMastKeys* mast : {&k.PaverLeftMast, &k.PaverRightMast}) {
      store::CChangeSet set;
      mast->MastLeanInAtMeasureUp.SetValue(0.1, &set);
      mast->MastLeanBackAtMeasureUp.SetValue(0.1, &set);
      mast->MastHeightFromGroundWithZeroExtension.SetValue(1.5, &set);
      mast->HeightOfStartingBlock.SetValue(0.1, &set);
      mast->MastCentreInFromSidePlate.SetValue(0.3, &set);
      mast->MastCentreBackToScreedTrailingEdge.SetValue(0.4, &set);
      mast->MastExtension.SetValue(0.25, &set);
      mast->MastCentreInToOuterEdgeOfTowArm.SetValue(0.2, &set);
    }
    k.PaverDistanceBetweenOuterEdgesOfTowArms.SetValue(3, nullptr);
  }
  const C3DCoord kAxis{-0.09933959948600157, -0.09933959948600157, 0.9900824652259638};
  const C3DCoord kMeasured{0.2751651001284996, 0.37516510012849963, 1.6475206163064908};
};

TEST_F(MastGeometryTest, AxisFromTheLeans) {
  ExpectNear(kAxis, GetMastAxisAtMeasureUp(eLeftMast));
  ExpectNear(kAxis, GetMastAxisAtMeasureUp(eRightMast));  // the same signs on both sides
  Keys().PaverLeftMast.MastLeanInAtMeasureUp.SetValue(0, nullptr);
  Keys().PaverLeftMast.MastLeanBackAtMeasureUp.SetValue(0, nullptr);
  EXPECT_EQ((C3DCoord{0, 0, 1}), GetMastAxisAtMeasureUp(eLeftMast));
  Keys().PaverLeftMast.MastLeanBackAtMeasureUp.SetValue(kNoValue, nullptr);
  EXPECT_EQ(GetInvalidCoord(), GetMastAxisAtMeasureUp(eLeftMast));
  EXPECT_EQ(GetInvalidCoord(), GetMastAxisAtMeasureUp(0));
  EXPECT_EQ(GetInvalidCoord(), GetMastAxisAtMeasureUp(3));
}

TEST_F(MastGeometryTest, TopTargetAndReferenceByWhatTheHeightWasMeasuredTo) {
  const struct {
    int measureTo;
    C3DCoord target;
    C3DCoord top;
    C3DCoord reference;
    double span;
  } kCases[] = {
      {1,
       {-0.015096638933887659, -0.015096638933887659, 0.1504628322403897},
       {0.2763571753223316, 0.37635717532233165, 1.6356396267237792},
       {-0.2600684611946119, -0.36006846119461194, -1.7979834485468804},
       3.479863077610776},
      // Measured to the mast top: the top is the measured point, the target TopTarget along.
      {2,
       {-0.016288714127719678, -0.016288714127719678, 0.16234382182310128},
       {0.2751651001284996, 0.37516510012849963, 1.6475206163064908},
       {-0.2588763860007799, -0.35887638600078, -1.809864438129592},
       3.48224722799844},
      // Measured to the target centre: no offset, the top TopTarget below along the axis.
      {3,
       {0, 0, 0},
       {0.2914538142562193, 0.3914538142562193, 1.4851767944833896},
       {-0.2751651001284996, -0.37516510012849963, -1.6475206163064908},
       3.449669799743001},
  };
  ExpectNear(kMeasured, GetMastMeasuredPoint(eLeftMast, kAxis));
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.measureTo);
    Keys().PaverMastHeightMeasureTo.SetValue(c.measureTo, nullptr);
    ExpectNear(c.target, GetTargetOffsetAlongMast(kAxis));
    ExpectNear(c.top, GetMastTopPosition(eLeftMast));
    ExpectNear(c.reference, GetReferenceFromTarget(eLeftMast));
    EXPECT_NEAR(c.span, GetTowArmSpanAtTarget(eLeftMast), 1e-12);
    // The right mast is the left one mirrored across.
    const C3DCoord top = GetMastTopPosition(eRightMast);
    ExpectNear(C3DCoord{-c.top.x + 2 * (c.top.x - kMeasured.x) + 2 * 0.25 * kAxis.x, c.top.y, c.top.z}, top);
  }
  EXPECT_EQ(0, GetTowArmSpanAtTarget(0));
}

TEST_F(MastGeometryTest, MissingMeasurementsGiveNoValue) {
  Keys().PaverLeftMast.HeightOfStartingBlock.SetValue(kNoValue, nullptr);
  EXPECT_EQ(GetInvalidCoord(), GetMastMeasuredPoint(eLeftMast, kAxis));
  EXPECT_EQ(GetInvalidCoord(), GetMastTopPosition(eLeftMast));
  EXPECT_EQ((C3DCoord{-kNoValue, -kNoValue, -kNoValue}), GetReferenceFromTarget(eLeftMast));
  Keys().PaverRightMast.MastHeightFromGroundWithZeroExtension.SetValue(kNoValue, nullptr);
  EXPECT_EQ(GetInvalidCoord(), GetMastMeasuredPoint(eRightMast, kAxis));
  EXPECT_EQ((C3DCoord{-kNoValue, -kNoValue, -kNoValue}), GetReferenceFromTarget(eRightMast));
}

TEST_F(MastGeometryTest, ScreedWidthFromTheTowArms) {
  const struct {
    const char* what;
    int mastPosition;
    double rightIn;
    double distance;
    double width;
  } kCases[] = {
      {"left mast", 1, 0.3, 3, 3 + 2 * (0.3 + 0.2)},
      {"right mast", 2, 0.5, 3, 3 + 2 * (0.5 + 0.2)},
      {"both masts", 3, 0.5, 3, 3 + (0.3 + 0.2) + (0.5 + 0.2)},
      {"a missing key", 3, kNoValue, 3, 0},
      {"no tow-arm distance", 1, 0.5, kNoValue, 0},
      {"negative", 2, -5, 1, kNoValue},
  };
  for (const auto& c : kCases) {
    Keys().PaverMastPosition.SetValue(c.mastPosition, nullptr);
    Keys().PaverRightMast.MastCentreInFromSidePlate.SetValue(c.rightIn, nullptr);
    Keys().PaverDistanceBetweenOuterEdgesOfTowArms.SetValue(c.distance, nullptr);
    EXPECT_DOUBLE_EQ(c.width, GetScreedWidthFromTowArms()) << c.what;
  }
}

}  // namespace
}  // namespace kavren
