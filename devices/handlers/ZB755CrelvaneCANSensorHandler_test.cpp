/*
 * Drives the left handler against an emulated sensor on a test bus with virtual time, and checks
 * what reaches the sensor, the settings, the trace and the reading log. The fixture sets the
 * settings to empty values, and a test changes them and the sensor's flags before Connect, because
 * configuration reads them while the handler comes on line. Time moves only through Run, which
 * also serves the handler's messages. The emulated sensor stands at 0.40 m unless a test moves it,
 * and many of the expected numbers follow from that.
 */
#include "devices/handlers/ZB755CrelvaneCANSensorHandler.h"

#include <gtest/gtest.h>

#include <memory>

#include "SharedLib/bus/Message.h"
#include "SharedLib/testing/PublishedMessages.h"
#include "SharedLib/testing/TraceCapture.h"
#include "devices/framework/FirmwareUpgradeRequest.h"
#include "devices/testing/EmulatedCrelvaneDevice.h"
#include "devices/testing/EmulatedZB755.h"
#include "devices/testing/FakeSonicServices.h"
#include "devices/testing/LiftReadingLog.h"
#include "settings/schema/StoreKeyGroups.h"

namespace {

using testing_can::CCrelvaneDeviceBench;
using testing_can::CEmulatedZB755;
using Handler = CZB755CrelvaneCANSensorHandler;

constexpr double kNone = 1e308;
constexpr uint8_t kSensorAddress = 0x9C;
const char* const kLeftBench = "Operation.VGSettings.General.LeftSonicBenchSetpoint";
const char* const kLeftOffset = "Operation.VGSettings.General.LeftSonicLiftVerticalOffset";
const char* const kLeftLastSeen = "Operation.VGSettings.General.LastSeenSonicTypeLeft";

// The left ZB755 handler as the owner of the sonic devices creates it, with the emulated left
// sensor on the bus.
class ZB755HandlerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetDeviceHandlerServices(m_services);
    DeclareVerticalGuidanceStoreKeys();
    // The settings are set anew for each test, so a bench or type stored by one test cannot steer
    // the configuration in the next.
    SettingKey<double>(kLeftBench).SetValue(kNone, nullptr);
    SettingKey<double>(kLeftOffset).SetValue(kNone, nullptr);
    SettingKey<int>(kLeftLastSeen).SetValue(0, nullptr);
  }
  void TearDown() override {
    // The handler is destroyed before the services are taken away, so it never runs without them.
    m_handler.reset();
    SetDeviceHandlerServices(nullptr);
  }
  // Kept apart from Connect for tests that watch the handler before, or without, reaching the
  // connected state. The 1500 ms is the no-data timeout that the silence test relies on.
  void Make() {
    m_handler = std::make_unique<CZB755LeftCrelvaneCANSensorHandler>(m_bench.m_bench.m_controlBox, 1500, m_log.Sink());
    m_bench.Add(m_sensor);
  }
  void Run(DWORD ms) {
    // Time goes in steps of 10 ms, rounded up: Run(15) advances 20 ms. Serving after each step
    // keeps the handler's reactions within one step of their cause.
    for (DWORD done = 0; done < ms; done += 10) {
      m_bench.Run(10);
      CDeviceHandlerTestBench::Serve(*m_handler);
    }
  }
  void Connect() {
    Make();
    m_sensor.Claim();
    // Gives up after 400 steps, 4 s of virtual time. The ASSERT below leaves only Connect; the
    // calling test goes on after a failure.
    for (int i = 0; i < 400 && m_handler->GetConnectionInfo().m_nConnectionState != 3; ++i) Run(10);
    ASSERT_EQ(m_handler->GetConnectionInfo().m_nConnectionState, CDeviceHandlerConnectionInfo::eConnected);
  }
  // The request has been offered to the handler by the time this returns. It is handed back so
  // that a test can compare its id or identity.
  std::shared_ptr<const CRequest> Request(LONG type, LONG argument = 0) {
    auto request = std::make_shared<const CRequest>(type, argument, 60000);
    PublishSharedRequest(request);
    CDeviceHandlerTestBench::Serve(*m_handler);
    return request;
  }
  // Valid only after at least one response, since back() needs a list that is not empty.
  CResponseLog::Entry LastResponse() const { return m_bench.m_bench.m_handlers.m_responses.Get().back(); }

  CTraceCapture m_trace{ETraceCaptureDebug::DebugLinesOn};
  CCrelvaneDeviceBench m_bench;
  std::shared_ptr<CFakeSonicServices> m_services = std::make_shared<CFakeSonicServices>();
  CEmulatedZB755 m_sensor{kSensorAddress, 0};
  CLiftReadingLog m_log;
  // Declared last and so destroyed first, while the bus and the log it refers to still exist.
  std::unique_ptr<CZB755CrelvaneCANSensorHandler> m_handler;
};

