/*
 * Checks the dozer and grader dimension converters, which turn mast, antenna and blade
 * measurements into blade-tip positions relative to an antenna. BaseInputs supplies a working set
 * of measurements, a table case may edit some fields of it, and Convert runs the chosen converter
 * and gathers its outputs with the status and baseline. The table's checks compare these with
 * hand-worked numbers, and a second test goes through the flat record of a dual-antenna dozer
 * element by element. Further tests cover the vector helpers and the reading of inputs from the
 * settings, where 1e308 marks an absent value.
 */
#include "Kelvor/position/DimensionConverter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <numbers>
#include <string>

#include "Kelvor/machine/testing/MachineTestRegistry.h"
#include "SharedLib/testing/CoordNear.h"
#include "SharedLib/testing/TraceCapture.h"

namespace {

using S = CDimensionConverterInputs;

// A 4 m blade with both masts measured at every bolt hole: left in 0.5, back 0.2, height 1.0;
// right in 0.5, back 0.4, height 1.2; centre in 2.0, back 0.3, height 0.8; hole 1 defined.
CDimensionConverterInputs BaseInputs() {
  CDimensionConverterInputs in;
  in.m_dBladeWidth = 4.0;
  in.m_dMinimumBladeToPitchAngle = 20;
  for (int i = 0; i < S::kBoltHoles; ++i) {
    // The initialisers run height, in, back. The two sides differ in height and back, so a
    // converter that read the wrong side would give visibly different tips.
    in.m_aMasts[S::eLeft][i] = {1.0, 0.5, 0.2};
    in.m_aMasts[S::eRight][i] = {1.2, 0.5, 0.4};
  }
  in.m_aMasts[S::eCentre][0] = {0.8, 2.0, 0.3};
  // Hole numbers count from 1 and this array from 0. The loop above fills the measurements of all
  // holes, so a case makes another hole usable by setting its flag alone.
  in.m_abBoltHoleDefined[0] = true;
  in.m_nMastSensorType = 2;  // one antenna
  in.m_nMountingLocation = 1;
  in.m_nCurrentLeftMastType = 2;
  in.m_dAntenna1OffsetZ = 0.1;
  in.m_dAntenna2OffsetZ = 0.15;
  in.m_nMachineType = 24;
  return in;
}

struct CConverted {
  int m_nStatus = 0;
  C3DCoord m_leftTip{7, 7, 7};  // what the caller passed in, to see which outputs were written
  C3DCoord m_rightTip{7, 7, 7};
  double m_dLeftIn = 7, m_dRightIn = 7;
  C3DCoord m_antenna{7, 7, 7};
  C3DCoord m_baseline;
};

// Runs one conversion on a captured copy of the inputs. The status and baseline are fetched after
// the conversion because they describe its outcome. Width, cosine, forward component and blade
// axis are dropped here; the record test checks them instead.
CConverted Convert(bool grader, const CDimensionConverterInputs& in) {
  auto source = [in] { return in; };
  std::unique_ptr<CStandardDimensionConverter> converter;
  if (grader)
    converter = std::make_unique<CGraderStandardDimensionConverter>(source);
  else
    converter = std::make_unique<CDozerStandardDimensionConverter>(source);
  CConverted out;
  double width = 0, cosine = 0, forward = 0;
  C3DCoord axis;
  converter->ConvertDimensions(&out.m_leftTip, &out.m_rightTip, &width, &out.m_dLeftIn, &out.m_dRightIn, &cosine,
                               &forward, &axis, &out.m_antenna);
  out.m_nStatus = converter->GetStatus();
  out.m_baseline = converter->GetBaselineDirection();
  return out;
}

}  // namespace

