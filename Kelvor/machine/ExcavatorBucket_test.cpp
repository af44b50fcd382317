/*
 * Tests the bucket handle and its value record against the live settings store. Buckets are bound
 * under the saved or the set-up folder, written directly or through a change set, and read back
 * through other handles to show that the store holds the values. All tests work on the store that
 * GetAppSettings returns, so each uses bucket names of its own. Passing a null change set commits
 * a write or a deletion at once.
 */
#include "Kelvor/machine/ExcavatorBucket.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "Kelvor/machine/MachineQueries.h"
#include "Kelvor/machine/SettingsAccess.h"
#include "Kelvor/machine/testing/MachineTestRegistry.h"
#include "settings/AppSettings.h"
#include "settings/KeySet.h"

namespace {

// Each getter has its own answer for an unbound key: 1e308 for lengths and angles, 2 for the style
// and false for the flags.
TEST(ExcavatorBucket, AnUnboundBucketReadsAbsentAndRigid) {
  const CExcavatorBucket bucket;
  EXPECT_EQ(bucket.GetName(), "NullBucket");
  EXPECT_EQ(bucket.GetPath(), "Temp.Hex.Buckets");
  // Its path is the folder of the set-up buckets, whose keys deleting the null bucket leaves alone.
  const CExcavatorBucket setup("Temp.Hex.Buckets.Kept", "Kept");
  // Has to run while the Kept bucket exists, otherwise the following search could not show that
  // its keys survive.
  bucket.DeleteKeys(nullptr);
  EXPECT_FALSE(store::GetAppSettings().FindKeys("Temp.Hex.Buckets.Kept.*").empty());
  setup.DeleteKeys(nullptr);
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

  // Taken before the writes, so the new values in the copy can come from the shared store entries
  // alone.
  const CExcavatorBucket copy = bucket;
  bucket.m_LengthGJ.SetValue(1.25, nullptr);
  bucket.m_TiltMechanismStyle.SetValue(1, nullptr);
  EXPECT_EQ(copy.GetName(), "Ditch");
  EXPECT_EQ(copy.LengthGJ(), 1.25);
  EXPECT_TRUE(copy.HasTiltMechanism());

  // Assigning through the reference is still an assignment to itself; name, path and bound handles
  // must all survive it.
  CExcavatorBucket& self = bucket;
  bucket = self;
  EXPECT_EQ(bucket.GetName(), "Ditch");
  EXPECT_EQ(bucket.GetPath(), "Machine.Dimensions.Hex.Buckets.Ditch");
  EXPECT_EQ(bucket.LengthGJ(), 1.25);
}

// Every key's default, hard range, warning range and whether it may hold no value, as the set
// registers them.
TEST(ExcavatorBucket, EachKeyCarriesItsDefaultLimitsAndWarningRange) {
  CMachineTestRegistry registry(25);
  const CExcavatorBucket bucket("Machine.Dimensions.Hex.Buckets.Limits", "Limits");
  constexpr double kNone = 1e308;
  // Computed another way than the constant in the key table. EXPECT_DOUBLE_EQ allows for a
  // difference in the last bits.
  const double pi = std::acos(-1.0);
  // Refers to the keys by their base class, so that double and integer keys fit into one table.
  // The keys whose default is 1e308 are the ones that may hold no value.
  struct Row {
    const store::CKeyIDBase& key;
    double defaultValue, min, max, minWarning, maxWarning;
    bool nullable;
  } rows[] = {
      {bucket.m_LengthGJ, kNone, 0.001, 100, 0.3, 6, true},
      {bucket.m_LengthGH, kNone, 0.001, 100, 0, 2, true},
      {bucket.m_LengthGI, kNone, -100, 100, -2, 2, true},
      {bucket.m_Width, kNone, 0.001, 100, 0.1, 5, true},
      {bucket.m_Length_jk, kNone, 0.001, 100, kNone, kNone, true},
      {bucket.m_Length_Gi, kNone, -100, 100, kNone, kNone, true},
      {bucket.m_Length_Gj, kNone, 0.001, 100, kNone, kNone, true},
      {bucket.m_TiltMechanismStyle, 2, 0, 3, kNone, kNone, false},
      {bucket.m_TiltAxisAngleAdjustment, 0, -pi, pi, kNone, kNone, false},
      {bucket.m_TiltCalibration, 0, -pi, pi, kNone, kNone, false},
  };
  for (const Row& row : rows) {
    // Adds the key name to each failure, as all rows share the same checks.
    SCOPED_TRACE(row.key.GetName());
    const store::CKeyAttributes a = row.key.GetAttributes();
    EXPECT_DOUBLE_EQ(a.defaultnum, row.defaultValue);
    EXPECT_DOUBLE_EQ(a.min, row.min);
    EXPECT_DOUBLE_EQ(a.max, row.max);
    // A 0 here, as for LengthGH, is a real warning limit; a missing one is 1e308.
    EXPECT_DOUBLE_EQ(a.minwarning, row.minWarning);
    EXPECT_DOUBLE_EQ(a.maxwarning, row.maxWarning);
    EXPECT_EQ(a.nullable, row.nullable);
  }
  // The flags are registered without limits, which leaves the default and the nullable mark to
  // check.
  for (const store::CKeyIDBase* flag : {static_cast<const store::CKeyIDBase*>(&bucket.m_NegateRollSensorReadings),
                                        static_cast<const store::CKeyIDBase*>(&bucket.m_OffsetRollSensorReadings)}) {
    EXPECT_EQ(flag->GetAttributes().defaultnum, 0) << flag->GetName();
    EXPECT_FALSE(flag->GetAttributes().nullable) << flag->GetName();
  }
}

// Selection passes a bare name, and the lookup finds the folder: Grading among the saved buckets,
// Measure among the set-up ones. Grading was given no style, so it keeps the default 2 and is no
// tilt bucket.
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

