/*
 * Checks the two decoders on hand-built messages, then the handler against a scripted sensor on a
 * test bench. The handler's callables append each record to the slopes and rates vectors, which
 * the tests inspect. Connect has to run first in tests that need data: it takes the handler
 * through the address claim and the version reply into the connected state and empties both
 * vectors. The sensor's Run lets time pass, which is how the 250 ms and 10 s limits are reached.
 */
#include "devices/heading/J1939GrunoDeviceHandler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "SharedLib/testing/TraceCapture.h"
#include "devices/j1939handler/IdentificationStates.h"
#include "devices/testing/J1939DeviceHandlerTestBench.h"
#include "devices/testing/ScriptedJ1939Peer.h"

namespace {

using Info = CDeviceHandlerConnectionInfo;
using testing_can::CJ1939DeviceHandlerTestBench;
using testing_can::CScriptedJ1939Peer;
using Bytes = std::vector<uint8_t>;

constexpr uint8_t kSensorAddress = 0x31;
constexpr int kKind = 33;
// Must equal the record types' kNoValue, since absent values are compared with it.
constexpr double kNone = 1e308;
constexpr double kDegree = std::numbers::pi / 180.0;

// Serves both as the name the scripted sensor claims and as the handler's name template, so the
// two match.
J1939_NAME SensorName() {
  J1939::NameFields fields;
  fields.identityNumber = 77;
  fields.manufacturerCode = 200;
  fields.industryGroup = 2;
  fields.function = 0x85;
  fields.arbitraryAddressCapable = true;
  return J1939::MakeName(fields);
}

CJ1939Message Message(uint32_t pgn, const Bytes& bytes, DWORD time = 0) {
  CJ1939Message message;
  message.SetHeader(6, pgn, 0xFF, kSensorAddress);
  message.Append(bytes.data(), static_cast<uint32_t>(bytes.size()));
  message.m_dwTime = time;
  return message;
}

// Three 16-bit rate words, little-endian.
Bytes Rates(uint16_t pitch, uint16_t roll, uint16_t yaw) {
  return Bytes{uint8_t(pitch), uint8_t(pitch >> 8), uint8_t(roll), uint8_t(roll >> 8), uint8_t(yaw), uint8_t(yaw >> 8)};
}
// Two 24-bit slope words from degrees: 8192000 + degrees x 32768.
Bytes Slopes(double pitchDegrees, double rollDegrees) {
  // Rounding loses nothing for the angles used here: 2.5 degrees is 81920 counts above the centre
  // and -1.25 is 40960 below it.
  const auto word = [](double degrees) { return static_cast<uint32_t>(std::lround(8192000.0 + degrees * 32768.0)); };
  const uint32_t a = word(pitchDegrees), b = word(rollDegrees);
  return Bytes{uint8_t(a), uint8_t(a >> 8), uint8_t(a >> 16), uint8_t(b), uint8_t(b >> 8), uint8_t(b >> 16)};
}

TEST(GrunoDecoding, AngularRatesCentreOn32000At128CountsPerDegreeAndDropValuesBeyondAQuarterTurn) {
  struct Row {
    Bytes bytes;
    double pitch, roll, yaw;  // rad/s; kNone when absent
    int status;
  };
  // The second row lies 128 counts above, 128 below and 64 above the centre, hence 1, -1 and 0.5
  // degrees per second. In the last row the bytes 0x00, 0x7D spell 32000, a zero rate, for pitch
  // and roll.
  const Row rows[] = {
      {Rates(32000, 32000, 32000), 0.0, 0.0, 0.0, 0},
      {Rates(32128, 31872, 32000 + 64), 1.0 * kDegree, -1.0 * kDegree, 0.5 * kDegree, 0},
      // 44000: 93.75 deg/s, beyond pi/2 rad/s
      {Rates(44000, 32000, 32000), kNone, 0.0, 0.0, 1},
      // a short message: the missing yaw word reads 0, which is -250 deg/s
      {Bytes{0x00, 0x7D, 0x00, 0x7D}, 0.0, 0.0, kNone, 1},
  };
  for (const Row& row : rows) {
    const CGrunoGyroData record = gruno::DecodeAngularRate(Message(gruno::kAngularRatePgn, row.bytes), kKind, 1234);
    EXPECT_DOUBLE_EQ(record.m_dPitchRate, row.pitch);
    EXPECT_DOUBLE_EQ(record.m_dRollRate, row.roll);
    EXPECT_DOUBLE_EQ(record.m_dYawRate, row.yaw);
    EXPECT_EQ(record.GetStatus(), row.status);
    EXPECT_EQ(record.GetKind(), kKind);
    EXPECT_EQ(record.GetTimeStamp(), 1234u);
  }
}

TEST(GrunoDecoding, SlopesCentreOn8192000AndCarryTheFrameTime) {
  CGrunoDualChannelData record = gruno::DecodeSlope(Message(gruno::kSlopePgn, Slopes(2.5, -1.25), 777), kKind);
  EXPECT_NEAR(record.m_dChannelA, 2.5 * kDegree, 1e-12);
  EXPECT_NEAR(record.m_dChannelB, -1.25 * kDegree, 1e-12);
  EXPECT_EQ(record.GetStatus(), 0);
  EXPECT_EQ(record.GetTimeStamp(), 777u);

  // Pitch in range, roll beyond 90 degrees.
  record = gruno::DecodeSlope(Message(gruno::kSlopePgn, Slopes(10.0, 95.0)), kKind);
  // The roll out of range does not cost the record its pitch, although the one status covers both.
  EXPECT_NEAR(record.m_dChannelA, 10.0 * kDegree, 1e-12);
  EXPECT_EQ(record.m_dChannelB, kNone);
  EXPECT_EQ(record.GetStatus(), 1);
}

// The gyro handler with the least start-up a sensor needs: connected once its version is read.
class CTestGrunoHandler : public CJ1939GrunoDeviceHandler {
 public:
  using CJ1939GrunoDeviceHandler::CJ1939GrunoDeviceHandler;
  void OnDeviceEvent(int event) override {
    // Both conditions count: a success event in another state goes on to the base handling.
    if (event == eDeviceSucceededEvent && GetCurrentStateAs<CGetSoftwareVersionState>()) {
      TransitionTo<CJ1939GrunoConnectedState>();
      return;
    }
    CJ1939GrunoDeviceHandler::OnDeviceEvent(event);
  }
};

CGrunoSettingsKeys MakeSettings() {
  CGrunoSettingsKeys keys;
  keys.Initialise("Test.Gruno.", 100);
  return keys;
}

class GrunoHandlerTest : public ::testing::Test {
 protected:
  void Connect() {
    sensor.Claim();
    ASSERT_EQ(handler.GetCurrentStateName(), "CGetSoftwareVersionState");
    sensor.Send(0xFFCA, {0x21, 0x01, 0x02, 0x1E, 0x01, 0x00, 0xFF, 0xFF});
    ASSERT_EQ(handler.GetCurrentStateName(), "CJ1939GrunoConnectedState");
    // Whatever was delivered on the way to the connected state must not count in a test.
    slopes.clear();
    rates.clear();
  }
  // Adds up both lists, so one silence, which yields a slope and a rate record, counts as 2.
  size_t CountStatus(int status) const {
    size_t n = 0;
    for (const CGrunoDualChannelData& r : slopes) n += r.GetStatus() == status;
    for (const CGrunoGyroData& r : rates) n += r.GetStatus() == status;
    return n;
  }

