// The arm-module offsets against hand-computed values per joint, the observations each leaves
// out, the residuals, the stored groups written over older ones, and the calculator's answers.

#include "Kelvor/position/ArmModuleCalibration.h"

#include <gtest/gtest.h>

#include <cmath>

#include "Kelvor/machine/testing/MachineTestRegistry.h"
#include "Kelvor/position/ExcavatorConfiguration.h"
#include "settings/AppSettings.h"
#include "settings/KeySet.h"

namespace n7w3 {
namespace {

constexpr double kNone = kNoValue;

TEST(ArmModuleCalibrationTest, OffsetsPerJointAgainstHandComputedValues) {
  struct Case {
    const char* joint;
    CArmModuleObservations observations;
    double expected;  // 1e308: the computation fails
  };
  const Case cases[] = {
      // Boom, AB 5: asin(2.5/5) - 0.1 - 0.3 and asin(1) - 0 - 1.4 (a height equal to AB counts);
      // an observation without a body pitch is left out.
      {"boom",
       {{0.3, 2.5, 0.1}, {1.4, 5.0, 0.0}, {0.2, 1.0, kNone}},
       (0.5235987755982988 - 0.4 + 0.1707963267948966) / 2},
      {"boom only without pitch", {{0.2, 1.0, kNone}}, kNone},
      {"boom above AB", {{0.2, 5.1, 0.0}}, kNone},
      // Stick, AB 5 and BG 3: acos(0.6) - pi + 2.3, and 8 m (the triangle flat) gives -0.05; a
      // length beyond AB + BG + 1e-9 is ignored.
      {"stick",
       {{-2.3, 4.0, kNone}, {0.1, 8.0 + 1e-8, kNone}, {0.05, 8.0, kNone}},
       (0.9272952180016122 - kPi + 2.3 - 0.05) / 2},
      {"stick all ignored", {{0.1, 8.1, kNone}}, kNone},
      // 8 m + 5e-10 is within the tolerance and closes flat (pi - pi + 0.4); 1 m is shorter than
      // AB - BG, so its triangle cannot close (cosine 1.1) and it is left out.
      {"stick within tolerance", {{-0.4, 8.0 + 5e-10, kNone}, {0.3, 1.0, kNone}}, 0.4},
      {"stick too short", {{0.3, 1.0, kNone}}, kNone},
      // Bucket, maximum 2 m: 1.5 - 1.2 and 1.9 - 1.55; 2.5 m is longer than the ram.
      {"bucket", {{1.2, 1.5, kNone}, {0.0, 2.5, kNone}, {1.55, 1.9, kNone}}, 0.325},
      {"no observations", {}, kNone},
  };
  for (const Case& c : cases) {
    double offset = 0;
    bool ok = false;
    const std::string joint = c.joint;
    if (joint.rfind("boom", 0) == 0)
      ok = ComputeBoomOffset(c.observations, 5.0, &offset);
    else if (joint.rfind("stick", 0) == 0)
      ok = ComputeStickOffset(c.observations, 5.0, 3.0, &offset);
    else
      ok = ComputeBucketOffset(c.observations, 2.0, &offset);
    EXPECT_EQ(ok, c.expected != kNone) << c.joint;
    if (c.expected == kNone)
      EXPECT_EQ(offset, kNone) << c.joint;
    else
      EXPECT_NEAR(offset, c.expected, 1e-12) << c.joint;
  }
  double offset = 0;
  EXPECT_FALSE(ComputeBoomOffset({{0.3, 2.5, 0.1}}, 0.0, &offset)) << "no boom length";
  EXPECT_FALSE(ComputeStickOffset({{0.3, 2.5, kNone}}, 5.0, -1.0, &offset));

  // Residuals: the observation against the offset it gave, and against another.
  const CArmModuleObservation boom{0.3, 2.5, 0.1};
  EXPECT_NEAR(BoomResidual(boom, 5.0, 0.5235987755982988 - 0.4), 0.0, 1e-12);
  EXPECT_NEAR(BoomResidual(boom, 5.0, 0.5235987755982988 - 0.4 - kPi / 180), 1.0, 1e-9) << "degrees";
  EXPECT_EQ(BoomResidual({0.3, 2.5, kNone}, 5.0, 0.1), kNone);
  EXPECT_EQ(StickResidual({0.1, 8.1, kNone}, 5.0, 3.0, 0.0), kNone) << "no triangle, no residual";
  EXPECT_NEAR(BucketResidual({1.2, 1.5, kNone}, 0.25), 0.05, 1e-12) << "metres";
  // asin(0.5) - 0.1 - (0.3 - 3.0) = 3.1236 rad stays; with -3.4 it is 3.5236 rad and folds to -2.7596.
  EXPECT_NEAR(BoomResidual(boom, 5.0, -3.0), 178.96902673401405, 1e-8);
  EXPECT_NEAR(BoomResidual(boom, 5.0, -3.4), -158.112661460753, 1e-8) << "folded into [-180, 180)";
}

TEST(ArmModuleCalibrationTest, WritesNumberedGroupsOverOlderOnesAndTheCalculatorTakesTheOffsets) {
  CMachineTestRegistry registry(25);
  CArmModuleObservations five;
  for (int i = 1; i <= 5; ++i) five.push_back({0.1 * i, 1.0 * i, 0.01 * i});
  WriteObservations(kBoomPrefix, five, true, nullptr);
  ASSERT_EQ(ReadArmModuleObservations(kBoomPrefix).size(), 5u);

  const CArmModuleObservations two{{0.3, 2.5, 0.1}, {1.4, 5.0, kNone}};
  {
    store::CChangeSet changes;
    WriteObservations(kBoomPrefix, two, true, &changes);
  }
  const CArmModuleObservations read = ReadArmModuleObservations(kBoomPrefix);
  ASSERT_EQ(read.size(), 2u);
  EXPECT_EQ(read[1].m_dReading, 1.4);
  EXPECT_EQ(read[1].m_dBodyPitch, kNone) << "a missing value stays none";
  EXPECT_EQ(store::ListChildKeyNames(store::GetAppSettings(), kBoomPrefix), (std::vector<std::string>{"1", "2"}));

  WriteObservations(kStickPrefix, {{-2.3, 4.0, kNone}}, false, nullptr);
  store::CKeyID<double> pitch;
  EXPECT_FALSE(pitch.Find(store::GetAppSettings(), std::string(kStickPrefix) + ".1.BodyPitchReading"));

  CArmSensorCalibration calibration;
  EXPECT_NEAR(calibration.ModuleBoomOffset(read, 5.0), 0.5235987755982988 - 0.4, 1e-12);
  EXPECT_NEAR(calibration.ModuleStickOffset(ReadArmModuleObservations(kStickPrefix), 5.0, 3.0),
              0.9272952180016122 - kPi + 2.3, 1e-12);
  EXPECT_EQ(calibration.ModuleBucketEncoderOffset({}, 2.0), 0.0) << "no observations: the readings as they are";
  EXPECT_EQ(calibration.ModuleBucketEncoderOffset({{0.0, 2.5, kNone}}, 2.0), kNone)
      << "observations of which none counts give no offset";
}

TEST(ArmModuleCalibrationTest, ReadsEveryStoredGroupEvenWithAGapInTheNumbering) {
  CMachineTestRegistry registry(25);
  WriteObservations(kBoomPrefix, {}, true, nullptr);
  store::CAppSettings& settings = store::GetAppSettings();
  store::CKeyAttributes attributes;
  attributes.nullable = true;
  attributes.defaultnum = kNone;
  {
    store::CChangeSet changes;
    for (const char* group : {".1", ".3"}) {
      store::CKeyID<double> reading, height;
      reading.Initialise(settings, std::string(kBoomPrefix) + group + ".SensorReading", attributes);
      height.Initialise(settings, std::string(kBoomPrefix) + group + ".HeightMeasurement", attributes);
      reading.SetValue(group[1] == '1' ? 0.2 : 0.4, &changes);
      height.SetValue(1.5, &changes);
    }
  }
  const CArmModuleObservations read = ReadArmModuleObservations(kBoomPrefix);
  ASSERT_EQ(read.size(), 2u);
  EXPECT_EQ(read[1].m_dReading, 0.4);
}

}  // namespace
}  // namespace n7w3