  // An unknown name does not keep the previous bucket; the lookup falls back to the null bucket,
  // whose lengths are absent.
  SelectExcavatorBucket("Nowhere");
  EXPECT_EQ(GetCurrentExcavatorBucket().GetName(), "NullBucket");
  EXPECT_EQ(GetCurrentExcavatorBucket().LengthGJ(), 1e308);
}

constexpr const char* kStored = "Machine.Dimensions.Hex.Buckets";

// The first check makes sure that no key of this name exists, since the defaults would prove
// nothing otherwise. A new record equals what is read because its initial values match the key
// defaults: absent lengths, style 2, angles 0 and flags false.
TEST(BucketParameters, ANameWithoutKeysReadsTheDefaultsAndCreatesThem) {
  EXPECT_TRUE(store::GetAppSettings().FindKeys("Machine.Dimensions.Hex.Buckets.FRESH.*").empty());
  CBucketParameters read;
  read.ReadFromBucket(CExcavatorBucket(std::string(kStored) + ".FRESH", "FRESH"));
  CBucketParameters expected;
  expected.name = u"FRESH";
  EXPECT_EQ(read, expected);
  EXPECT_EQ(read.LengthGJ, 1e308);
  EXPECT_EQ(read.TiltMechanismStyle, 2);
  // Constructing the bucket for the read was enough to create all twelve keys.
  EXPECT_EQ(store::GetAppSettings().FindKeys("Machine.Dimensions.Hex.Buckets.FRESH.*").size(), 12u);
}

TEST(BucketParameters, EqualityIsExactAndAbsentEqualsAbsent) {
  CBucketParameters a, b;
  a.name = u"BUCKET01";
  b.name = u"Bucket01";
  EXPECT_FALSE(a == b);  // letter case counts
  b.name = a.name;
  EXPECT_TRUE(a == b);  // every length absent on both sides
  b.OffsetRollSensorReadings = true;
  EXPECT_FALSE(a == b);
  // Resets the flag changed above, so that LengthGH is the one difference left.
  b = a;
  b.LengthGH = 0.401;
  EXPECT_FALSE(a == b);
}