TEST(ZB755Messages, DistanceAndBenchReports) {
  struct Case {
    std::vector<uint8_t> bytes;
    bool decoded, error, fault;
    double metres;
  } const cases[] = {
      {{0x00, 0x7D, 0, 0, 0, 0, 0, 0}, true, false, false, 0.0},      // 32000: on the bench
      {{0xF4, 0x7E, 0, 0, 0, 0, 0, 0}, true, false, false, 0.05},     // 32500
      {{0x03, 0xFE, 0, 0, 0, 0x03, 0, 0}, true, true, false, kNone},  // the error word, whatever byte 5
      {{0x00, 0x7D, 0, 0, 0, 0x02, 0, 0}, true, false, true, kNone},  // a measurement fault
      {{0x00, 0x7D, 0, 0, 0, 0xFC, 0, 0}, true, false, false, 0.0},   // other bits of byte 5
      {{0x30, 0xF2, 0, 0, 0, 0, 0, 0}, true, false, false, 3.0},      // 62000: the whole range
      {{0x31, 0xF2, 0, 0, 0, 0, 0, 0}, true, false, false, kNone},    // 62001: beyond any distance
      {{0x00, 0x00, 0, 0, 0, 0, 0, 0}, true, false, false, kNone},    // 0: -3.2 m
      {{0x00, 0x7D, 0, 0, 0, 0, 0}, false, false, false, kNone},      // seven bytes
  };
  for (const Case& c : cases) {
    ZB755::CDistance distance;
    ASSERT_EQ(ZB755::DecodeDistance(c.bytes.data(), static_cast<uint32_t>(c.bytes.size()), &distance), c.decoded);
    // A refused message says nothing about the distance, so its other columns are not compared.
    if (!c.decoded) continue;
    EXPECT_EQ(distance.m_bError, c.error);
    EXPECT_EQ(distance.m_bFault, c.fault);
    // The marker for none is compared exactly; only real distances get a tolerance.
    if (c.metres == kNone)
      EXPECT_EQ(distance.m_dMetres, kNone);
    else
      EXPECT_NEAR(distance.m_dMetres, c.metres, 1e-12);
  }
  double bench = 0;
  // 0x0DAC is 3500 counts of 0.1 mm. The same bytes with a length of 3 must be refused below.
  const uint8_t report[] = {0xDE, 0x20, 0xAC, 0x0D};
  ASSERT_TRUE(ZB755::DecodeBenchReport(report, 4, &bench));
  EXPECT_DOUBLE_EQ(bench, 0.35);
  EXPECT_FALSE(ZB755::DecodeBenchReport(report, 3, &bench));
}

