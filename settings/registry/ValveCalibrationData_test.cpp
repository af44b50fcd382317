#include "settings/registry/ValveCalibrationData.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <vector>

namespace {

CValveCalibrationData MakeRecord() {
  CValveCalibrationData record;
  record.Clear();
  record.m_bCount = 3;
  const WORD raise[] = {10, 40, 25};
  const WORD lower[] = {5, 15, 60};
  for (int i = 0; i < 3; ++i) {
    record.m_raise[i] = {raise[i], static_cast<BYTE>(100 + i), 0};
    record.m_lower[i] = {lower[i], static_cast<BYTE>(50 + i), 0};
  }
  record.m_raise[5].m_wSpeed = 999;  // beyond the count: not a maximum
  return record;
}

std::vector<BYTE> Bytes(const CValveCalibrationData& record) {
  const BYTE* p = reinterpret_cast<const BYTE*>(&record);
  return std::vector<BYTE>(p, p + sizeof record);
}

TEST(ValveCalibrationData, FieldsLieAtTheirStoredOffsets) {
  CValveCalibrationData record = MakeRecord();
  record.m_fMaxRaiseSpeed = 1.5f;
  const std::vector<BYTE> bytes = Bytes(record);
  EXPECT_EQ(bytes[0], 3);
  EXPECT_EQ(bytes[2 + 4], 40);         // raise entry 1 speed, low byte
  EXPECT_EQ(bytes[4 + 4], 101);        // raise entry 1 command
  EXPECT_EQ(bytes[130 + 8], 60);       // lower entry 2 speed
  EXPECT_EQ(bytes[132 + 8], 52);       // lower entry 2 command
  float maxRaise = 0;
  std::memcpy(&maxRaise, bytes.data() + 260, 4);
  EXPECT_EQ(maxRaise, 1.5f);
}

TEST(ValveCalibrationData, BlobsOfBothLayoutsConvertAndOtherSizesAreRefused) {
  CValveCalibrationData record = MakeRecord();
  record.m_fMaxRaiseSpeed = 7;  // as stored, whatever the entries say
  record.m_fMaxLowerSpeed = 8;
  const CRegistryTimestampedBlob blob = MakeValveCalibrationBlob(record, 1234);
  ASSERT_EQ(blob.GetSize(), 268);
  EXPECT_EQ(blob.GetTimestamp(), 1234);

  CValveCalibrationData read;
  LONG stamp = 0;
  ASSERT_TRUE(ConvertValveCalibrationBlob(blob.GetData(), 268, blob.GetTimestamp(), &read, &stamp));
  EXPECT_EQ(Bytes(read), Bytes(record));
  EXPECT_EQ(stamp, 1234);

  // The older layout lacks the two largest speeds: they are computed from the entries.
  ASSERT_TRUE(ConvertValveCalibrationBlob(blob.GetData(), 258, 99, &read, &stamp));
  EXPECT_EQ(read.m_fMaxRaiseSpeed, 40.0f);
  EXPECT_EQ(read.m_fMaxLowerSpeed, 60.0f);
  EXPECT_EQ(read.m_lower[2].m_bCommand, 52);
  EXPECT_EQ(stamp, 99);

  const std::vector<BYTE> cleared(268, 0);
  for (size_t size : {size_t{0}, size_t{100}, size_t{257}, size_t{259}, size_t{267}}) {
    SCOPED_TRACE(size);
    EXPECT_FALSE(ConvertValveCalibrationBlob(blob.GetData(), size, 5, &read, &stamp));
    EXPECT_EQ(Bytes(read), cleared);
  }
}

TEST(ValveCalibrationData, MaximaOfAnEmptyTableAreZero) {
  CValveCalibrationData record = MakeRecord();
  record.m_bCount = 0;
  record.UpdateMaxima();
  EXPECT_EQ(record.m_fMaxRaiseSpeed, 0.0f);
  EXPECT_EQ(record.m_fMaxLowerSpeed, 0.0f);
}

TEST(ValveCalibrationData, CommandForDemandInterpolatesAndHoldsNonFiniteDemands) {
  CValveCalibrationData record;
  record.Clear();
  record.SetCount(3);
  const int raise[][2] = {{10, 40}, {20, 60}, {30, 100}};  // speed, command
  const int lower[][2] = {{5, 30}, {15, 50}, {25, 90}};
  for (int i = 0; i < 3; ++i) {
    record.SetSpeed(i, CValveCalibrationData::kRaise, static_cast<WORD>(raise[i][0]));
    record.SetCommand(i, CValveCalibrationData::kRaise, static_cast<BYTE>(raise[i][1]));
    record.SetSpeed(i, CValveCalibrationData::kLower, static_cast<WORD>(lower[i][0]));
    record.SetCommand(i, CValveCalibrationData::kLower, static_cast<BYTE>(lower[i][1]));
  }
  record.UpdateMaxima();
  const struct {
    float m_fDemand;
    int m_nCode, m_nCommand;
  } cases[] = {
      {0.0f, 1, 0},
      {5.0f, 2, 40},  // below the slowest entry: its command
      {15.0f, 2, 50},
      {15.9f, 2, 50},
      {20.0f, 2, 60},
      {1000.0f, 2, 100},
      {1e30f, 2, 100},
      {-10.0f, 1, 40},
      {-25.0f, 1, 90},
      {std::numeric_limits<float>::quiet_NaN(), 1, 0},
      {std::numeric_limits<float>::infinity(), 1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.m_fDemand);
    EXPECT_EQ(record.CommandForDemand(c.m_fDemand), std::make_pair(c.m_nCode, c.m_nCommand));
  }
  EXPECT_EQ(record.ClampDemand(1.0f), 10.0f);
  EXPECT_EQ(record.ClampDemand(-100.0f), -25.0f);
  EXPECT_EQ(record.ClampDemand(std::numeric_limits<float>::quiet_NaN()), 0.0f);
  EXPECT_EQ(record.GetSpeed(3, CValveCalibrationData::kRaise), 0);  // beyond the count
  EXPECT_EQ(record.GetSpeed(0, 3), 0);                              // no such direction
}

TEST(ValveCalibrationData, CountsAboveThirtyTwoNeverReachPastTheTables) {
  CValveCalibrationData record;
  record.Clear();
  record.SetCount(200);
  EXPECT_EQ(record.GetCount(), 32);
  record.m_bCount = 200;  // as a stored blob may carry it
  EXPECT_EQ(record.GetCount(), 32);
  record.SetSpeed(40, CValveCalibrationData::kRaise, 7);  // writes nothing
  EXPECT_EQ(record.m_wReserved, 0);
  EXPECT_EQ(record.CommandForDemand(1.0f).second, 0);
}

}  // namespace