  // The order of the members matters: the handler is built last, from the bench, and destroyed
  // first, so the vectors its callables write to outlive it.
  CTraceCapture trace{ETraceCaptureDebug::DebugLinesOn};
  CJ1939DeviceHandlerTestBench bench;
  CScriptedJ1939Peer sensor{bench, kSensorAddress, SensorName()};
  std::vector<CGrunoDualChannelData> slopes;
  std::vector<CGrunoGyroData> rates;
  // No fault handler is passed, so the constructor makes its own. The name "Gyro" is what the
  // averaging trace lines begin with.
  CTestGrunoHandler handler{Info(kKind, CSoftwareVersionPair::UnknownTwoPart(), 0x31, "Gyro", 2, false, 0),
                            bench.m_controlBox,
                            SensorName(),
                            1,
                            nullptr,
                            MakeSettings(),
                            [this](const CGrunoGyroData& r) { rates.push_back(r); },
                            false,
                            [this](const CGrunoDualChannelData& r) { slopes.push_back(r); },
                            false};
};

TEST_F(GrunoHandlerTest, SettingsCarryTheirDefaultsAndLimitsUnderTheOwnersPrefix) {
  const CGrunoSettingsKeys& keys = handler.GetSettings();
  EXPECT_EQ(keys.m_reportingRateMs.GetName(), "Test.Gruno.RequiredReportingRate_ms");
  EXPECT_EQ(keys.m_reportingRateMs.GetDefault(), 100);
  EXPECT_EQ(keys.m_reportingRateMs.GetAttributes().min, 5);
  EXPECT_DOUBLE_EQ(keys.m_filterCutoff.GetDefault(), 0.96);
  EXPECT_EQ(keys.m_filterPoles.GetDefault(), 2);
  EXPECT_EQ(keys.m_filterPoles.GetAttributes().max, 4);
  EXPECT_EQ(keys.m_useDualAxisMode.GetDefault(), 1);
}

TEST_F(GrunoHandlerTest, DeliversDecodedRecordsAndOnePairOfNoDataRecordsPerSilence) {
  Connect();
  sensor.Send(gruno::kSlopePgn, Slopes(1.0, 2.0));
  sensor.Send(gruno::kAngularRatePgn, Rates(32000, 32128, 32000));
  ASSERT_EQ(slopes.size(), 1u);
  ASSERT_EQ(rates.size(), 1u);
  EXPECT_NEAR(slopes[0].m_dChannelB, 2.0 * kDegree, 1e-12);
  EXPECT_DOUBLE_EQ(rates[0].m_dRollRate, kDegree);
  EXPECT_EQ(slopes[0].GetKind(), kKind);

  // 240 ms stays under the 250 ms limit and the next 20 ms cross it.
  sensor.Run(240);
  EXPECT_EQ(CountStatus(eSensorDataNoData), 0u);
  sensor.Run(20);
  EXPECT_EQ(CountStatus(eSensorDataNoData), 2u);
  EXPECT_EQ(slopes.back().GetStatus(), eSensorDataNoData);
  EXPECT_EQ(slopes.back().m_dChannelA, kNone);
  EXPECT_EQ(rates.back().GetStatus(), eSensorDataNoData);
  EXPECT_EQ(rates.back().m_dYawRate, kNone);
  sensor.Run(2000);
  EXPECT_EQ(CountStatus(eSensorDataNoData), 2u);  // once per silence

  // One slope message re-arms the timer for both records, so the next silence raises the count
  // from 2 to 4.
  sensor.Send(gruno::kSlopePgn, Slopes(0.0, 0.0));
  sensor.Run(300);
  EXPECT_EQ(CountStatus(eSensorDataNoData), 4u);
  EXPECT_EQ(handler.GetCurrentStateName(), "CJ1939GrunoConnectedState");
}

TEST_F(GrunoHandlerTest, DataKeepTheTenSecondDataTimeOutAwayAndSilenceRestartsTheSensor) {
  Connect();
  // 120 rounds of 100 ms make 12 s, longer than the 10 s time-out, so only the restart by each
  // message can keep the state.
  for (int i = 0; i < 120; ++i) {
    sensor.Send(gruno::kSlopePgn, Slopes(0.0, 0.0));
    sensor.Run(100);
  }
  EXPECT_EQ(handler.GetCurrentStateName(), "CJ1939GrunoConnectedState");
  sensor.SetSilent(true);
  sensor.Run(10100);
  EXPECT_NE(handler.GetCurrentStateName(), "CJ1939GrunoConnectedState");
}

TEST_F(GrunoHandlerTest, AveragingCountsOnlyPresentSlopesAndPublishesAStatus2Record) {
  Connect();
  sensor.Send(gruno::kSlopePgn, Slopes(9.0, 9.0));  // before the run: not counted
  // The end tick only needs to be non-zero here; the test publishes and finishes by hand.
  handler.StartAveraging(GetCurrentTickCount() + 1000);
  sensor.Send(gruno::kSlopePgn, Slopes(1.0, 2.0));
  sensor.Send(gruno::kSlopePgn, Slopes(3.0, 4.0));
  sensor.Send(gruno::kSlopePgn, Slopes(5.0, 120.0));  // roll absent
  handler.PublishAverages(4321);

  const CGrunoDualChannelData& average = slopes.back();
  EXPECT_EQ(average.GetStatus(), eSensorDataAveraged);
  EXPECT_EQ(average.GetTimeStamp(), 4321u);
  EXPECT_EQ(average.m_dChannelA, kNone);
  EXPECT_EQ(average.m_dChannelB, kNone);
  // Channel A holds 1, 3 and 5 degrees, channel B only 2 and 4, so both means are 3. Had the
  // absent roll been added as 1e308, the mean and maximum of B would be enormous.
  EXPECT_EQ(average.m_averageA.m_dwCount, 3u);
  EXPECT_NEAR(average.m_averageA.GetMean(), 3.0 * kDegree, 1e-12);
  EXPECT_EQ(average.m_averageB.m_dwCount, 2u);
  EXPECT_NEAR(average.m_averageB.GetMean(), 3.0 * kDegree, 1e-12);
  EXPECT_NEAR(average.m_averageB.m_dMaximum, 4.0 * kDegree, 1e-12);
  EXPECT_TRUE(trace.Contains("Gyro : Channel-A average"));
  EXPECT_TRUE(trace.Contains("Gyro : Channel-B average"));

  handler.FinishAveraging(0);
  EXPECT_FALSE(handler.IsAveraging());
  // With no run active this slope is delivered but not accumulated, so the average published next
  // has a count of 0.
  sensor.Send(gruno::kSlopePgn, Slopes(1.0, 1.0));
  handler.PublishAverages(5000);
  EXPECT_EQ(slopes.back().m_averageA.m_dwCount, 0u);
}

}  // namespace