TEST_F(ZB755HandlerTest, ConfigurationRestoresTheBenchAndSendsTheDeadband) {
  // Type 2 marks the stored bench as this sensor's own. Without it the 0.35 would not be restored.
  SettingKey<int>(kLeftLastSeen).SetValue(2, nullptr);
  SettingKey<double>(kLeftBench).SetValue(0.35, nullptr);
  m_services->m_dDeadband = 0.01 * 500;
  Connect();
  // A list of one word also proves that an answered set-bench is not repeated.
  EXPECT_EQ(m_sensor.m_setBenchWords, std::vector<uint16_t>{3500});
  EXPECT_EQ(m_sensor.m_uDeadband, 5);
  EXPECT_DOUBLE_EQ(m_handler->GetSetpoint(), 0.35);
  EXPECT_DOUBLE_EQ(m_handler->GetBenchPosition(), 0.35);
  EXPECT_TRUE(m_handler->GetConnectionInfo().m_bDataValid);
  EXPECT_TRUE(m_trace.Contains("ZB755 - Left Restored Bench, SP=0.35000, BP=0.35000"));

  m_log.Clear();
  Run(200);
  ASSERT_FALSE(m_log.m_readings.empty());
  const CLiftSensorData& reading = m_log.m_readings.back();
  EXPECT_EQ(reading.GetStatus(), 0);
  EXPECT_EQ(reading.GetKind(), 78);
  // The sensor stands at 0.40 m and its bench is 0.35 m, so it reports 0.05. The second value adds
  // the bench back and gives 0.40.
  EXPECT_NEAR(reading.m_dValue, 0.05, 1e-9);
  EXPECT_NEAR(reading.m_dSecondValue, 0.40, 1e-9);
}

// The restored bench goes out as the 0.1 mm count its decimal value means.
TEST_F(ZB755HandlerTest, TheRestoredBenchIsSentInWholeTenthsOfAMillimetre) {
  SettingKey<int>(kLeftLastSeen).SetValue(2, nullptr);
  // 0.57 is chosen because 0.57 * 10000 falls just below 5700 in double arithmetic, where a plain
  // cast would send 5699.
  SettingKey<double>(kLeftBench).SetValue(0.57, nullptr);
  Connect();
  ASSERT_FALSE(m_sensor.m_setBenchWords.empty());
  EXPECT_EQ(m_sensor.m_setBenchWords.front(), 5700);
}

// With the bench at 0.35 m, the sensor measures 0.35 m more than it reports: a distance below 0 or
// beyond 3 m from the sensor is refused as out of range (status 1, no value) and counted.
TEST_F(ZB755HandlerTest, DistancesOutsideTheTracersRangeAreRefusedAndCounted) {
  SettingKey<int>(kLeftLastSeen).SetValue(2, nullptr);
  SettingKey<double>(kLeftBench).SetValue(0.35, nullptr);
  Connect();
  // The rows stand on both sides of each limit. At 0.01 m the value relative to the bench is -0.34
  // and still good: the limits apply to the distance from the sensor, not to the reported one.
  struct Case {
    double fromSensor;
    bool refused;
  } const cases[] = {{0.40, false}, {2.99, false}, {3.01, true}, {3.55, true}, {0.01, false}, {-0.01, true}};
  // Runs on over all rows, because the handler's counter is never reset. Accepted rows must leave
  // it unchanged.
  int refused = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fromSensor);
    m_sensor.m_dDistance = c.fromSensor;
    m_log.Clear();
    Run(200);
    ASSERT_FALSE(m_log.m_readings.empty());
    const CLiftSensorData& reading = m_log.m_readings.back();
    if (c.refused) {
      // Each reading of the window was refused and counted, so the log's size is added and not
      // just one.
      refused += static_cast<int>(m_log.m_readings.size());
      EXPECT_EQ(reading.GetStatus(), 1);
      EXPECT_EQ(reading.m_dValue, kNone);
    } else {
      EXPECT_EQ(reading.GetStatus(), 0);
      EXPECT_NEAR(reading.m_dValue, c.fromSensor - 0.35, 1e-9);
    }
    EXPECT_EQ(m_handler->GetOutOfRangeCount(), refused);
  }
  EXPECT_TRUE(m_trace.Contains("ZB755 - Left: distance outside the tracer's range refused"));
}

