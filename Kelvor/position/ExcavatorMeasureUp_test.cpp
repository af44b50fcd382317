/*
 * Checks the measure-up conversions against a table of reference results and against small cases
 * that can be worked by hand. The table test reads each row as a flat list of numbers through a
 * running index, so the order of the reads is the column layout. The hand-made tests start from
 * Complete(), a level record whose solution is the identity when the half pivot width is zero, and
 * change one thing at a time. Trace output is captured and compared as text, which pins both the
 * wording and the number formats.
 */
#include "Kelvor/position/ExcavatorMeasureUp.h"

#include <gtest/gtest.h>

#include "SharedLib/testing/CoordNear.h"
#include "SharedLib/testing/ReferenceTable.h"
#include "SharedLib/testing/TraceCapture.h"
#include "SharedLib/trace/Trace.h"

namespace {

TraceHandle InfoTrace() { return TraceHandle{GetDefaultTraceCategory(), eTraceInfo}; }

// Moves the index past the three values it used, so each call picks up where the one before
// stopped; adding, dropping or reordering a call shifts the meaning of the rest of the row.
C3DCoord Take(const std::vector<double>& v, size_t& i) {
  const C3DCoord c{v[i], v[i + 1], v[i + 2]};
  i += 3;
  return c;
}

// The tip lies 5 m straight ahead of a pivot at the origin, with no pitch or roll. With w = 0 the
// yaw is 0, so measured coordinates and machine coordinates are the same.
CHexMeasureUp Complete() {
  CHexMeasureUp r;
  r.Mast = {1, 2, 3};
  r.MastOffset = {0, 0, 0};
  r.BoomPivotRHS = {0, 0, 0};
  r.BucketTipCentre = {0, 5, 0};
  r.CentreOfRotation = {0, -1, 0};
  r.Pitch = 0;
  r.Roll = 0;
  return r;
}

TEST(ExcavatorMeasureUp, ConversionsAgreeWithTheNumpyReferences) {
  int singles = 0, duals = 0;
  for (const CReferenceRow& row : ReadReferenceTable("position/excavator_measureup.csv")) {
    const std::vector<double>& v = row.vecValues;
    size_t i = 0;
    if (row.strKind == "single") {
      CHexMeasureUp r;
      r.BoomPivotRHS = Take(v, i);
      r.BucketTipCentre = Take(v, i);
      const double w = v[i++];
      r.Pitch = v[i++];
      r.Roll = v[i++];
      r.Mast = Take(v, i);
      r.MastOffset = Take(v, i);
      r.CentreOfRotation = Take(v, i);
      const C3DCoord sensorOffset = Take(v, i);
      const Transform4 t = MachineTransform(r.BoomPivotRHS, r.BucketTipCentre, w, r.Pitch, r.Roll);
      // The reference holds the upper three rows of the transform, row by row with the translation
      // last: twelve values.
      for (int row3 = 0; row3 < 3; ++row3)
        for (int column = 0; column < 4; ++column) EXPECT_NEAR(t.At(row3, column), v[i++], 1e-9) << singles;
      i += 6;  // M and C, which only the log shows
      const std::optional<CSingleMastConversion> c = ConvertSingleMast(r, sensorOffset, w, InfoTrace());
      ASSERT_TRUE(c.has_value());
      // One Take per statement keeps the reads in order, since C++ does not fix the order in which
      // function arguments are evaluated.
      ExpectNear(c->m_mastToCOR, Take(v, i), 1e-9, "mast to COR");
      ExpectNear(c->m_sensorToBoomPivotCentre, Take(v, i), 1e-9, "sensor to pivot centre");
      ExpectNear(c->m_check, Take(v, i), 1e-9, "check");
      ++singles;
    } else {
      CHexMeasureUp sides[2];
      // The left record comes first in the row, then the right; the half pivot width follows the
      // offsets here, while a single row has it before the pitch.
      for (CHexMeasureUp& r : sides) {
        r.BoomPivotRHS = Take(v, i);
        r.BucketTipCentre = Take(v, i);
        r.Pitch = v[i++];
        r.Roll = v[i++];
        r.Mast = Take(v, i);
        r.MastOffset = Take(v, i);
      }
      // Declarators in one declaration are initialised from left to right, so the left offset is
      // read first.
      const C3DCoord leftOffset = Take(v, i), rightOffset = Take(v, i);
      const double w = v[i++];
      const auto c = ConvertDualMast(sides[0], sides[1], leftOffset, rightOffset, w, InfoTrace());
      ASSERT_TRUE(c.has_value());
      ExpectNear(c->m_leftToRight, Take(v, i), 1e-9, "unit");
      ExpectNear(c->m_leftSensorToBoomPivotCentre, Take(v, i), 1e-9, "left sensor to pivot centre");
      ++duals;
    }
  }
  // Without these minimum counts an empty or shortened table would pass with nothing compared.
  EXPECT_GE(singles, 10);
  EXPECT_GE(duals, 5);
}

TEST(ExcavatorMeasureUp, TipStraightAheadOnLevelGroundGivesTheIdentity) {
  const Transform4 t = MachineTransform({10, 20, 30}, {10, 26, 30}, 0, 0, 0);
  for (int row = 0; row < 3; ++row)
    for (int column = 0; column < 3; ++column) EXPECT_NEAR(t.At(row, column), row == column ? 1 : 0, 1e-12);
  // The translation column is the pivot itself, hence the exact comparison where the rotation gets
  // a tolerance.
  EXPECT_EQ(t.At(0, 3), 10);
  EXPECT_EQ(t.At(2, 3), 30);
}

TEST(ExcavatorMeasureUp, UnsolvableYawGivesNothing) {
  CHexMeasureUp r = Complete();
  // The tip lies 5 m ahead, but the centre line is 10 m to the left: no yaw reaches it.
  EXPECT_TRUE(HasNoValueElement(MachineTransform(r.BoomPivotRHS, r.BucketTipCentre, 10, 0, 0)));
  // Both conversions must pass the missing solution on as an empty optional.
  EXPECT_FALSE(ConvertSingleMast(r, {0, 0, 0}, 10, InfoTrace()).has_value());
  EXPECT_FALSE(ConvertDualMast(r, r, {0, 0, 0}, {0, 0, 0}, 10, InfoTrace()).has_value());
  // A tip straight above the pivot (h = 0) and an absent angle have no yaw either.
  EXPECT_TRUE(HasNoValueElement(MachineTransform({0, 0, 0}, {0, 0, 4}, 0, 0, 0)));
  EXPECT_TRUE(HasNoValueElement(MachineTransform({0, 0, 0}, {0, 5, 0}, 0, kNoValue, 0)));
}

TEST(ExcavatorMeasureUp, CoincidingSensorsGiveNothing) {
  CHexMeasureUp left = Complete(), right = Complete();
  // Both sensors land on (1.1, 2, 3), so the vector between them is zero and has no direction.
  EXPECT_FALSE(ConvertDualMast(left, right, {0.1, 0, 0}, {0.1, 0, 0}, 0, InfoTrace()).has_value());
  // Two metres further right makes the difference (2, 0, 0), which normalises to (1, 0, 0).
  right.Mast = {3, 2, 3};
  const auto c = ConvertDualMast(left, right, {0, 0, 0}, {0, 0, 0}, 0, InfoTrace());
  ASSERT_TRUE(c.has_value());
  ExpectNear(c->m_leftToRight, {1, 0, 0}, 1e-9, "unit");
  ExpectNear(c->m_leftSensorToBoomPivotCentre, {-1, -2, -3}, 1e-9, "pivot centre");
}

TEST(ExcavatorMeasureUp, CompletenessNeedsEveryPointAndBothAngles) {
  EXPECT_FALSE(IsIncomplete(Complete(), true));
  struct Case {
    const char* what;
    void (*spoil)(CHexMeasureUp&);
    bool corRequired, incomplete;
  } cases[] = {
      {"mast", [](CHexMeasureUp& r) { r.Mast.y = kNoValue; }, false, true},
      {"offset", [](CHexMeasureUp& r) { r.MastOffset.z = kNoValue; }, false, true},
      {"pivot", [](CHexMeasureUp& r) { r.BoomPivotRHS.x = kNoValue; }, false, true},
      {"tip", [](CHexMeasureUp& r) { r.BucketTipCentre.x = kNoValue; }, false, true},
      {"cor needed", [](CHexMeasureUp& r) { r.CentreOfRotation.x = kNoValue; }, true, true},
      {"cor not needed", [](CHexMeasureUp& r) { r.CentreOfRotation.x = kNoValue; }, false, false},
      {"pitch", [](CHexMeasureUp& r) { r.Pitch = kNoValue; }, false, true},
      {"roll", [](CHexMeasureUp& r) { r.Roll = kNoValue; }, false, true},
  };
  // Each case spoils a fresh record, so one failure cannot hide behind another.
  for (const Case& c : cases) {
    CHexMeasureUp r = Complete();
    c.spoil(r);
    EXPECT_EQ(IsIncomplete(r, c.corRequired), c.incomplete) << c.what;
  }
}

TEST(ExcavatorMeasureUp, LogLinesKeepTheirFormats) {
  // The capture has to exist before the calls whose lines it is to hold.
  CTraceCapture capture;
  CHexMeasureUp r = Complete();
  r.Roll = 0.1;
  Dump(r, InfoTrace());
  ConvertSingleMast(r, {0, 0, 0}, 0, InfoTrace());
  CHexMeasureUp right = r;
  right.Mast = {3, 2, 3};
  ConvertDualMast(r, right, {0, 0, 0}, {0, 0, 0}, 0, InfoTrace());
  // Points in the dump show three decimals, while the angles show the full expansion of the
  // double.
  EXPECT_TRUE(capture.Contains("Mast             = (x=1.000, y=2.000, z=3.000)"));
  EXPECT_TRUE(capture.Contains("CentreOfRotation = (x=0.000, y=-1.000, z=0.000)"));
  EXPECT_TRUE(capture.Contains("Roll             = 0.1000000000000000055511151231257827021181583404541015625 rad"));
  EXPECT_TRUE(capture.Contains("Hex Machine Dimensions: Mast in Machine Space = ("));
  EXPECT_TRUE(capture.Contains("Hex Machine Dimensions: COR in Machine Space  = ("));
  EXPECT_TRUE(capture.Contains("Hex Machine Dimensions: Left Mast in Machine Space  = ("));
  EXPECT_TRUE(capture.Contains("Hex Machine Dimensions: Right Mast in Machine Space = ("));
}

// The transform is the identity here, so the mast's coordinates must reach the log with their
// digits unchanged.
TEST(ExcavatorMeasureUp, ConversionLogLinesPrintEveryDigit) {
  CHexMeasureUp r = Complete();
  r.Mast = {0.1, -1.5, 2};
  CTraceCapture capture;
  ConvertSingleMast(r, {0, 0, 0}, 0, InfoTrace());
  CHexMeasureUp right = r;
  right.Mast = {1, -1.5, 2};
  ConvertDualMast(r, right, {0, 0, 0}, {0, 0, 0}, 0, InfoTrace());
  const std::string tenth = "0.1000000000000000055511151231257827021181583404541015625";
  EXPECT_TRUE(capture.Contains("Hex Machine Dimensions: Mast in Machine Space = (" + tenth + ", -1.5, 2)"));
  // The centre was entered with height 0 but prints 2, because ConvertSingleMast gives it the
  // mast's height.
  EXPECT_TRUE(capture.Contains("Hex Machine Dimensions: COR in Machine Space  = (0, -1, 2)"));
  EXPECT_TRUE(capture.Contains("Hex Machine Dimensions: Left Mast in Machine Space  = (" + tenth + ", -1.5, 2)"));
  EXPECT_TRUE(capture.Contains("Hex Machine Dimensions: Right Mast in Machine Space = (1, -1.5, 2)"));
}

}  // namespace
