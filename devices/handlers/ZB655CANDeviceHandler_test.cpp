/*
 * Drives the handler through a simulated bus in steps of simulated time and checks what reaches
 * the emulated sensor, the reading log, the response log, the settings and the trace. Two plain
 * tests pin down the frame ownership and number conversions that the rest relies on. The fixture
 * tests share one loop: a request or setting change is queued, an epoch passes it to the handler,
 * the sensor's replies come back as frames, and the results are then inspected. Most of them must
 * connect first, and those that expect valid heights must also bench or store a bench height
 * before connecting.
 */
#include "devices/handlers/ZB655CANDeviceHandler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include "SharedLib/bus/Message.h"
#include "SharedLib/testing/TraceCapture.h"
#include "devices/sensors/LiftSensorData.h"
#include "devices/testing/DeviceHandlerTestBench.h"
#include "devices/testing/EmulatedZB655.h"
#include "devices/testing/FakeSonicServices.h"
#include "devices/testing/J1939TestBench.h"
#include "devices/testing/LiftReadingLog.h"
#include "devices/testing/TestFrames.h"
#include "settings/schema/StoreKeyGroups.h"

namespace {

using testing_can::MakeFrame;
using testing_zb655::CEmulatedZB655;

constexpr double kNone = 1e308;
const char* const kLeftBench = "Operation.VGSettings.General.LeftSonicBenchSetpoint";
const char* const kLeftOffset = "Operation.VGSettings.General.LeftSonicLiftVerticalOffset";
const char* const kLeftReference = "Operation.VGSettings.General.LeftSonicReferenceOffset";
const char* const kLeftLastSeen = "Operation.VGSettings.General.LastSeenSonicTypeLeft";

// A left ZB655 handler as the blade control assembly creates it, with the emulated left sensor
// on the far side of the bus. Every epoch serves the handler's queue, beats, then lets the
// sensor answer what was sent and measure.
class ZB655CANDeviceHandlerTest : public ::testing::Test {
 protected:
  // The services are installed and the keys declared before the handler is built and before any
  // key is written. Starting from no bench and no offsets matters for the command sequences: a
  // stored bench would add a setpoint command to the configuration.
  void SetUp() override {
    SetDeviceHandlerServices(m_services);
    DeclareVerticalGuidanceStoreKeys();
    SettingKey<double>(kLeftBench).SetValue(kNone, nullptr);
    SettingKey<double>(kLeftOffset).SetValue(kNone, nullptr);
    SettingKey<double>(kLeftReference).SetValue(kNone, nullptr);
    SettingKey<int>(kLeftLastSeen).SetValue(0, nullptr);
    Create(ZB655::kLeftDevice, "ZB655 - Left");
  }
  // The handler goes first, while its services are still installed. The explicit reset also
  // matters because m_log is declared after m_handler, so it would otherwise be destroyed while
  // the handler still held its sink.
  void TearDown() override {
    m_handler.reset();
    SetDeviceHandlerServices(nullptr);
  }
  // Also called by a test that needs another system device. The old handler is destroyed before
  // its replacement is built, so two never serve the same bus.
  void Create(int systemDevice, const char* name) {
    m_handler.reset();
    const CSoftwareVersionPair required{CSoftwareVersion(CSoftwareVersion::kNoBuild, 1, 2),
                                        CSoftwareVersion(0, 0, 0)};  // {0, 0, 0}: met by no loader version
    // The 1500 is the no-data time-out in milliseconds that the silence and conflict tests are
    // timed against.
    m_handler.emplace(
        m_bus.m_pRouter, 1500, m_log.Sink(),
        CDeviceHandlerConnectionInfo(systemDevice, required, CDeviceHandlerConnectionInfo::kNoPreferredAddress, name, 2,
                                     false, 0));
  }
  // Anything the handler sends during the closing Serve stays on the bus until the next epoch
  // takes it, so a command and its reply can span two epochs. Tests therefore allow a few epochs
  // for an exchange.
  void Epoch(DWORD ms = 100) {
    m_bus.m_clock.Advance(ms);
    CDeviceHandlerTestBench::Serve(*m_handler);
    CDeviceHandlerTestBench::PublishHeartbeat(m_bus.m_clock.Now());
    std::vector<CCANFrame> answers;
    for (CCANFrame frame : m_bus.TakeSent()) {
      // Stamping with the simulated clock makes send times multiples of the epoch length, which
      // the time-out test uses to measure the gap between two sends.
      frame.time = m_bus.m_clock.Now();
      m_sent.push_back(frame);
      // Frames are recorded in m_sent even when the sensor is kept from answering.
      if (m_bAnswers) {
        for (const CCANFrame& answer : m_sensor.OnFrame(frame)) answers.push_back(answer);
      }
    }
    if (m_bMeasures) {
      for (const CCANFrame& frame : m_sensor.Measure()) answers.push_back(frame);
    }
    // Replies were collected ahead of the measurements, so a bench or setpoint reply reaches the
    // handler before the measurement of the same epoch.
    for (const CCANFrame& answer : answers) m_bus.Receive(answer);
    CDeviceHandlerTestBench::Serve(*m_handler);
  }
  // Advances in whole epochs of 100 ms, rounding up: 300 gives three, 250 would also give three.
  void Run(DWORD ms) {
    for (DWORD done = 0; done < ms; done += 100) Epoch();
  }
  // Gives up after 100 epochs, 10 simulated seconds. A failed assertion here leaves just this
  // helper, so the calling test carries on and reports further failures.
  void Connect() {
    for (int i = 0; i < 100 && m_handler->GetConnectionInfo().m_nConnectionState != 3; ++i) Epoch();
    ASSERT_EQ(m_handler->GetConnectionInfo().m_nConnectionState, CDeviceHandlerConnectionInfo::eConnected);
  }
  // The request is kept in m_request so that a test can match the response log against its
  // identifier.
  void Request(LONG type, LONG argument = 0) {
    m_request = std::make_shared<const CRequest>(type, argument, 60000);
    PublishSharedRequest(m_request);
  }
  // Needs a connected left handler. With the emulated sensor's initial distance the bench height
  // becomes 0.5 m, the figure later expectations build on.
  void Bench() {
    Request(CZB655CANDeviceHandler::kBenchLeftRequest);
    Run(300);
    ASSERT_EQ(m_responses.Get().back(), (CResponseLog::Entry{m_request->GetId(), eResponseDone}));
  }

