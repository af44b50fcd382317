/*
 * Checks the slot rules of the diagnostics record, telling readings of one kind apart by their
 * time stamps. One case walks through a publishing cycle, in which the next record is built from
 * the current one and then loses its averaged results.
 */
#include "devices/iomanager/CANSensorDiagnostics.h"

#include <gtest/gtest.h>

namespace {

constexpr int kLeftMast = 49;

TEST(CANSensorDiagnostics, NoKindChangesNothing) {
  CCANSensorDiagnostics record;
  record.Add(CSensorData(CSensorData::kNoKind, eSensorDataValid, 10));
  record.Set(CSensorData(CSensorData::kNoKind, eSensorDataValid, 10));
  // The loop runs one past the last slot, so Get is also asked for the kind that has no slot.
  for (int kind = 0; kind <= CSensorData::kNoKind; ++kind) EXPECT_EQ(record.Get(kind), nullptr) << kind;
}

TEST(CANSensorDiagnostics, AveragedReadingIsKeptUntilPublishedOnce) {
  CCANSensorDiagnostics record;
  record.Add(CSensorData(kLeftMast, eSensorDataValid, 10));
  record.Add(CSensorData(kLeftMast, eSensorDataAveraged, 20));  // replaces the normal reading
  record.Add(CSensorData(kLeftMast, eSensorDataValid, 30));     // does not replace the averaged one
  ASSERT_NE(record.Get(kLeftMast), nullptr);
  EXPECT_EQ(record.Get(kLeftMast)->GetTimeStamp(), 20u);

  // The publishing cycle: the next record starts as a copy, without the averaged results.
  CCANSensorDiagnostics next(&record);
  // This resets the pointer in next alone; record keeps its own reference, so its reading with
  // stamp 20 survives.
  next.DropAveragedReadings();
  EXPECT_EQ(next.Get(kLeftMast), nullptr);
  EXPECT_EQ(record.Get(kLeftMast)->GetTimeStamp(), 20u);  // the published record is untouched
  next.Add(CSensorData(kLeftMast, eSensorDataValid, 40));
  EXPECT_EQ(next.Get(kLeftMast)->GetTimeStamp(), 40u);
}

TEST(CANSensorDiagnostics, ASecondAveragedReadingWaitsForTheFirstToBePublished) {
  CCANSensorDiagnostics record;
  record.Add(CSensorData(kLeftMast, eSensorDataAveraged, 20));
  record.Add(CSensorData(kLeftMast, eSensorDataAveraged, 40));
  // An empty slot ends the test here, before the null pointer would be dereferenced.
  ASSERT_NE(record.Get(kLeftMast), nullptr);
  EXPECT_EQ(record.Get(kLeftMast)->GetTimeStamp(), 20u);
}

TEST(CANSensorDiagnostics, SetReplacesWhateverTheSlotHolds) {
  CCANSensorDiagnostics record;
  record.Add(CSensorData(kLeftMast, eSensorDataAveraged, 20));
  record.Set(CSensorData(kLeftMast, eSensorDataValid, 30));
  EXPECT_EQ(record.Get(kLeftMast)->GetTimeStamp(), 30u);
}

TEST(CANSensorDiagnostics, CopySharesPreviousReadings) {
  CCANSensorDiagnostics record;
  // Kinds 0 and 94 are the two ends of the slot range.
  record.Add(CSensorData(0, eSensorDataValid, 1));
  record.Add(CSensorData(94, eSensorDataInvalid, 2));
  CCANSensorDiagnostics next(&record);
  // Comparing shared pointers compares addresses, so this proves that the reading is shared and
  // not merely equal.
  EXPECT_EQ(next.Get(0), record.Get(0));
  EXPECT_EQ(next.Get(94), record.Get(94));
  EXPECT_EQ(next.Get(1), nullptr);
}

}  // namespace