TEST(DimensionConverterTest, DozerAndGraderEdgeCases) {
  // The 10 degree cutting-edge angle of the hole 3 case plus the 30 degrees that hole 3 adds
  // against hole 1.
  const double d40 = 40 * std::numbers::pi / 180;
  struct {
    const char* name;
    bool grader;
    std::function<void(S*)> change;
    int status;
    const char* logLine;  // a line that must be written, or null
    std::function<void(const CConverted&)> check;
  } const cases[] = {
      {"blade width below 1e-9 leaves the caller's tips", false, [](S* in) { in->m_dBladeWidth = 1e-10; }, 10, nullptr,
       [](const CConverted& c) {
         // Still the 7s that CConverted starts with, which shows that the converter gave up before
         // writing the tips.
         ExpectNear(c.m_leftTip, {7, 7, 7}, 1e-12, "left");
         ExpectNear(c.m_rightTip, {7, 7, 7}, 1e-12, "right");
       }},
      {"grader blade width below 1e-9", true, [](S* in) { in->m_dBladeWidth = 0; }, 10, nullptr, nullptr},
      {"no 3D sensor or masts", false, [](S* in) { in->m_nMastSensorType = 0; }, 1, nullptr,
       [](const CConverted& c) {
         // With no mast to measure from, the left tip is the origin and the right tip lies one
         // blade width, 4 m, along x.
         ExpectNear(c.m_leftTip, {0, 0, 0}, 1e-12, "left");
         ExpectNear(c.m_rightTip, {4, 0, 0}, 1e-12, "right");
         ExpectNear(c.m_baseline, {1, 0, 0}, 1e-12, "baseline");
       }},
      {"dual GNSS with the in-distances filling the blade", false,
       [](S* in) {
         in->m_nMastSensorType = 1;
         in->m_aMasts[S::eLeft][0].m_dIn = 2.0;
         // The in-distances add up to 4 - 1e-10, which leaves 1e-10 m between the antennas on a 4
         // m blade: too little for a baseline, though not exactly zero.
         in->m_aMasts[S::eRight][0].m_dIn = 2.0 - 1e-10;
         in->m_nCurrentRightMastType = 2;
       },
       10, "Invalid Left or RightAntennaInFromBladeTip, or BladeWidth setting", nullptr},
      {"grader dual GNSS with one in-distance at half the blade", true,
       [](S* in) {
         in->m_nMastSensorType = 1;
         in->m_nMountingLocation = 5;
         // Here 4 - 2.0 - 0.5 = 1.5 m remains between the antennas, so the dozer case's reason
         // does not apply; the grader refuses because one in-distance reaches half the blade, 2.0
         // m.
         in->m_aMasts[S::eLeft][0].m_dIn = 2.0;
         in->m_aMasts[S::eRight][0].m_dIn = 0.5;
       },
       10, "Invalid Left or RightAntennaInFromBladeTip, or BladeWidth setting", nullptr},
      {"grader hole 3 selected, only hole 1 measured", true, [](S* in) { in->m_nCurrentBoltHole = 3; }, 11,
       "No grader bolt hole selected", nullptr},
      {"grader with no hole measured", true,
       [](S* in) {
         in->m_nCurrentBoltHole = 3;
         in->m_abBoltHoleDefined = {};
       },
       10, "No grader bolt hole dimensions entered", nullptr},
      {"grader hole 3 against reference hole 1 turns the cutting edge by 30 degrees", true,
       [](S* in) {
         in->m_nCurrentBoltHole = 3;
         in->m_abBoltHoleDefined[2] = true;
         in->m_dCuttingEdgeDepth = 0.1;
         in->m_dCuttingEdgeAngle = 10;
       },
       1, nullptr,
       [d40](const CConverted& c) {
         // Left reference: (-in, back, -(height + antenna offset)) plus the cutting-edge shift.
         ExpectNear(c.m_leftTip, {-0.5, 0.2 + 0.1 * std::sin(d40), -1.1 - 0.1 * std::cos(d40)}, 1e-12, "left");
         // The right tip is the left one moved by the blade width, -0.5 + 4 = 3.5. Both get the
         // same shift, about 0.064 in y and -0.077 in z.
         ExpectNear(c.m_rightTip, {3.5, 0.2 + 0.1 * std::sin(d40), -1.1 - 0.1 * std::cos(d40)}, 1e-12, "right");
       }},
      {"dozer mounting location 3 reads the Centre entries", false, [](S* in) { in->m_nMountingLocation = 3; }, 1,
       nullptr,
       [](const CConverted& c) {
         // The centre mast gives in 2.0, back 0.3 and height 0.8 + 0.1 = 0.9. Being in the middle
         // of the 4 m blade, it puts the tips at -2.0 and 2.0.
         ExpectNear(c.m_leftTip, {-2.0, 0.3, -0.9}, 1e-12, "left");
         ExpectNear(c.m_rightTip, {2.0, 0.3, -0.9}, 1e-12, "right");
         EXPECT_EQ(2.0, c.m_dLeftIn);
       }},
      {"dozer with the antenna on the right mast takes the right tip as the reference", false,
       [](S* in) {
         in->m_nMountingLocation = 2;
         in->m_nCurrentLeftMastType = 0;
         in->m_nCurrentRightMastType = 2;
       },
       1, nullptr,
       [](const CConverted& c) {
         // (in, back, -(height + antenna offset)) of the right side; the left tip a blade width left.
         ExpectNear(c.m_rightTip, {0.5, 0.4, -1.3}, 1e-12, "right");
         ExpectNear(c.m_leftTip, {-3.5, 0.4, -1.3}, 1e-12, "left");
       }},
      {"dozer with a total-station target raises the mast top by the target offset", false,
       [](S* in) {
         in->m_nMastSensorType = 3;
         in->m_dTargetOffset = 0.25;
       },
       1, nullptr,
       [](const CConverted& c) {
         // The height is 1.0 + 0.25 = 1.25: the target offset takes the place of the 0.1 antenna
         // offset rather than adding to it.
         ExpectNear(c.m_leftTip, {-0.5, 0.2, -1.25}, 1e-12, "left");
         ExpectNear(c.m_rightTip, {3.5, 0.2, -1.25}, 1e-12, "right");
       }},
      {"grader with one side read leaves the antenna vector's components absent", true, nullptr, 1, nullptr,
       [](const CConverted& c) {
         EXPECT_EQ(1e308, c.m_antenna.x);
         EXPECT_EQ(1e308, c.m_antenna.y);
         EXPECT_EQ(1e308, c.m_antenna.z);
         // The base inputs have a mast type on the left side alone, so the right in-distance is
         // overwritten with the absent value and does not keep its initial 7.
         EXPECT_EQ(1e308, c.m_dRightIn);
       }},
      {"dozer with one side read leaves the antenna vector's components absent", false, nullptr, 1, nullptr,
       [](const CConverted& c) { EXPECT_TRUE(c.m_antenna == GetInvalidCoord()); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Fresh inputs for each case, so that one case's edits cannot leak into the next.
    CDimensionConverterInputs in = BaseInputs();
    if (c.change) c.change(&in);
    // Must exist before Convert runs, or the lines that the conversion writes would not be
    // counted.
    CTraceCapture trace;
    const CConverted out = Convert(c.grader, in);
    EXPECT_EQ(c.status, out.m_nStatus);
    if (c.logLine) {
      EXPECT_EQ(1u, trace.Count(c.logLine));
    }
    if (c.check) c.check(out);
  }
}

TEST(DimensionConverterTest, DualAntennasGiveTheBaselineFrameAndTheRecord) {
  CDimensionConverterInputs in = BaseInputs();
  in.m_nMastSensorType = 1;
  in.m_nCurrentRightMastType = 2;
  CDozerStandardDimensionConverter converter([in] { return in; });
  EXPECT_TRUE(converter.IsReferenceOnLeft());
  std::array<double, CStandardDimensionConverter::kRecordSize> record{};
  converter.ConvertDimensionsToRecord(&record);
  ASSERT_EQ(1, converter.GetStatus());

  // Antennas 3 m apart across, the right one 0.2 m further forward; heights 1.1 and 1.35.
  C3DCoord u{3.0, -0.2, 0.25};
  u.Normalise();
  // Elements 14 to 16 are the vector between the masts, not normalised. Its last component is 1.2
  // - 1.0 = 0.2, the difference of the mast heights without the antenna offsets, whereas u above
  // has 0.25.
  const std::array<double, 17> expected{-0.5,
                                        0.2,
                                        -1.1,
                                        3.5,
                                        0.2,
                                        -1.1,  // tips
                                        4.0,
                                        0.5,
                                        0.5,  // width, in-distances
                                        std::cos(20 * std::numbers::pi / 180),
                                        u.y,  // forward component u.f
                                        0,
                                        0,
                                        0,  // blade axis, checked below
                                        3.0,
                                        -0.2,
                                        0.2};
  for (int i = 0; i < 17; ++i) {
    // The zeros at 11 to 13 are placeholders; the real values are compared after the loop.
    if (i >= 11 && i <= 13) continue;
    EXPECT_NEAR(expected[i], record[i], 1e-12) << "element " << i;
  }
  // The blade x axis in the frame of the baseline: (a.u, a.m, a.n) with n = u x f normalised and
  // m = n x u.
  C3DCoord n = Cross(u, C3DCoord{0, 1, 0});
  n.Normalise();
  const C3DCoord m = Cross(n, u);
  // The blade axis is (1, 0, 0), so its dot product with a frame vector is just that vector's x
  // component.
  EXPECT_NEAR(u.x, record[11], 1e-12);
  EXPECT_NEAR(m.x, record[12], 1e-12);
  EXPECT_NEAR(n.x, record[13], 1e-12);
}

TEST(DimensionConverterTest, GeometryHelpers) {
  const C3DCoord v = CombineBasis({1, 0, 0}, {0, 1, 0}, {0, 0, 1}, 2, 3, 4);
  EXPECT_TRUE((v == C3DCoord{2, 3, 4}));
  // Plain arithmetic would give 2 * 1e308, which overflows to infinity. An exact 1e308 therefore
  // shows that the absent value is recognised and passed on.
  EXPECT_EQ(1e308, CombineBasis({1e308, 0, 0}, {0, 1, 0}, {0, 0, 1}, 2, 3, 4).x);
  // A quarter turn about z takes x to y.
  const Transform4 t = MakeRotationFromAxisAngle({0, 0, 1}, std::numbers::pi / 2);
  ExpectNear(RotateByTransform(t, {1, 0, 0}), {0, 1, 0}, 1e-12, "rotated");
  ExpectNear(GetTransformColumn(t, 3), {0, 0, 0}, 1e-12, "translation");
  EXPECT_EQ(1e308, ExpressInFrame({1, 0, 0}, GetInvalidCoord(), {0, 1, 0}).x);
}

// A dozer declares the positions of its own hole only, a grader its bolt holes and no centre mast.
TEST(DimensionConverterInputsTest, HolesTheMachineDoesNotDeclareAreReadAsUnknownWithoutAMissingEntry) {
  for (const int type : {23, 24}) {
    SCOPED_TRACE(type);
    // Built inside the loop and before the read, so that the inputs come from the settings of this
    // machine type.
    CMachineTestRegistry registry(type);
    const CDimensionConverterInputs in = ReadDimensionConverterInputs(0);
    // An undeclared hole has to be passed over without a lookup that logs a missing entry;
    // returning 1e308 alone would not be enough.
    EXPECT_FALSE(registry.Log().Contains("Could not find entry"));
    for (int hole = 0; hole < CDimensionConverterInputs::kBoltHoles; ++hole) {
      if (!HasSettingsEntry(ESection::eDimensions, regid::Dimensions::LeftMastTopHeightAboveBolts_n[hole])) {
        EXPECT_EQ(in.m_aMasts[CDimensionConverterInputs::eLeft][hole].m_dHeight, 1e308) << hole;
      }
    }
    if (!HasSettingsEntry(ESection::eDimensions, regid::Dimensions::CentreMastTopHeightAboveBolts_1)) {
      EXPECT_EQ(in.m_aMasts[CDimensionConverterInputs::eCentre][0].m_dHeight, 1e308);
    }
  }
}