TEST_F(ZB755HandlerTest, AnUnansweredSetBenchIsSentOnceMoreThenConfigurationFails) {
  SettingKey<int>(kLeftLastSeen).SetValue(2, nullptr);
  SettingKey<double>(kLeftBench).SetValue(0.35, nullptr);
  // Set before the claim, so that the first set-bench already goes unanswered.
  m_sensor.m_bAnswersSetBench = false;
  Make();
  m_sensor.Claim();
  std::vector<DWORD> sends;
  for (int i = 0; i < 1000 && !m_trace.Contains("Configuration timed out."); ++i) {
    const size_t before = m_sensor.m_setBenchWords.size();
    Run(10);
    // Notes the tick of the step in which a new word arrived, so the times are exact to about 10
    // ms.
    if (m_sensor.m_setBenchWords.size() != before) sends.push_back(GetCurrentTickCount());
  }
  ASSERT_EQ(sends.size(), 2u);
  // The handler waits while the elapsed time is 2000 ms or less, so the gap must be longer than
  // that. The 100 ms of slack covers the 10 ms steps and the extra pass through the restore state.
  EXPECT_GT(sends[1] - sends[0], 2000u);
  EXPECT_LE(sends[1] - sends[0], 2100u);
  EXPECT_GT(GetCurrentTickCount() - sends[1], 2000u);
  EXPECT_LE(GetCurrentTickCount() - sends[1], 2100u);
  EXPECT_TRUE(m_trace.Contains("ZB755 - Left - Configuration timed out."));
  EXPECT_EQ(m_handler->GetConnectionInfo().m_nConnectionState, CDeviceHandlerConnectionInfo::eConfigurationFailed);
  // Long enough for two more timeouts, had the handler kept trying.
  Run(5000);
  EXPECT_EQ(m_sensor.m_setBenchWords.size(), 2u);  // and no more
}

TEST_F(ZB755HandlerTest, ReadingStatusesAndTheModelSeenOnTheSide) {
  SettingKey<double>(kLeftBench).SetValue(0.5, nullptr);  // a ZB655's bench: not this sensor's
  Connect();
  // The last seen type is still 0 here, so the stored 0.5 is passed over.
  EXPECT_TRUE(m_sensor.m_setBenchWords.empty());  // nothing to restore
  m_log.Clear();
  Run(100);
  EXPECT_EQ(m_log.Statuses(), std::vector<int>{11});  // not benched
  EXPECT_EQ(SettingKey<int>(kLeftLastSeen).GetValue(), 2);
  // The first distance message did both: it stored type 2 and erased the bench that belonged to
  // the other model.
  EXPECT_EQ(SettingKey<double>(kLeftBench).GetValue(), kNone);

  auto bench = Request(Handler::kBenchLeftRequest);
  // The old bench stops being valid when the command is sent, before the sensor has answered.
  EXPECT_FALSE(m_handler->GetConnectionInfo().m_bDataValid);
  Run(100);
  EXPECT_EQ(m_sensor.m_nBenchHere, 1);
  EXPECT_EQ(LastResponse(), (CResponseLog::Entry{bench->GetId(), eResponseDone}));
  // The sensor takes its present distance of 0.40 m as the bench, and the handler stores what it
  // reports.
  EXPECT_DOUBLE_EQ(SettingKey<double>(kLeftBench).GetValue(), 0.4);
  EXPECT_TRUE(m_handler->GetConnectionInfo().m_bDataValid);
  EXPECT_TRUE(m_trace.Contains("ZB755 - Left Bench, SP=0.40000, BP=0.40000"));

  // The second row sets the error word and both fault bits, and the error status must win. The
  // last two rows try each fault bit alone.
  struct Case {
    bool error;
    uint8_t fault;
    int status;
  } const cases[] = {{false, 0, 0}, {true, 3, 1}, {false, 1, 3}, {false, 2, 3}};
  for (const Case& c : cases) {
    m_sensor.m_bErrorWord = c.error;
    m_sensor.m_uFaultBits = c.fault;
    m_log.Clear();
    Run(100);
    EXPECT_EQ(m_log.Statuses(), std::vector<int>{c.status}) << c.error << int(c.fault);
  }
}