  CTraceCapture m_trace{ETraceCaptureDebug::DebugLinesOn};
  testing_can::CJ1939TestBench m_bus;
  CDeviceTexts m_texts;
  CIdleIOManagerThread m_thread;
  CConnectionInfoLog m_infos;
  CResponseLog m_responses;
  std::shared_ptr<CFakeSonicServices> m_services = std::make_shared<CFakeSonicServices>();
  CEmulatedZB655 m_sensor{1};
  std::optional<CZB655CANDeviceHandler> m_handler;
  CLiftReadingLog m_log;
  std::vector<CCANFrame> m_sent;
  std::shared_ptr<const CRequest> m_request;
  bool m_bAnswers = true;
  bool m_bMeasures = true;
};

// A side is recognised when identifier and first byte agree; a mismatch falls to the single
// sensor. Masking turns 0x1CFFD5FC into 0x18FFD5FC, so it is still the left one. The factory
// identifier is compared whole, as the mask would clear one of its own bits.
TEST(ZB655Frames, OwnerByIdentifierAndFirstByte) {
  struct Case {
    uint32_t id;
    std::initializer_list<uint8_t> bytes;
    int owner;
  } const cases[] = {
      {0x18FFD5FC, {1, 0x00}, 76},        // left sensor
      {0x1CFFD5FC, {1, 0x00}, 76},        // priority bits do not count
      {0x18FFD5FD, {2, 0x00}, 77},        // right sensor
      {0x18FFD5FC, {0, 0x00}, 75},        // left identifier, another sensor byte: the single one
      {0x18FFD5FD, {1, 0x00}, 75},        // right identifier with the left byte
      {0x1555555C, {0, 0x04, 1, 2}, 75},  // the factory identifier
      {0x1D55555C, {0, 0x04}, 0},         // ... only unmasked
      {0x18FFD5FC, {1, 0x99}, 0},         // refused
      {0x18FFD5FC, {1}, 0},               // too short
      {0x18FFD5FE, {1, 0x00}, 0},         // someone else
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ZB655::FrameOwner(MakeFrame(c.id, c.bytes)), c.owner) << std::hex << c.id;
  }
}

