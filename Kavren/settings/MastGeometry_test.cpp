/*
 * Checks the mast geometry against figures worked out beforehand, in two fixtures that write the
 * mast keys to a test store. MastGeometryTest gives both masts the same numbers, so that mirroring
 * can be tested and single keys changed or cleared. MastGeometryTwoMastsTest gives them different
 * numbers, so that a key read from the wrong side changes a result. The functions read the keys at
 * the time of the call, so a test writes a key and then simply calls again.
 */
#include "Kavren/settings/MastGeometry.h"

#include <gtest/gtest.h>

#include "Kavren/settings/PavingKeys.h"
#include "Kavren/settings/testing/PavingStoreTest.h"

namespace kavren {
namespace {

// Compares member by member, leaving room for the rounding of tan and the square root. A failure
// is reported at these lines, so callers in a loop need a SCOPED_TRACE to tell which row it was.
// Null coordinates are compared with EXPECT_EQ instead.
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
    // The base class comes first: the keys written below belong to the store it sets up.
    CPavingStoreTest::SetUp();
    CPavingKeys& k = Keys();
    for (CPavingKeys::CMastKeys* mast : {&k.PaverLeftMast, &k.PaverRightMast}) {
      // One set for each mast. There is no Commit call: the values take effect when the set goes
      // out of scope at the end of the pass.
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
    // Without a change set the write takes effect at once; the tests below rely on this between
    // two calls.
    k.PaverDistanceBetweenOuterEdgesOfTowArms.SetValue(3, nullptr);
  }
  // (-tan 0.1, -tan 0.1, 1) divided by its length 1.01002. x and y are equal because the two leans
  // are.
  const C3DCoord kAxis{-0.09933959948600157, -0.09933959948600157, 0.9900824652259638};
  // The left mast's foot (0.3, 0.4, 1.5 - 0.1) plus 0.25 times the axis: x is 0.3 - 0.02483 =
  // 0.27517 and z is 1.4 + 0.24752 = 1.64752.
  const C3DCoord kMeasured{0.2751651001284996, 0.37516510012849963, 1.6475206163064908};
};

TEST_F(MastGeometryTest, AxisFromTheLeans) {
  ExpectNear(kAxis, GetMastAxisAtMeasureUp(eLeftMast));
  ExpectNear(kAxis, GetMastAxisAtMeasureUp(eRightMast));  // the same signs on both sides
  Keys().PaverLeftMast.MastLeanInAtMeasureUp.SetValue(0, nullptr);
  Keys().PaverLeftMast.MastLeanBackAtMeasureUp.SetValue(0, nullptr);
  // Without lean the axis is exactly vertical: tan(0) is 0, and the -0 that the minus sign makes
  // of it compares equal to 0.
  EXPECT_EQ((C3DCoord{0, 0, 1}), GetMastAxisAtMeasureUp(eLeftMast));
  // One lean without value is enough for the null axis, here with the other at 0.
  Keys().PaverLeftMast.MastLeanBackAtMeasureUp.SetValue(kNoValue, nullptr);
  EXPECT_EQ(GetInvalidCoord(), GetMastAxisAtMeasureUp(eLeftMast));
  // 0 and 3 are the nearest values outside the two sides.
  EXPECT_EQ(GetInvalidCoord(), GetMastAxisAtMeasureUp(0));
  EXPECT_EQ(GetInvalidCoord(), GetMastAxisAtMeasureUp(3));
}

TEST_F(MastGeometryTest, TopTargetAndReferenceByWhatTheHeightWasMeasuredTo) {
  // Each row follows from kMeasured and kAxis. In the first, the top lies 0.012 back along the
  // axis, so its z is 1.64752 - 0.01188 = 1.63564. The target lies 0.15197 on, which adds 0.15046
  // to z, and the reference is the negated sum: -(1.64752 + 0.15046) = -1.79798.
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
    // Must come before the calls below, which choose their distance by this key.
    Keys().PaverMastHeightMeasureTo.SetValue(c.measureTo, nullptr);
    ExpectNear(c.target, GetTargetOffsetAlongMast(kAxis));
    ExpectNear(c.top, GetMastTopPosition(eLeftMast));
    ExpectNear(c.reference, GetReferenceFromTarget(eLeftMast));
    EXPECT_NEAR(c.span, GetTowArmSpanAtTarget(eLeftMast), 1e-12);
    // The right mast is the left one mirrored across.
    const C3DCoord top = GetMastTopPosition(eRightMast);
    // Just the 0.3 in from the side plate changes sign; the parts along the axis do not. Negating
    // the left x turns those too, so they are added back twice: the offset to the top and the 0.25
    // extension. In the second row this gives -0.27517 + 0 - 0.04967 = -0.32483, which is -0.3 -
    // 0.02483.
    ExpectNear(C3DCoord{-c.top.x + 2 * (c.top.x - kMeasured.x) + 2 * 0.25 * kAxis.x, c.top.y, c.top.z}, top);
  }
  // An unknown side gives a span of 0, not the no-value marker.
  EXPECT_EQ(0, GetTowArmSpanAtTarget(0));
}