TEST(BucketParameters, WritesEveryFieldInOneRevisionAndAbsentLengthsStayAbsent) {
  CBucketParameters values;
  values.name = u"ignored for the keys";
  values.LengthGJ = 1.433;
  values.LengthGI = -0.25;  // G-I is signed
  values.TiltMechanismStyle = 1;
  values.TiltCalibration = 0.5;
  values.NegateRollSensorReadings = true;
  CExcavatorBucket written;
  {
    // The block sets the moment of the commit: the values are still absent inside it and are
    // stored when the change set is destroyed at its end.
    store::CChangeSet changes;
    written = values.WriteToBucket(kStored, "WRITTEN", &changes);
    EXPECT_EQ(written.LengthGJ(), 1e308);  // nothing committed yet
  }
  // The first and the last key written carry the same revision, so a reader never meets a bucket
  // that is half written.
  EXPECT_EQ(written.m_LengthGJ.GetValueRevision(store::LATEST_REVISION),
            written.m_OffsetRollSensorReadings.GetValueRevision(store::LATEST_REVISION));
  EXPECT_EQ(written.GetName(), "WRITTEN");
  CBucketParameters read;
  read.ReadFromBucket(written);
  // The name is the one field that differs, because it comes from the bucketName argument and not
  // from the record.
  CBucketParameters expected = values;
  expected.name = u"WRITTEN";
  EXPECT_EQ(read, expected);
  EXPECT_EQ(read.LengthGH, 1e308);
  EXPECT_EQ(written.m_NegateRollSensorReadings.GetValue(), 1);

  // A style outside 0 to 3 meets the store's range check: the key keeps a style in range.
  values.TiltMechanismStyle = 7;
  // The returned bucket is not needed, as the earlier handle is bound to the same keys and sees
  // the outcome. The checks accept any style from 0 to 3 and do not fix which one remains.
  values.WriteToBucket(kStored, "WRITTEN", nullptr);
  EXPECT_GE(written.TiltMechanismStyle(), 0);
  EXPECT_LE(written.TiltMechanismStyle(), 3);
}

// "BUCKET 1" is also the beginning of "BUCKET 10", so a plain prefix match would delete both. The
// widths 1.5 and 2.5 tell the two apart.
TEST(BucketParameters, DeletingABucketLeavesTheBucketWhoseNameItBegins) {
  CBucketParameters values;
  values.Width = 1.5;
  const CExcavatorBucket one = values.WriteToBucket(kStored, "BUCKET 1", nullptr);
  values.Width = 2.5;
  values.WriteToBucket(kStored, "BUCKET 10", nullptr);

  one.DeleteKeys(nullptr);
  const std::vector<std::string> names = store::ListChildKeyNames(store::GetAppSettings(), kStored);
  EXPECT_EQ(std::count(names.begin(), names.end(), "BUCKET 1"), 0);
  ASSERT_EQ(std::count(names.begin(), names.end(), "BUCKET 10"), 1);
  EXPECT_EQ(CExcavatorBucket(std::string(kStored) + ".BUCKET 10", "BUCKET 10").Width(), 2.5);
  EXPECT_EQ(store::GetAppSettings().FindKeys("Machine.Dimensions.Hex.Buckets.BUCKET 10.*").size(), 12u);
  // The name can be used again: it starts from the defaults.
  EXPECT_EQ(CExcavatorBucket(std::string(kStored) + ".BUCKET 1", "BUCKET 1").Width(), 1e308);
  // Read again because the line before has just created the keys of "BUCKET 1" anew, which must
  // not touch its neighbour either.
  EXPECT_EQ(CExcavatorBucket(std::string(kStored) + ".BUCKET 10", "BUCKET 10").Width(), 2.5);
}

TEST(BucketParameters, DisplayNamesComeFromUtf8) {
  EXPECT_EQ(CExcavatorBucket(std::string(kStored) + ".DITCH 2", "DITCH 2").GetDisplayName(), u"DITCH 2");
  EXPECT_EQ(Utf8ToWideString("\xc3\xa9t\xc3\xa9"), u"\u00e9t\u00e9");
  EXPECT_EQ(Utf8ToWideString(nullptr), u"");
  // Three-byte and four-byte sequences: the euro sign and a character beyond the 16-bit range.
  EXPECT_EQ(Utf8ToWideString("L\u00f6ffel 2\u20ac"), u"L\u00f6ffel 2\u20ac");
  // Four bytes become one character that takes two 16-bit units, a surrogate pair.
  EXPECT_EQ(Utf8ToWideString("\xf0\x9d\x84\x9e"), u"\U0001D11E");
}

}  // namespace
