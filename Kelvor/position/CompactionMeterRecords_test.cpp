/*
 * Feeds hand-made meter records into the stores and checks the three resulting message streams and
 * the gear callback. The collectors and the gear list live in the fixture, so each test starts
 * with fresh ones and with stores that hold no data. Expected counts follow from one rule: flags
 * go out when they change or when the stored record is not valid.
 */
#include "Kelvor/position/CompactionMeterRecords.h"

#include <gtest/gtest.h>

#include <vector>

#include "SharedLib/testing/PublishedMessages.h"
#include "devices/sensors/CompactionMessages.h"

namespace {

class CompactionMeterRecordsTest : public ::testing::Test {
 protected:
  static COB587SensorData OB587(int status, DWORD tick, BYTE flags) {
    COB587SensorData record;
    record.SetStatus(status);
    record.SetTimeStamp(tick);
    record.m_bFlags = flags;
    record.m_awMeasurement[0] = 110;
    record.m_awMeasurement[1] = 220;
    record.m_dwLatencyMs = 35;
    return record;
  }
  // deviceFlags is the meter's own byte, not the stored m_bFlags: the record converts it, as 0x0F
  // becoming 0x3F shows below.
  static CHarnikSensorData Harnik(int status, DWORD tick, BYTE deviceFlags) {
    const WORD words[6] = {7, 8, 9, 10, 11, 12};
    return CHarnikSensorData(status, tick, words, deviceFlags);
  }