// For 0.25 m: 0.25 * 10,000,000 = 2,500,000 = 0x2625A0, added to 0x7D000000. For the deadband,
// 0.05 * 500 = 25 is cut to 20, while 0.001 * 500 = 0.5 truncates to 0 and is raised to 1.
TEST(ZB655Frames, HeightCodesAndDeadbandBytes) {
  EXPECT_EQ(ZB655::EncodeHeight(0.25), 0x7D2625A0u);
  EXPECT_DOUBLE_EQ(ZB655::DecodeHeight(0x7D2625A0u), 0.25);
  EXPECT_DOUBLE_EQ(ZB655::DecodeHeight(0x7D000000u - 5000000u), -0.5);  // below the offset: negative
  struct Case {
    double millimetres;
    uint8_t byte;
  } const cases[] = {{0.05 * 500, 20},  {0.001 * 500, 1}, {0.0, 1},        {7.9, 7},
                     {0.02 * 1000, 20}, {-3, 1},          {0.01 * 500, 5}, {0.1 * 500, 20}};
  for (const Case& c : cases) EXPECT_EQ(ZB655::DeadbandByte(c.millimetres), c.byte) << c.millimetres;
}

TEST_F(ZB655CANDeviceHandlerTest, ConfiguresTheSensorAndRestoresItsSetpoint) {
  // SetUp has already built the handler, so this also shows that the stored type and bench are
  // read during configuration and not at construction.
  SettingKey<int>(kLeftLastSeen).SetValue(1, nullptr);
  SettingKey<double>(kLeftBench).SetValue(0.25, nullptr);
  Connect();
  // versions, serial, deadband, LED, auto report, reporting rate, setpoint
  EXPECT_EQ(m_sensor.m_commands, (std::vector<uint8_t>{0x03, 0x04, 0x9A, 0x00, 0x96, 0x8B, 0x82}));
  EXPECT_EQ(m_sensor.m_uDeadband, 12);
  EXPECT_EQ(m_sensor.m_setpointCodes, std::vector<uint32_t>{0x7D2625A0});
  EXPECT_EQ(m_handler->GetSerialNumber()[0], 0x12);
  EXPECT_EQ(m_handler->GetSerialNumber()[1], 0x34);
  EXPECT_DOUBLE_EQ(m_handler->GetBenchHeight(), 0.25);
  EXPECT_DOUBLE_EQ(m_handler->GetSetpoint(), 0.25);
  EXPECT_TRUE(m_handler->GetConnectionInfo().m_bDataValid);
  EXPECT_TRUE(m_trace.Contains("Configuration Successful - (ZB655 - Left)."));
  const auto versions = m_handler->GetConnectionInfo().m_softwareVersions;
  EXPECT_EQ(versions.m_application, CSoftwareVersion(CSoftwareVersion::kNoBuild, 1, 2));
  EXPECT_EQ(versions.m_loader, CSoftwareVersion(CSoftwareVersion::kNoBuild, 255, 255));

  // Benched readings: status 0, height = A + setpoint.
  m_sensor.m_dDistance = 0.30;
  // Drops readings taken at the earlier distance. With the setpoint at 0.25 m and the sensor at
  // 0.30 m, A is 0.05 and the height 0.05 + 0.25 = 0.30.
  m_log.Clear();
  Epoch();
  ASSERT_FALSE(m_log.m_readings.empty());
  EXPECT_EQ(m_log.m_readings.back().GetStatus(), 0);
  EXPECT_NEAR(m_log.m_readings.back().m_dValue, 0.05, 1e-9);
  EXPECT_NEAR(m_log.m_readings.back().m_dSecondValue, 0.30, 1e-9);
}