TEST_F(ZB755HandlerTest, AnOffsetChangeShiftsTheBench) {
  Connect();
  // Benches the sensor at 0.40 m, the set-point that the offsets below are added to. This uses the
  // bench-here command, so the list of set-bench words stays empty.
  Request(Handler::kBenchLeftRequest);
  Run(100);
  using Change = CZB755CrelvaneCANSensorHandler::CConfigurationChangeMessage;
  // Publishes event 18, the value of kSetpointChange, over the message bus, so the handler's
  // subscription is tested too. The 50 ms leave time for the sensor's answer.
  const auto change = [this] {
    (new CMessage<Change>(std::make_shared<const Change>(Change{static_cast<EConfigurationChange>(18), 0})))->Publish();
    CDeviceHandlerTestBench::Serve(*m_handler);
    Run(50);
  };
  SettingKey<double>(kLeftOffset).SetValue(0.0003, nullptr);
  change();  // less than 0.5 mm: nothing sent
  EXPECT_TRUE(m_sensor.m_setBenchWords.empty());
  SettingKey<double>(kLeftOffset).SetValue(0.02, nullptr);
  change();
  // 0.40 + 0.02 = 0.42 m is 4200 counts. It is the only word, so the 0.3 mm change before it sent
  // nothing.
  EXPECT_EQ(m_sensor.m_setBenchWords, std::vector<uint16_t>{4200});
  EXPECT_TRUE(m_trace.Contains("ZB755 - Left handle setpoint request 0.42"));
  EXPECT_DOUBLE_EQ(m_handler->GetBenchPosition(), 0.42);
  // Only the reported bench follows the offset. The set-point stays at 0.40 so that the next
  // offset starts from there too.
  EXPECT_DOUBLE_EQ(m_handler->GetSetpoint(), 0.4);
  SettingKey<double>(kLeftOffset).SetValue(kNone, nullptr);
  change();  // no offset: not benched
  EXPECT_EQ(m_handler->GetSetpoint(), kNone);
}

TEST_F(ZB755HandlerTest, AZB655OnTheSameSideIsAConflict) {
  // Device 76 is present before the handler asks about it, so the conflict is found while coming
  // on line and not through a later record.
  m_services->m_nPresent = 76;
  Make();
  m_sensor.Claim();
  // Runs for a fixed time instead of calling Connect, which would assert the connected state.
  Run(1500);
  EXPECT_TRUE(m_handler->GetConnectionInfo().m_bConflicting);
  EXPECT_TRUE(m_trace.Contains("ZB755 - Left: Has a device conflict"));
  ASSERT_FALSE(m_log.m_readings.empty());
  // The first thing the owner hears is the conflict itself, ahead of any distance.
  EXPECT_EQ(m_log.m_readings.front().GetStatus(), 4);
  m_log.Clear();
  Run(500);
  EXPECT_TRUE(m_log.m_readings.empty());  // a conflicting handler gives no readings

  // The ZB655 is lost: the conflict ends. A record of another side does nothing.
  CDeviceHandlerConnectionInfo other;
  // 77 is the other model on the right side, so the left handler must keep its conflict even
  // though that device is lost.
  other.m_nSystemDevice = 77;
  other.m_nConnectionState = CDeviceHandlerConnectionInfo::eNotFound;
  // Called directly and not published, so the effect can be checked on the next line without
  // serving messages.
  m_handler->ProcessMessage(std::make_shared<const CDeviceHandlerConnectionInfo>(other));
  EXPECT_TRUE(m_handler->GetConnectionInfo().m_bConflicting);
  other.m_nSystemDevice = 76;
  m_handler->ProcessMessage(std::make_shared<const CDeviceHandlerConnectionInfo>(other));
  EXPECT_FALSE(m_handler->GetConnectionInfo().m_bConflicting);
  EXPECT_TRUE(m_trace.Contains("ZB755 - Left: No longer has a device conflict"));
  m_log.Clear();
  Run(300);
  EXPECT_FALSE(m_log.m_readings.empty());
}

