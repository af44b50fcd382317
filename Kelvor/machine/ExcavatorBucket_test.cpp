#include "Kelvor/machine/ExcavatorBucket.h"

#include <gtest/gtest.h>

#include "Kelvor/machine/MachineQueries.h"
#include "Kelvor/machine/SettingsAccess.h"
#include "Kelvor/machine/testing/MachineTestRegistry.h"

namespace {

TEST(ExcavatorBucket, AnUnboundBucketReadsAbsentAndRigid) {
  const CExcavatorBucket bucket;
  EXPECT_TRUE(bucket.GetName().empty());
  EXPECT_EQ(bucket.LengthGJ(), 1e308);
  EXPECT_EQ(bucket.Width(), 1e308);
  EXPECT_EQ(bucket.TiltCalibration(), 1e308);
  EXPECT_EQ(bucket.TiltMechanismStyle(), 2);
  EXPECT_FALSE(bucket.HasTiltMechanism());
  EXPECT_FALSE(bucket.NegateRollSensorReadings());
}

TEST(ExcavatorBucket, BindsItsKeysWithTheirDefaultsAndCopiesShareThem) {
  CExcavatorBucket bucket("Machine.Dimensions.Hex.Buckets.Ditch", "Ditch");
  EXPECT_EQ(bucket.LengthGJ(), 1e308);  // no default
  EXPECT_EQ(bucket.TiltMechanismStyle(), 2);
  EXPECT_EQ(bucket.TiltAxisAngleAdjustment(), 0);
  EXPECT_EQ(bucket.TiltCalibration(), 0);
  EXPECT_EQ(bucket.m_LengthGJ.GetName(), "Machine.Dimensions.Hex.Buckets.Ditch.LengthGJ");
  EXPECT_EQ(bucket.m_OffsetRollSensorReadings.GetName(),
            "Machine.Dimensions.Hex.Buckets.Ditch.OffsetRollSensorReadings");

  const CExcavatorBucket copy = bucket;
  bucket.m_LengthGJ.SetValue(1.25, nullptr);
  bucket.m_TiltMechanismStyle.SetValue(1, nullptr);
  EXPECT_EQ(copy.GetName(), "Ditch");
  EXPECT_EQ(copy.LengthGJ(), 1.25);
  EXPECT_TRUE(copy.HasTiltMechanism());

  CExcavatorBucket& self = bucket;
  bucket = self;
  EXPECT_EQ(bucket.GetName(), "Ditch");
  EXPECT_EQ(bucket.GetPath(), "Machine.Dimensions.Hex.Buckets.Ditch");
  EXPECT_EQ(bucket.LengthGJ(), 1.25);
}

TEST(ExcavatorBucket, TheCurrentBucketIsLookedUpByNameInBothFolders) {
  CExcavatorBucket saved("Machine.Dimensions.Hex.Buckets.Grading", "Grading");
  saved.m_Width.SetValue(2.0, nullptr);
  CExcavatorBucket measuring("Temp.Hex.Buckets.Measure", "Measure");
  measuring.m_TiltMechanismStyle.SetValue(3, nullptr);

  SelectExcavatorBucket("Grading");
  EXPECT_EQ(GetCurrentExcavatorBucket().Width(), 2.0);
  EXPECT_FALSE(IsCurrentExcavatorBucketTiltBucket());

  // The wizard's measuring bucket (style 3) counts as a tilt bucket.
  SelectExcavatorBucket("Measure");
  EXPECT_EQ(GetCurrentExcavatorBucket().GetPath(), "Temp.Hex.Buckets.Measure");
  EXPECT_TRUE(IsCurrentExcavatorBucketTiltBucket());

  SelectExcavatorBucket("Nowhere");
  EXPECT_TRUE(GetCurrentExcavatorBucket().GetName().empty());
  EXPECT_EQ(GetCurrentExcavatorBucket().LengthGJ(), 1e308);
}

}  // namespace
