#include "settings/schema/ExcavatorDimensions.h"
#include "settings/schema/DimensionsSection.h"

#include <gtest/gtest.h>

#include <cmath>

#include "SharedLib/numeric/Transform.h"
#include "SharedLib/testing/CoordNear.h"
#include "settings/KeyID.h"
#include "settings/KeySet.h"
#include "settings/testing/SettingsTestSupport.h"

namespace {

namespace D = regid::Dimensions;

class ExcavatorDimensions : public ::testing::Test {
 protected:
  CKelvorRegKey* Declare(LONG controlBox, const char* name = "Dimensions") {
    CSectionBuildContext::Facts facts;
    facts.m_readMachineType = [] { return BYTE{25}; };
    facts.m_controlBoxType = controlBox;
    CSectionBuildContext context(facts, &m_groups);
    CKelvorRegKey* key = m_root.CreateSubKey(name);
    DeclareExcavatorDimensionEntries(key, context);
    return key;
  }

  CTemporaryHive m_hive;
  CResetGroups m_groups;
  CKelvorRegKey m_root{"Kelvor", nullptr};
};

TEST_F(ExcavatorDimensions, EntriesInOrder) {
  CKelvorRegKey* key = Declare(1);
  std::vector<CRegEntryBase*> entries;
  key->AppendEntries(&entries);
  ASSERT_EQ(entries.size(), 54u);
  EXPECT_STREQ(entries[0]->GetName(), "LeftMeasureupDefault");
  EXPECT_STREQ(entries[8]->GetName(), "RightMeasureupDefault");
  EXPECT_STREQ(entries[16]->GetName(), "Single3DGPSCORFromSensors");
  EXPECT_STREQ(entries[38]->GetName(), "Y-Series");
  EXPECT_STREQ(entries.back()->GetName(), "EStickExtendedCalibration");
  EXPECT_EQ(key->GetEntry(D::KV655BoomCalibration_VA)->GetTypeCode(), 14u);
  EXPECT_EQ(key->GetEntry(D::LeftMeasureupMast)->GetTypeCode(), 11u);
  EXPECT_TRUE(m_groups.m_groupA.empty() && m_groups.m_groupB.empty() && m_groups.m_groupC.empty());
}

TEST_F(ExcavatorDimensions, MeasureupPointsAreTurnedByTheDefaultAttitude) {
  CKelvorRegKey* key = Declare(1);
  const Transform4 t = BuildTransformFromAngles(1, 0.02, 0.01);
  auto point = [&](const CRegEntryID& id) { return key->GetTypedEntry<C3DCoord>(id)->GetDefault(); };

  ExpectNear(point(D::LeftMeasureupMast), TransformPoint(t, {-1.003, -1.934, 1.3745}), 1e-12);
  ExpectNear(point(D::RightMeasureupMast), TransformPoint(t, {-1.5494, 0.0197, 1.3548}), 1e-12);
  for (const bool left : {true, false}) {
    SCOPED_TRACE(left ? "left" : "right");
    ExpectNear(point(left ? D::LeftMeasureupCentreOfRotation : D::RightMeasureupCentreOfRotation),
               TransformPoint(t, {-0.1153, -0.1123, 1.3495}), 1e-12);
    ExpectNear(point(left ? D::LeftMeasureupBoomPivotRHS : D::RightMeasureupBoomPivotRHS),
               TransformPoint(t, {0.038, 0, 0}), 1e-12);
    ExpectNear(point(left ? D::LeftMeasureupBucketTipCentre : D::RightMeasureupBucketTipCentre),
               TransformPoint(t, {0, 8.2467, -1.5797}), 1e-12);
    // The mast offset is a plain point, not turned.
    EXPECT_EQ(point(left ? D::LeftMeasureupMastOffset : D::RightMeasureupMastOffset), (C3DCoord{0, 0, 0.1245}));
    EXPECT_TRUE(key->GetBoolEntry(left ? D::LeftMeasureupDefault : D::RightMeasureupDefault)->GetDefault());
  }
  // The turn really moves the points: heading 1 rad is no identity.
  EXPECT_GT(Distance(point(D::LeftMeasureupBucketTipCentre), {0, 8.2467, -1.5797}), 1);
  EXPECT_NEAR(Length(point(D::LeftMeasureupBucketTipCentre)), Length({0, 8.2467, -1.5797}), 1e-12);
}

TEST_F(ExcavatorDimensions, BoomPivotFollowsTheCallersX) {
  CSectionBuildContext context(CSectionBuildContext::Facts{}, &m_groups);
  CKelvorRegKey* key = m_root.CreateSubKey("Measureup");
  DeclareMeasureupEntries(key, context, 0.5);
  const Transform4 t = BuildTransformFromAngles(1, 0.02, 0.01);
  ExpectNear(key->GetTypedEntry<C3DCoord>(D::RightMeasureupBoomPivotRHS)->GetDefault(), TransformPoint(t, {0.5, 0, 0}),
             1e-12);
  std::vector<CRegEntryBase*> entries;
  key->AppendEntries(&entries);
  EXPECT_EQ(entries.size(), 16u);
}

TEST_F(ExcavatorDimensions, AttitudeAnglesWarnBeyondAQuarterAndRefuseBeyondHalfPi) {
  CKelvorRegKey* key = Declare(1);
  const double pi = 4 * std::atan(1.0);
  for (const CRegEntryID* id :
       {&D::LeftMeasureupPitch, &D::LeftMeasureupRoll, &D::RightMeasureupPitch, &D::RightMeasureupRoll}) {
    SCOPED_TRACE(id->m_pszName);
    auto* angle = key->GetDoubleEntry(*id);
    EXPECT_TRUE(angle->IsInRange(-pi / 2));
    EXPECT_FALSE(angle->IsInRange(std::nextafter(pi / 2, 2.0)));
    EXPECT_FALSE(angle->IsOutsideWarningRange(pi / 4));
    EXPECT_TRUE(angle->IsOutsideWarningRange(std::nextafter(-pi / 4, -1.0)));
  }
  EXPECT_EQ(key->GetDoubleEntry(D::LeftMeasureupPitch)->GetDefault(), 0.02);
  EXPECT_EQ(key->GetDoubleEntry(D::RightMeasureupRoll)->GetDefault(), 0.01);
}

TEST_F(ExcavatorDimensions, ValidRangesNarrowerThanTheirWarningRanges) {
  CKelvorRegKey* key = Declare(1);
  key->CreateAndValidate(false);
  for (const CRegEntryID* id : {&D::GPSMachineMeasurementSingleRotationBufferToUseRotation,
                                &D::QYJMachineMeasurementSingleRotationBufferToUseRotation}) {
    SCOPED_TRACE(id->m_pszName);
    auto* buffer = key->GetTypedEntry<LONG>(*id);
    EXPECT_FALSE(buffer->IsOutsideWarningRange(5));
    key->SetLong(*id, 5, eLogNever);
    EXPECT_EQ(key->GetLong(*id), 15) << "refused and replaced by the default";
    key->SetLong(*id, 30, eLogNever);
    EXPECT_EQ(key->GetLong(*id), 30);
    EXPECT_FALSE(buffer->IsInRange(31));
  }
  for (const CRegEntryID* id :
       {&D::GPSMachineMeasurementSingleRotationAddThreshold, &D::QYJMachineMeasurementSingleRotationAddThreshold}) {
    SCOPED_TRACE(id->m_pszName);
    auto* threshold = key->GetDoubleEntry(*id);
    EXPECT_TRUE(threshold->IsInRange(0.1));
    EXPECT_FALSE(threshold->IsInRange(0.5));
    EXPECT_FALSE(threshold->IsOutsideWarningRange(0.5));
  }
  auto* minCount = key->GetTypedEntry<LONG>(D::QYJMachineMeasurementSingleMinCount);
  EXPECT_FALSE(minCount->IsInRange(4));
  EXPECT_TRUE(minCount->IsInRange(5));
  EXPECT_TRUE(minCount->IsInRange(60));
  EXPECT_FALSE(minCount->IsInRange(61));
  EXPECT_FALSE(minCount->IsOutsideWarningRange(100));

  auto* calibration = key->GetDoubleEntry(D::EStickRetractedCalibration);
  EXPECT_EQ(calibration->GetDefault(), 1e308);
  EXPECT_TRUE(calibration->IsInRange(1e308));
  EXPECT_FALSE(calibration->IsInRange(-1.5));
  auto* bladeHeight = key->GetDoubleEntry(D::BladeHeight);
  EXPECT_EQ(bladeHeight->GetDefault(), 0.75);
  EXPECT_TRUE(bladeHeight->IsOutsideWarningRange(0.01));
  EXPECT_FALSE(bladeHeight->IsOutsideWarningRange(0.02));
}

TEST_F(ExcavatorDimensions, BodySensorDefaultFollowsTheControlBox) {
  EXPECT_EQ(Declare(2, "Box2")->GetByteEntry(D::ExcavatorBodySensor)->GetDefault(), 0);
  EXPECT_EQ(Declare(1, "Box1")->GetByteEntry(D::ExcavatorBodySensor)->GetDefault(), 1);
  EXPECT_EQ(Declare(3, "Box3")->GetByteEntry(D::ExcavatorBodySensor)->GetDefault(), 1);
}

TEST_F(ExcavatorDimensions, StoreKeysInOrderWithTheirAttributes) {
  // The program's store keeps the order in which keys were first made: keys that another test
  // made are retired first, so that this declaration makes them all.
  store::DeleteKeys(store::GetAppSettings(), "Machine.Dimensions.Hex", nullptr);
  Declare(1, "First");
  Declare(1, "Second");  // a rebuild declares the same keys again
  const auto keys = store::GetAppSettings().FindKeys("Machine.Dimensions.Hex.*");
  ASSERT_EQ(keys.size(), 33u);
  EXPECT_EQ(keys.front().GetName(), "Machine.Dimensions.Hex.HalfBoomPivotWidth");
  EXPECT_EQ(keys[10].GetName(), "Machine.Dimensions.Hex.LaserCatcherLength_LM");
  EXPECT_EQ(keys[28].GetName(), "Machine.Dimensions.Hex.MachineWidth");
  EXPECT_EQ(keys.back().GetName(), "Machine.Dimensions.Hex.CabRotationEnabled");

  struct Expected {
    const char* name;
    DWORD type;
    double def, min, max, warnLow, warnHigh;
    bool nullable;
  };
  constexpr double open = 1e308;
  const Expected expected[] = {
      {"HalfBoomPivotWidth", store::kTypeDouble, open, -100, 100, -2, 2, true},
      {"DistanceToCounterweigh", store::kTypeDouble, open, 0, 20, open, open, true},
      {"BucketRamMin_CE", store::kTypeDouble, 2.145, 0.001, 100, 1, 4, false},
      {"BucketEncoderCountsPerMetre", store::kTypeDouble, 3628, 1500, 10000, 1500, 4500, false},
      {"BoomPivotCentreOffset_AC", store::kTypeDouble, 0.75, 0, 100, 0, 10, false},
      {"ExcavatorBucketName", store::kTypeString, 0, open, open, open, open, false},
      {"ArmPositionsRequiredAverageTime", store::kTypeInt, 10, 0, 2147483647, open, open, false},
      {"BodySensorOrientation", store::kTypeInt, 0, 0, 4, open, open, false},
      {"CabRotationEnabled", store::kTypeInt, 0, open, open, open, open, false},
  };
  for (const Expected& e : expected) {
    SCOPED_TRACE(e.name);
    store::CKeyIDBase key;
    for (const auto& k : keys)
      if (k.GetName() == std::string("Machine.Dimensions.Hex.") + e.name) key = k;
    ASSERT_TRUE(key.IsBound());
    EXPECT_EQ(key.GetType(), e.type);
    const store::CKeyAttributes a = key.GetAttributes();
    EXPECT_EQ(a.defaultnum, e.def);
    EXPECT_EQ(a.min, e.min);
    EXPECT_EQ(a.max, e.max);
    EXPECT_EQ(a.minwarning, e.warnLow);
    EXPECT_EQ(a.maxwarning, e.warnHigh);
    EXPECT_EQ(a.nullable, e.nullable);
  }
  store::CKeyID<std::string> bucketName;
  ASSERT_TRUE(bucketName.Find(store::GetAppSettings(), "Machine.Dimensions.Hex.ExcavatorBucketName"));
  EXPECT_EQ(bucketName.GetValue(), "");
}

}  // namespace