TEST_F(ZB755HandlerTest, FaultReportsBroadcastBenchesAndTheDeadbandRequest) {
  Connect();
  // Created after Connect, so it gathers only the errors caused by the two reports below.
  CPublishedMessages<CDeviceError> errors;
  m_sensor.SendFaultReport(2);
  m_sensor.SendFaultReport(0x85);  // code 5
  Run(20);
  const auto published = errors.Messages();
  ASSERT_EQ(published.size(), 2u);
  EXPECT_EQ(published[0].m_bFaultCode, 2);
  // Code 2 keeps its full level 3, because no firmware upgrade has ended shortly before.
  EXPECT_EQ(published[0].m_lLevel, 3);
  EXPECT_EQ(published[0].m_strText, "ZB755 - Left error detected");
  EXPECT_EQ(published[1].m_bFaultCode, 5);
  EXPECT_EQ(published[1].m_lLevel, 2);

  // A bench report to everyone is not this handler's bench.
  m_bench.m_bench.Receive(J1939::MakeIdentifier(6, 0xEF00, 0xFF, kSensorAddress), {0xDE, 0x20, 0x10, 0x27});
  Run(20);
  // The bench word 0x10 0x27 is 0x2710, or 10000 counts, which is 1 m. It is traced but must not
  // become the bench.
  EXPECT_TRUE(m_trace.Contains("ZB755 - Left: Received broadcast bench: 1.00000 (ignoring)"));
  EXPECT_EQ(m_handler->GetBenchPosition(), kNone);

  m_services->m_dDeadband = 0.1 * 500;
  Request(Handler::kDeadbandChangedRequest);
  Run(20);
  EXPECT_EQ(m_sensor.m_uDeadband, 20);
  EXPECT_EQ(m_handler->GetCurrentRequest(), nullptr);  // done at once
}

TEST_F(ZB755HandlerTest, SilenceGivesANoDataReadingAtOnce) {
  Connect();
  m_sensor.m_bMeasures = false;
  m_log.Clear();
  Run(1300);  // the last distance came up to 100 ms ago
  // At most 1400 ms have passed since the last distance, still under the 1500 ms timeout.
  EXPECT_TRUE(m_log.m_readings.empty());
  Run(300);
  // By now at least 1600 ms have passed, so the timeout must have run out and given one reading
  // with the fault status.
  EXPECT_EQ(m_log.Statuses(), std::vector<int>{3});
  Run(1000);
  EXPECT_EQ(m_log.Statuses(), std::vector<int>{3});  // once
}

TEST_F(ZB755HandlerTest, ALostSensorForgetsItsBench) {
  Connect();
  Run(200);  // the first reading marks the side as a ZB755's
  Request(Handler::kBenchLeftRequest);
  Run(100);
  ASSERT_DOUBLE_EQ(m_handler->GetSetpoint(), 0.4);
  m_sensor.m_bSilent = true;
  // Waits up to 30 s of virtual time for the handler to report the sensor as not found.
  for (int i = 0; i < 3000 && m_handler->GetConnectionInfo().m_nConnectionState != 0; ++i) Run(10);
  EXPECT_EQ(m_handler->GetConnectionInfo().m_nConnectionState, CDeviceHandlerConnectionInfo::eNotFound);
  EXPECT_EQ(m_handler->GetSetpoint(), kNone);
  EXPECT_EQ(m_handler->GetBenchPosition(), kNone);
  EXPECT_FALSE(m_handler->GetConnectionInfo().m_bDataValid);
  EXPECT_DOUBLE_EQ(SettingKey<double>(kLeftBench).GetValue(), 0.4);  // kept for the restore
}

TEST_F(ZB755HandlerTest, AnUpgradeHoldsOffOtherRequests) {
  Connect();
  // Built from the handler's own connection record, so the check on the target device passes.
  auto upgrade = std::make_shared<const CFirmwareUpgradeRequest>("\\zb.s", m_handler->GetConnectionInfo(), false);
  PublishSharedRequest(upgrade);
  CDeviceHandlerTestBench::Serve(*m_handler);
  EXPECT_TRUE(m_handler->IsFirmwareUpgradeRunning());
  EXPECT_EQ(m_handler->GetCurrentRequest(), upgrade);
  Request(Handler::kBenchLeftRequest);
  // The bench request neither replaces the upgrade as the current request nor, as the next check
  // shows, reaches the sensor.
  EXPECT_EQ(m_handler->GetCurrentRequest(), upgrade);
  EXPECT_EQ(m_sensor.m_nBenchHere, 0);
}