TEST_F(ZB655CANDeviceHandlerTest, AMissingReplyIsAskedForOnceMoreThenConfigurationFails) {
  m_sensor.m_silentTo = {0x04};
  for (int i = 0; i < 200 && !m_trace.Contains("Configuration timed out."); ++i) Epoch();
  std::vector<DWORD> serialSends;
  // The serial number command is picked out by its two-byte length and its command code in the
  // second byte.
  for (const CCANFrame& frame : m_sent) {
    if (frame.length == 2 && frame.data[1] == 0x04) serialSends.push_back(frame.time);
  }
  ASSERT_EQ(serialSends.size(), 2u);
  const DWORD gap = serialSends[1] - serialSends[0];
  // Send times are multiples of 100 ms, so the bounds admit a gap of 3100 or 3200.
  EXPECT_GT(gap, 3000u);
  EXPECT_LE(gap, 3200u);  // one heartbeat after the time-out
  EXPECT_TRUE(m_trace.Contains("ZB655 - Left 76 - Configuration timed out."));
  EXPECT_EQ(m_handler->GetConnectionInfo().m_nConnectionState, CDeviceHandlerConnectionInfo::eConfigurationFailed);
  // Back at step 0, CanStartVersionRequest allows a new version request, so a failed handler is
  // not stuck.
  EXPECT_EQ(m_handler->GetConfigurationStep(), 0);
}

TEST_F(ZB655CANDeviceHandlerTest, AFailedSendEndsTheConfiguration) {
  // Stops as soon as step 1 is reached, before its command has gone out, so the refusal hits
  // exactly that frame. Unlike a missing reply, a refused send is not tried again.
  for (int i = 0; i < 20 && m_handler->GetConfigurationStep() != 1; ++i) Epoch();
  m_bus.m_pPort->RefuseNext(1);  // the serial number command
  Epoch();
  EXPECT_TRUE(m_trace.Contains("ZB655 - Left: Failed to send serial number request!"));
  EXPECT_TRUE(m_trace.Contains("ZB655 - Left 76 - Configuration failed."));
  EXPECT_EQ(m_handler->GetConnectionInfo().m_nConnectionState, CDeviceHandlerConnectionInfo::eConfigurationFailed);
}

TEST_F(ZB655CANDeviceHandlerTest, ReadingStatusesFollowTheBenchAndTheStatusBits) {
  Connect();
  m_log.Clear();
  Epoch();
  EXPECT_EQ(m_log.Statuses(), std::vector<int>{11});  // not benched
  EXPECT_EQ(m_log.m_readings.back().m_dSecondValue, kNone);
  EXPECT_EQ(SettingKey<int>(kLeftLastSeen).GetValue(), 1);  // a ZB655 was seen on the left

  Bench();
  EXPECT_DOUBLE_EQ(SettingKey<double>(kLeftBench).GetValue(), 0.5);
  EXPECT_TRUE(m_handler->GetConnectionInfo().m_bDataValid);
  // The rows fix the precedence: 0x08 gives status 1 even with m_bNoReadingA set, whereas a weak
  // echo bit gives 1 without it and 3 with it.
  struct Case {
    uint8_t bits;
    bool noA;
    int status;
  } const cases[] = {{0x00, false, 0}, {0x08, false, 1}, {0x10, false, 1}, {0x20, false, 1},
                     {0x10, true, 3},  {0x00, true, 3},  {0x08, true, 1}};
  for (const Case& c : cases) {
    m_sensor.m_uStatusBits = c.bits;
    m_sensor.m_bNoReadingA = c.noA;
    m_log.Clear();
    Epoch();
    EXPECT_EQ(m_log.Statuses(), std::vector<int>{c.status}) << int(c.bits) << " " << c.noA;
  }
}

