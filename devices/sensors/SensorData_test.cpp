#include "devices/sensors/SensorData.h"

#include <gtest/gtest.h>

#include "SharedLib/bus/FixedBlockPool.h"
#include "devices/sensors/GPSDataLinkDiagnosticsData.h"
#include "devices/sensors/GPSPositionData.h"
#include "devices/sensors/GPSPositionDiagnosticsData.h"
#include "devices/sensors/HarnikSensorData.h"
#include "devices/sensors/LiftSensorData.h"
#include "devices/sensors/N7W3ArmSensorData.h"
#include "devices/sensors/OB587SensorData.h"
#include "devices/sensors/OZ538SensorData.h"
#include "devices/sensors/PitchRollSensorData.h"
#include "devices/sensors/QYJSensorData.h"
#include "devices/sensors/TypicalSensorData.h"

namespace {

LONG BlocksInUse() {
  LONG count = 0;
  for (const CFixedBlockPool* pool : GetPoolList()) count += pool->GetInUseCount();
  return count;
}

TEST(SensorData, ValidMeansValidOrAveraged) {
  CSensorData record;
  EXPECT_EQ(record.GetStatus(), eSensorDataNoData);
  EXPECT_EQ(record.GetComponentId(), CSensorData::kNoKind);
  const struct {
    int status;
    bool valid;
  } cases[] = {{0, true}, {1, false}, {2, true}, {3, false}, {4, false}, {5, false}, {19, false}};
  for (const auto& c : cases) {
    record.SetStatus(c.status);
    EXPECT_EQ(record.IsValid(), c.valid) << c.status;
  }
}

TEST(SensorData, FreshRecordsHaveNoDataAndAbsentValues) {
  const CPitchRollSensorData slope;
  EXPECT_FALSE(slope.IsValid());
  EXPECT_EQ(slope.m_dPitch, 1e308);
  EXPECT_EQ(slope.m_dRoll, 1e308);
  EXPECT_EQ(slope.m_eUpdatedChannel, CPitchRollSensorData::eNone);
  EXPECT_EQ(slope.m_uOrientation, 255);
  const CN7W3ArmSensorData arm(17);
  EXPECT_FALSE(arm.IsValid());
  EXPECT_EQ(arm.GetComponentId(), 17);
  EXPECT_EQ(arm.m_dBoomAngle, 1e308);
  EXPECT_EQ(arm.m_dBucketAngle, 1e308);
  const COB587SensorData meter;
  EXPECT_EQ(meter.GetComponentId(), 55);
  EXPECT_EQ(meter.GetStatus(), 4);
  EXPECT_EQ(meter.m_awMeasurement[5], 0xFFFF);
  EXPECT_EQ(COZ538SensorData().GetComponentId(), 94);
  EXPECT_EQ(CQYJSensorData().GetComponentId(), 3);
}

// A receiver store that has had no reading must not look precise: its figures read unknown.
TEST(SensorData, FreshGNSSPositionHasUnknownPrecision) {
  const CGPSPositionData position;
  EXPECT_EQ(position.m_wErrorEstimate1, 4095);
  EXPECT_EQ(position.m_wErrorEstimate2, 4095);
  EXPECT_EQ(CGPSPositionData(1, 4, 100).m_wErrorEstimate1, 4095);
}

TEST(SensorData, CompactionFlagsSetBitFiveAndBitFourWhenTheLowBitsAreAllSet) {
  const WORD words[6] = {1, 2, 3, 4, 5, 6};
  EXPECT_EQ(CHarnikSensorData(0, 10, words, 0x0F).m_bFlags, 0x3F);
  EXPECT_EQ(CHarnikSensorData(0, 10, words, 0x07).m_bFlags, 0x27);
  const CHarnikSensorData sensor(0, 10, words, 0);
  EXPECT_EQ(sensor.GetComponentId(), 56);
  EXPECT_EQ(sensor.m_awMeasurement[3], 4);
  EXPECT_EQ(sensor.m_wRangeUtilisation, 6);
}

TEST(SensorData, GPSDataTypeIsZeroExceptForTheThreeGNSSRecords) {
  const CTypicalSensorData typical;
  const CSensorData& base = typical;
  EXPECT_EQ(base.GetGPSDataType(), 0);
  EXPECT_EQ(CLiftSensorData().GetGPSDataType(), 0);
  EXPECT_EQ(CPitchRollSensorData().GetGPSDataType(), 0);
  EXPECT_EQ(CGPSPositionData().GetGPSDataType(), 1);
  EXPECT_EQ(CGPSPositionDiagnosticsData().GetGPSDataType(), 2);
  EXPECT_EQ(CGPSDataLinkDiagnosticsData().GetGPSDataType(), 3);
}

TEST(SensorData, CloneKeepsItsSubclassAndFieldsAndReturnsToItsPool) {
  CPitchRollSensorData slope(31, 0.1, -0.2, 4, eSensorDataAveraged, 1234);
  slope.m_pitchAverage.AddMeasurement(0.1);
  CLiftWithMultiAverageSensorData lift(48, 0.5, 0.25, eSensorDataValid, 99);
  lift.m_binnedAverage.AddMeasurement(0.5);
  const LONG before = BlocksInUse();
  {
    const CSensorData& slopeBase = slope;
    std::shared_ptr<CSensorData> slopeCopy = slopeBase.Clone();
    std::shared_ptr<CSensorData> liftCopy = static_cast<const CSensorData&>(lift).Clone();
    EXPECT_EQ(BlocksInUse(), before + 2);
    auto* typedSlope = dynamic_cast<CPitchRollSensorData*>(slopeCopy.get());
    ASSERT_NE(typedSlope, nullptr);
    EXPECT_EQ(typedSlope->GetComponentId(), 31);
    EXPECT_EQ(typedSlope->GetTimeStamp(), 1234u);
    EXPECT_EQ(typedSlope->m_dRoll, -0.2);
    EXPECT_EQ(typedSlope->m_uOrientation, 4);
    EXPECT_EQ(typedSlope->m_pitchAverage.m_dwCount, 1u);
    EXPECT_TRUE(typedSlope->IsValid());
    auto* typedLift = dynamic_cast<CLiftWithMultiAverageSensorData*>(liftCopy.get());
    ASSERT_NE(typedLift, nullptr);
    EXPECT_EQ(typedLift->m_binnedAverage.GetBinCount(), 1u);
    EXPECT_EQ(typedLift->m_dSecondValue, 0.25);
  }
  EXPECT_EQ(BlocksInUse(), before);
}

}  // namespace