TEST_F(MastGeometryTest, MissingMeasurementsGiveNoValue) {
  // The left mast loses its starting block and, further down, the right one its height, so both
  // keys the measured point needs are tried.
  Keys().PaverLeftMast.HeightOfStartingBlock.SetValue(kNoValue, nullptr);
  EXPECT_EQ(GetInvalidCoord(), GetMastMeasuredPoint(eLeftMast, kAxis));
  EXPECT_EQ(GetInvalidCoord(), GetMastTopPosition(eLeftMast));
  // The reference is a negated position, and a missing measured point shows as the negated marker,
  // so comparing with GetInvalidCoord() does not find it.
  EXPECT_EQ((C3DCoord{-kNoValue, -kNoValue, -kNoValue}), GetReferenceFromTarget(eLeftMast));
  Keys().PaverRightMast.MastHeightFromGroundWithZeroExtension.SetValue(kNoValue, nullptr);
  EXPECT_EQ(GetInvalidCoord(), GetMastMeasuredPoint(eRightMast, kAxis));
  EXPECT_EQ((C3DCoord{-kNoValue, -kNoValue, -kNoValue}), GetReferenceFromTarget(eRightMast));
}

TEST_F(MastGeometryTest, ScreedWidthFromTheTowArms) {
  // The left mast keeps 0.3 and 0.2 from SetUp, so the rows vary the right one. The last row comes
  // to 1 + 2 * (-5 + 0.2) = -8.6, a negative width, and so gives kNoValue.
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
    // Each row writes all three keys, so nothing carries over from the row before, such as its
    // missing values.
    Keys().PaverMastPosition.SetValue(c.mastPosition, nullptr);
    Keys().PaverRightMast.MastCentreInFromSidePlate.SetValue(c.rightIn, nullptr);
    Keys().PaverDistanceBetweenOuterEdgesOfTowArms.SetValue(c.distance, nullptr);
    EXPECT_DOUBLE_EQ(c.width, GetScreedWidthFromTowArms()) << c.what;
  }
}