// After a bench at 0.5 m: reading A (bytes 6-7) is the value and A plus the setpoint the height;
// a missing reading B (bytes 4-5 raw 0) alone makes the reading invalid.
TEST_F(ZB655CANDeviceHandlerTest, MeasurementBytesGiveValueAndHeight) {
  Connect();
  Bench();
  // The emulated sensor is silenced and frames go straight into HandleFrame, so one frame yields
  // exactly one reading.
  m_bMeasures = false;
  struct Case {
    uint16_t rawB, rawA;
    int status;
    double value;
  } const cases[] = {
      {32050, 32100, 0, 0.1},
      {0, 32100, 3, 0.1},
      {32050, 31900, 0, -0.1},
  };
  for (const Case& c : cases) {
    m_log.Clear();
    // Raw readings are millimetres offset by 32000, low byte first: 32100 is sent as 0x64, 0x7D
    // and means 100 mm, or 0.1 m. 31900 gives -0.1 m.
    const CCANFrame frame = MakeFrame(ZB655::kLeftId, {1, 0x00, 0x00, 0x00, uint8_t(c.rawB), uint8_t(c.rawB >> 8),
                                                       uint8_t(c.rawA), uint8_t(c.rawA >> 8)});
    ASSERT_TRUE(m_handler->HandleFrame(m_bus.m_clock.Now(), frame));
    ASSERT_EQ(m_log.m_readings.size(), 1u);
    EXPECT_EQ(m_log.m_readings[0].GetStatus(), c.status) << c.rawB << " " << c.rawA;
    EXPECT_NEAR(m_log.m_readings[0].m_dValue, c.value, 1e-9);
    EXPECT_NEAR(m_log.m_readings[0].m_dSecondValue, c.value + 0.5, 1e-9);
  }
}

TEST_F(ZB655CANDeviceHandlerTest, ABenchOfNothingFailsAndForgetsTheBench) {
  Connect();
  // A good bench comes first so that there is something to forget, in the handler as well as in
  // the settings.
  Bench();
  m_sensor.m_dBenchReport = 0.0;
  Request(CZB655CANDeviceHandler::kBenchLeftRequest);
  Run(300);
  EXPECT_EQ(m_responses.Get().back(), (CResponseLog::Entry{m_request->GetId(), eResponseFailed}));
  EXPECT_EQ(m_handler->GetBenchHeight(), kNone);
  EXPECT_EQ(SettingKey<double>(kLeftBench).GetValue(), kNone);
  EXPECT_FALSE(m_handler->GetConnectionInfo().m_bDataValid);

  // A bench request of the other side is not this handler's.
  Request(CZB655CANDeviceHandler::kBenchRightRequest);
  Epoch();
  EXPECT_EQ(m_handler->GetCurrentRequest(), nullptr);
}

TEST_F(ZB655CANDeviceHandlerTest, TheAverageIsOfReadingBWhileTheReadingsCarryA) {
  Connect();
  Bench();
  m_sensor.m_nOffsetB = 100;  // reading B differs from reading A by 100 mm
  m_sensor.m_dDistance = 0.52;
  Request(CZB655CANDeviceHandler::kAverageRequest, 1);
  m_log.Clear();
  Run(1200);
  EXPECT_EQ(m_responses.Get().back(), (CResponseLog::Entry{m_request->GetId(), eResponseDone}));
  // The average arrives through the same sink as the ordinary readings and is told apart by its
  // status 2.
  const auto average = std::find_if(m_log.m_readings.begin(), m_log.m_readings.end(),
                                    [](const CLiftSensorData& reading) { return reading.GetStatus() == 2; });
  ASSERT_NE(average, m_log.m_readings.end());
  EXPECT_GE(average->m_average.m_dwCount, 9u);
  EXPECT_NEAR(average->m_average.GetMean(), 0.62, 1e-9);  // reading B: 0.52 m and its 100 mm
  // The ordinary reading is relative to the bench: 0.52 - 0.5 = 0.02.
  EXPECT_NEAR(m_log.m_readings.front().m_dValue, 0.02, 1e-9);
  EXPECT_TRUE(m_trace.Contains("ZB655 - Left ave"));
}

TEST_F(ZB655CANDeviceHandlerTest, AnOffsetChangeMovesTheSetpoint) {
  Connect();
  Bench();
  SettingKey<double>(kLeftOffset).SetValue(0.03, nullptr);
  const auto change = [] {
    using Change = CZB655CANDeviceHandler::CConfigurationChangeMessage;
    (new CMessage<Change>(std::make_shared<const Change>(Change{static_cast<EConfigurationChange>(18), 0})))->Publish();
  };
  change();  // the reference offset is not set: the bench is forgotten, nothing is sent
  Epoch();
  EXPECT_TRUE(m_sensor.m_setpointCodes.empty());
  EXPECT_EQ(m_handler->GetBenchHeight(), kNone);

  Bench();
  // Zero is a set value, unlike 1e308, so the setpoint can now be computed: 0.5 + 0.03 = 0.53. The
  // second bench above was needed because the first change discarded the bench height.
  SettingKey<double>(kLeftReference).SetValue(0.0, nullptr);
  change();
  Epoch();
  EXPECT_EQ(m_sensor.m_setpointCodes, std::vector<uint32_t>{ZB655::EncodeHeight(0.53)});
  EXPECT_NEAR(m_handler->GetSetpoint(), 0.53, 1e-6);  // from the sensor's reply
  EXPECT_TRUE(m_trace.Contains("ZB655 - Left handle setpoint request 0.53"));
  change();  // the same setpoint again: nothing sent
  Epoch();
  EXPECT_EQ(m_sensor.m_setpointCodes.size(), 1u);
}