  // Declared before m_records, whose callback appends to it, so it exists for as long as the
  // callback can run.
  std::vector<int> m_gears;
  CCompactionMeterRecords m_records{[this](int gear) { m_gears.push_back(gear); }};
  CPublishedMessages<CCompactionData> m_data;
  CPublishedMessages<COB587FlagsMessage> m_ob587Flags;
  CPublishedMessages<CHarnikFlagsMessage> m_harnikFlags;
};

TEST_F(CompactionMeterRecordsTest, StoresStartWithoutDataAndFlags) {
  EXPECT_EQ(m_records.GetOB587Record().GetStatus(), eSensorDataNoData);
  EXPECT_EQ(m_records.GetHarnikRecord().GetStatus(), eSensorDataNoData);
  EXPECT_EQ(m_records.GetHarnikRecord().m_bFlags, 0);
}

// Unchanged flags publish the flags and the direction once, at the first record; every record
// gives its compaction values.
TEST_F(CompactionMeterRecordsTest, GoodOB587RunPublishesFlagsOnce) {
  // Flags 0x24 are 0x20 plus 4, hence forwards. Only the record at 100 meets an empty store, so
  // one flags message and one gear call result from the three.
  for (DWORD t = 100; t <= 300; t += 100) m_records.OnOB587Data(OB587(eSensorDataValid, t, 0x24));
  ASSERT_EQ(m_ob587Flags.Messages().size(), 1u);
  EXPECT_EQ(m_ob587Flags.Messages()[0].m_dwFlags, 0x24u);
  EXPECT_EQ(m_gears, std::vector<int>{1});
  const auto data = m_data.Messages();
  ASSERT_EQ(data.size(), 3u);
  EXPECT_EQ(data[2].m_dwTimeStamp, 300u);
  EXPECT_EQ(data[2].m_wFirstValue, 110);
  EXPECT_EQ(data[2].m_wSecondValue, 220);
  EXPECT_EQ(data[2].m_dwLatencyMs, 35u);
}

TEST_F(CompactionMeterRecordsTest, OB587FlagsGiveTheDirectionOfTravel) {
  struct Case {
    BYTE flags;
    int gear;
  } cases[] = {{0x20 | 4, 1}, {0x20 | 8, -1}, {0x20 | 4 | 8, 1}, {0x20, 0}};
  // Each case has flags unlike the one before, so each triggers the callback although the time
  // stamp stays at 10. 0x2C has both direction bits and gives 1.
  for (const Case& c : cases) m_records.OnOB587Data(OB587(eSensorDataValid, 10, c.flags));
  EXPECT_EQ(m_gears, (std::vector<int>{1, -1, 1, 0}));
}

// A faulty record is stored and gives the empty values, so the next good record republishes its
// unchanged flags.
TEST_F(CompactionMeterRecordsTest, FaultyRecordEmptiesTheValuesAndRepublishesTheFlags) {
  m_records.OnOB587Data(OB587(eSensorDataValid, 100, 0x24));
  // Unchanged flags after a valid record publish no flags message. The store then holds an invalid
  // status, so the record at 300 publishes 0x24 again, which makes two.
  m_records.OnOB587Data(OB587(eSensorDataInvalid, 200, 0x24));
  m_records.OnOB587Data(OB587(eSensorDataValid, 300, 0x24));
  EXPECT_EQ(m_ob587Flags.Messages().size(), 2u);
  const auto data = m_data.Messages();
  ASSERT_EQ(data.size(), 3u);
  EXPECT_TRUE(data[1].IsEmpty());
  EXPECT_FALSE(data[2].IsEmpty());
  EXPECT_EQ(m_records.GetOB587Record().GetTimeStamp(), 300u);
}

// A faulty record with new flags still publishes them (and the OB587 meter's direction); a
// faulty Harnik record empties the values and the next good one republishes its flags.
TEST_F(CompactionMeterRecordsTest, FaultyRecordsPublishNewFlagsAndEmptyValuesOnBothMeters) {
  m_records.OnOB587Data(OB587(eSensorDataValid, 100, 0x24));
  // 0x28 is 0x20 plus 8, so the direction turns to reverse although the record is faulty.
  m_records.OnOB587Data(OB587(eSensorDataError, 200, 0x28));
  EXPECT_EQ(m_ob587Flags.Collect([](const COB587FlagsMessage& m) { return m.m_dwFlags; }),
            (std::vector<DWORD>{0x24, 0x28}));
  EXPECT_EQ(m_gears, (std::vector<int>{1, -1}));
  EXPECT_EQ(m_records.GetOB587Record().GetStatus(), eSensorDataError);

  // Drops the OB587 values collected so far: both meters publish CCompactionData, and the count
  // below is for Harnik records alone.
  m_data.Clear();
  m_records.OnHarnikData(Harnik(eSensorDataValid, 500, 0x03));
  m_records.OnHarnikData(Harnik(eSensorDataError, 600, 0x03));
  m_records.OnHarnikData(Harnik(eSensorDataValid, 700, 0x03));
  EXPECT_EQ(m_harnikFlags.Messages().size(), 2u);
  const auto data = m_data.Messages();
  ASSERT_EQ(data.size(), 3u);
  EXPECT_TRUE(data[1].IsEmpty());
  EXPECT_EQ(data[2].m_dwTimeStamp, 700u);
  EXPECT_EQ(data[2].m_dwLatencyMs, 10u);
}

TEST_F(CompactionMeterRecordsTest, HarnikValuesCarryTenMillisecondsLatency) {
  m_records.OnHarnikData(Harnik(eSensorDataValid, 500, 0x03));
  m_records.OnHarnikData(Harnik(eSensorDataValid, 600, 0x03));
  // Flags go out for the first record and for this changed one, not for the repeat at 600.
  m_records.OnHarnikData(Harnik(eSensorDataValid, 700, 0x0F));
  const auto flags = m_harnikFlags.Messages();
  ASSERT_EQ(flags.size(), 2u);
  EXPECT_EQ(flags[1].m_dwFlags, 0x3Fu);
  const auto data = m_data.Messages();
  ASSERT_EQ(data.size(), 3u);
  EXPECT_EQ(data[0].m_dwLatencyMs, 10u);
  EXPECT_EQ(data[0].m_wFirstValue, 7);
  EXPECT_EQ(data[0].m_wSecondValue, 8);
  EXPECT_TRUE(m_gears.empty());
}

}  // namespace