// Two masts that differ in every key, so that a left/right or in/back swap shows. Tool 0.12 m and
// target 0.2 m beyond the mast top; 3.2 m between the outer edges of the tow arms. The expected
// figures were worked out separately from these numbers.
class MastGeometryTwoMastsTest : public testing::CPavingStoreTest {
 protected:
  void SetUp() override {
    CPavingStoreTest::SetUp();
    CPavingKeys& k = Keys();
    store::CChangeSet set;
    // The arguments follow the order of the writes: lean in, lean back, height, block, in, back,
    // extension, tow arm. They are all doubles, so the compiler does not notice two that are
    // swapped.
    auto fill = [&set](const CPavingKeys::CMastKeys& m, double lin, double lback, double h0, double b, double in,
                       double back, double ext, double tow) {
      m.MastLeanInAtMeasureUp.SetValue(lin, &set);
      m.MastLeanBackAtMeasureUp.SetValue(lback, &set);
      m.MastHeightFromGroundWithZeroExtension.SetValue(h0, &set);
      m.HeightOfStartingBlock.SetValue(b, &set);
      m.MastCentreInFromSidePlate.SetValue(in, &set);
      m.MastCentreBackToScreedTrailingEdge.SetValue(back, &set);
      m.MastExtension.SetValue(ext, &set);
      m.MastCentreInToOuterEdgeOfTowArm.SetValue(tow, &set);
    };
    fill(k.PaverLeftMast, 0.2, 0.05, 1.6, 0.15, 0.35, 0.45, 0.3, 0.25);
    fill(k.PaverRightMast, 0.1, 0.08, 1.7, 0.1, 0.4, 0.5, 0.2, 0.3);
    k.PaverDistanceBetweenOuterEdgesOfTowArms.SetValue(3.2, &set);
    k.PaverMastTopToMeasureUpTool.SetValue(0.12, &set);
    k.PaverMastTopToLurdoCentre.SetValue(0.2, &set);
    // Both masts and the shared distances take effect together here, before a test reads them.
    set.Commit();
  }
};

// Expected results for one side and one way of measuring. The members stand in the order in which
// the rows below list them.
struct CSideFigures {
  int measureTo;
  int side;
  C3DCoord top;
  C3DCoord reference;
  double span;
};

TEST_F(MastGeometryTwoMastsTest, EachSideReadsItsOwnKeysAndTheRightSpanIsNegative) {
  // The last row can be checked by eye: the right mast extends 0.2 and the top lies 0.2 back from
  // the target, so the two cancel and the top is the foot itself, (-0.4, 0.5, 1.7 - 0.1).
  const CSideFigures cases[] = {
      {1,
       1,
       {0.31428245097668756, 0.4411826409204238, 1.6262002011083676},
       {-0.2745962853952294, -0.4313855752764502, -1.8219782023398867},
       3.8508074292095413},
      {1,
       2,
       {-0.4079613829837453, 0.4936385612715481, 1.6793482733163756},
       {0.42786484044310846, -0.4777349644504183, -1.8777189566073154},
       -3.744270319113783},
      {2,
       1,
       {0.29047075162781266, 0.43530440153403965, 1.743667001847279},
       {-0.25078458604635445, -0.4255073358900661, -1.9394450030787984},
       3.898430827907291},
      {2,
       2,
       {-0.4199034574593632, 0.4840964031788702, 1.7983706832909394},
       {0.43980691491872637, -0.4681928063577404, -1.996741366581879},
       -3.7203861701625476},
      {3,
       1,
       {0.3301569172092709, 0.4451014671780132, 1.5478890006157597},
       {-0.29047075162781266, -0.43530440153403965, -1.743667001847279},
       3.8190584967443746},
      {3, 2, {-0.4, 0.5, 1.6}, {0.4199034574593632, -0.4840964031788702, -1.7983706832909394}, -3.7601930850812737},
  };
  for (const CSideFigures& c : cases) {
    SCOPED_TRACE(::testing::Message() << "measured to " << c.measureTo << ", side " << c.side);
    Keys().PaverMastHeightMeasureTo.SetValue(c.measureTo, nullptr);
    ExpectNear(c.top, GetMastTopPosition(c.side));
    ExpectNear(c.reference, GetReferenceFromTarget(c.side));
    // The sign is part of the expected figure: positive for side 1, negative for side 2.
    EXPECT_NEAR(c.span, GetTowArmSpanAtTarget(c.side), 1e-12);
  }
}

}  // namespace
}  // namespace kavren