TEST_F(ZB755HandlerTest, AnAverageOfTheValues) {
  Connect();
  Request(Handler::kBenchLeftRequest);
  Run(100);
  // Moved after benching at 0.40 m, so each reading, and with it the mean, is 0.03 m.
  m_sensor.m_dDistance = 0.43;
  // The argument is in seconds. The run of 1200 ms below outlasts the 1000 ms of averaging but not
  // the request's own timeout of 2000 ms.
  auto average = Request(Handler::kAverageRequest, 1);
  m_log.Clear();
  Run(1200);
  EXPECT_EQ(LastResponse(), (CResponseLog::Entry{average->GetId(), eResponseDone}));
  const auto statuses = m_log.Statuses();
  // Good readings surround the average, so it is searched for by its status, 2. The statuses
  // follow the order of the log, which lets the position serve as an index into the readings.
  const auto at = std::find(statuses.begin(), statuses.end(), 2);
  ASSERT_NE(at, statuses.end());
  const CLiftSensorData& result = m_log.m_readings[at - statuses.begin()];
  // One distance per 100 ms gives about ten in a second; nine allows for one lost at the edge of
  // the period.
  EXPECT_GE(result.m_average.m_dwCount, 9u);
  EXPECT_NEAR(result.m_average.GetMean(), 0.03, 1e-9);
}

// A benched reading carries the distance above the bench and that distance plus the bench; an
// unbenched one has no second value.
TEST_F(ZB755HandlerTest, SecondValueIsTheDistancePlusTheBench) {
  Connect();
  m_log.Clear();
  Run(100);
  ASSERT_FALSE(m_log.m_readings.empty());
  EXPECT_EQ(m_log.m_readings.back().GetStatus(), 11);
  // Without a bench there is nothing to add to the distance, so the second value must be the
  // marker and not a sum.
  EXPECT_EQ(m_log.m_readings.back().m_dSecondValue, kNone);

  Request(Handler::kBenchLeftRequest);
  Run(100);
  // The sensor moves 0.05 m away from its 0.40 m bench, which makes the two values differ: 0.05
  // relative to the bench and 0.45 from the sensor.
  m_sensor.m_dDistance = 0.45;
  m_log.Clear();
  Run(100);
  ASSERT_FALSE(m_log.m_readings.empty());
  EXPECT_EQ(m_log.m_readings.back().GetStatus(), 0);
  EXPECT_NEAR(m_log.m_readings.back().m_dValue, 0.05, 1e-9);
  EXPECT_NEAR(m_log.m_readings.back().m_dSecondValue, 0.45, 1e-9);
}

// Codes 1, 2 and 6 are errors, the rest warnings.
TEST_F(ZB755HandlerTest, FaultLevelsByCode) {
  Connect();
  // 0x81 has the top bit set and must still be read as code 1. Code 0 stands for the lowest value
  // and gets the ordinary level 2.
  struct Case {
    uint8_t byte;
    int code;
    int level;
  } const cases[] = {{0x81, 1, 3}, {0x06, 6, 3}, {0x03, 3, 2}, {0x00, 0, 2}};
  for (const Case& c : cases) {
    CJ1939Message message;
    message.SetHeader(6, 0xFECA, 0xFF, kSensorAddress);
    message.Append(&c.byte, 1);
    // The message is built by hand and passed straight in, so only the mapping from byte to code
    // and level is tested, not the way a fault travels over the bus.
    const CDeviceError error = m_handler->DescribeFault(message);
    EXPECT_EQ(error.m_bFaultCode, c.code);
    EXPECT_EQ(error.m_lLevel, c.level) << c.code;
  }
}

}  // namespace