TEST_F(ZB655CANDeviceHandlerTest, ADeadbandChangeIsSentOnlyWhenConnectedAndIdle) {
  m_services->m_dDeadband = 0.02 * 1000;
  Request(57);  // not connected yet: not taken
  Epoch();
  // One epoch is too short for the configuration to reach its own deadband command, so a value
  // here could come only from the request.
  EXPECT_EQ(m_sensor.m_uDeadband, 0);
  Connect();
  EXPECT_EQ(m_sensor.m_uDeadband, 20);  // from the configuration
  m_services->m_dDeadband = 7.9;
  Request(57);
  Epoch();
  EXPECT_EQ(m_sensor.m_uDeadband, 7);
  EXPECT_EQ(m_handler->GetCurrentRequest(), nullptr);  // done at once
}

TEST_F(ZB655CANDeviceHandlerTest, SilenceGivesANoDataReadingAtOnce) {
  Connect();
  m_bMeasures = false;
  m_log.Clear();
  // Fifteen silent epochs end exactly 1500 ms after the last measurement, which does not yet count
  // as a time-out; the next 200 ms pass it.
  Run(1500);
  EXPECT_TRUE(m_log.m_readings.empty());
  Run(200);
  EXPECT_EQ(m_log.Statuses(), std::vector<int>{4});
  Run(1000);
  EXPECT_EQ(m_log.Statuses(), std::vector<int>{4});  // once
}

TEST_F(ZB655CANDeviceHandlerTest, AZB755OnTheSameSideIsAConflict) {
  m_services->m_nPresent = 78;
  // Ends at whichever comes first, a conflict or the start of configuration, so the conflict has
  // to be found before any configuration step.
  for (int i = 0; i < 100 && m_handler->GetConfigurationStep() == 0 && !m_handler->GetConnectionInfo().m_bConflicting;
       ++i) {
    Epoch();
  }
  EXPECT_TRUE(m_handler->GetConnectionInfo().m_bConflicting);
  EXPECT_TRUE(m_trace.Contains("ZB655 - Left: Has a device conflict"));
  EXPECT_EQ(m_log.Statuses(), std::vector<int>{4});
  // Lets more than the 1500 ms no-data time-out pass, so the empty log afterwards rules out a late
  // no-data reading as well as measurements.
  Run(2000);
  m_log.Clear();
  Run(500);
  EXPECT_TRUE(m_log.m_readings.empty());  // a conflicting handler gives no readings
  Request(CZB655CANDeviceHandler::kBenchLeftRequest);
  Epoch();
  EXPECT_EQ(m_sensor.m_nBenches, 0);
}

TEST_F(ZB655CANDeviceHandlerTest, TheSingleSensorTakesItsFramesButGivesNoReadings) {
  // The sensor's identifier must match the new handler, or its replies would belong to the left
  // device and the connection would never complete.
  m_sensor.m_uIdentifier = 0;
  Create(ZB655::kSingleDevice, "ZB655");
  Connect();
  m_bus.Receive(MakeFrame(0x18FFD5FC, {1, 0x00, 0, 0, 0x00, 0x7D, 0x00, 0x7D}));  // the left sensor's
  Run(500);
  EXPECT_TRUE(m_log.m_readings.empty());
  // The single sensor has no settings keys, so no bench height is found and the sequence ends at
  // the reporting rate, without a setpoint command.
  EXPECT_EQ(m_sensor.m_commands.back(), 0x8B);  // nothing to restore
}

}  // namespace
