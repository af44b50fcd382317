#include "Kelvor/extras/QYJSerialDeviceHandler.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <fstream>
#include <iterator>
#include <map>

#include "Kelvor/extras/testing/StuckBytePort.h"
#include "Kelvor/machine/SettingsAccess.h"
#include "Kelvor/machine/testing/MachineTestRegistry.h"
#include "Kelvor/position/CalculatorFactory.h"
#include "Kelvor/position/testing/MeasuredDozerBlade.h"
#include "NavigationEngineLib/testing/FakeVerticalGuidanceMachine.h"
#include "SharedLib/buffer/DataCollectorPacket.h"
#include "SharedLib/numeric/Numeric.h"
#include "SharedLib/position/MachinePosition.h"
#include "SharedLib/testing/PtyPair.h"
#include "SharedLib/testing/PublishedMessages.h"
#include "SharedLib/testing/TraceCapture.h"
#include "SharedLib/time/DrivenTickClock.h"
#include "devices/handlers/QYJTrackingPacket.h"
#include "devices/testing/DeviceHandlerTestBench.h"
#include "devices/testing/J1939DeviceHandlerTestBench.h"
#include "host/comm/SerialPort.h"
#include "host/file/testing/TempRoot.h"
#include "host/testing/Eventually.h"
#include "host/testing/TemporaryFolder.h"
#include "settings/schema/MachineSections.h"
#include "settings/schema/SensorSections.h"

namespace extras {
namespace {

constexpr int kPortNumber = 43;
const std::string kEnd(1, '\x04');

std::string Bytes(const std::vector<uint8_t>& v) { return std::string(v.begin(), v.end()); }

// A dozer positioned by a tracking total station (QYJType 1), a 3D system guided by a 3D method
// so that positioning records start the calculator's cycles, with the display's J1939 node for
// the rest of its device set.
struct CTotalStationDozer {
  CTotalStationDozer() {
    m_registry.SetByte(ESection::eMachineApplication, regid::MachineApplication::MastSensorType, 3);
    m_registry.SetByte(ESection::eQYJ, regid::QYJ::QYJType, 1);
    m_guidance.Machine().m_b3DSystem = true;
    WriteMeasuredDozerBlade();
  }
  testing_can::CJ1939TestBench m_bus;
  CJ1939_ControlBoxHandlerStack m_controlBox{m_bus.m_pRouter,
                                             testing_can::CJ1939DeviceHandlerTestBench::kDisplayName,
                                             testing_can::CJ1939DeviceHandlerTestBench::kDisplayAddress,
                                             "SW",
                                             {}};
  CMachineTestRegistry m_registry{23};
  CRegisteredVerticalGuidanceFakes m_guidance;
  std::shared_ptr<CJ1939_ControlBoxHandlerStack> m_pStack{&m_controlBox, [](CJ1939_ControlBoxHandlerStack*) {}};
};

// The radio's framed ident packet (type 0x6E), which it may send instead of "0.6" in command mode.
std::string IdentFrame() {
  CDataCollectorPacket packet(0x6E, 3);
  std::memcpy(packet.m_abData, "RAD", 3);
  BYTE frame[CDataCollectorPacket::kMaxData + CDataCollectorPacket::kFrameOverhead];
  return std::string(reinterpret_cast<const char*>(frame), static_cast<size_t>(packet.ToFrame(frame)));
}

// The machine radio and the instrument behind it, scripted on the master side of a
// pseudo-terminal: every command the handler sends is answered from the table (an absent entry
// stays unanswered). The handler has no receive thread; the tick moves only by the bench.
class QYJSerialHandlerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_pty.Ok());
    m_script = {
        {"+++", "0.6\r"},
        {"ATS3=4\r", "0.6" + kEnd},
        {"ATS51=1", "0.6" + kEnd},
        {"ATS52=1", "0.6" + kEnd},
        {"AT$$SYS=22", "0.6" + kEnd},
        {"ATS48=1", "0.6" + kEnd},
        {"AT$$C0", "0.6" + kEnd},
        {"ATH", "0.6" + kEnd},
        {"AT$$RATK5", "0.6" + kEnd},
        {"ATD1", "1.6" + kEnd},
        {"PV,17=4", "240\r\n" + kEnd},
        {"RG,201", "201=1-3.10" + kEnd},
        {"PV,20=4", "1\r\n240\r\n" + kEnd},
        {"PV,8=2", "240\r\n" + kEnd},
        {"PV,1=0", "0\r\n" + kEnd + "240\r\n" + kEnd},
        // The instrument reports its window after the full search is set.
        {"PV,15=G", "240\r\n" + kEnd + "65=10\r\n66=190\r\n67=0\r\n68=400" + kEnd},
        {"PV,15=L", "240\r\n" + kEnd},
        {"PV,0", "240\r\n" + kEnd},
        {"RG,13", "13=5" + kEnd},
        {"PV,13=#1", "0\r\n" + kEnd + "159\r\n240\r\n" + kEnd},
        {"PV,30=6#CD", "240\r\n" + kEnd},
    };
    Make(SQYJSerialSettings{});
  }

  void Make(const SQYJSerialSettings& settings) {
    m_pHandler.reset();
    auto port = std::make_unique<CGPSSerialLinePort>(kPortNumber, SGPSLineSettings{CBR_9600, NOPARITY});
    ASSERT_TRUE(port->IsOpen());
    SQYJSerialHooks hooks;
    hooks.position = [this](const CQYJSensorData& d) { m_positions.push_back(d); };
    hooks.info = [](const CQYJInfo&, int) {};
    hooks.recordingOn = [this] { return m_bRecordingWanted; };
    hooks.recordingOff = [this] { ++m_nRecordingOff; };
    m_pHandler = std::make_unique<CQYJSerialDeviceHandler>(std::move(port), settings, hooks, false);
  }

  // The commands the handler wrote since the last call.
  std::vector<std::string> Sent() {
    const auto bytes = m_pty.ReceiveAvailable();
    m_pending.append(bytes.begin(), bytes.end());
    std::vector<std::string> commands;
    for (size_t at; (at = m_pending.find('\x04')) != std::string::npos;) {
      commands.push_back(m_pending.substr(0, at));
      m_pending.erase(0, at + 1);
    }
    m_log.insert(m_log.end(), commands.begin(), commands.end());
    return commands;
  }

  // The instrument sends the bytes; the handler reads them and handles them at the current tick.
  void Deliver(const std::string& bytes) {
    m_pty.Send(bytes);
    size_t seen = 0;
    host::testing::Eventually(
        [&] {
          seen += m_pHandler->PumpPort();
          return seen >= bytes.size();
        },
        2000);
    EXPECT_EQ(seen, bytes.size());
    m_pHandler->ProcessReceivedData(m_bench.m_clock.Now());
  }

  // Beats and answers from the script until nothing more is sent.
  void Converse(DWORD stepMs = 10, int rounds = 100) {
    for (int i = 0; i < rounds; ++i) {
      m_bench.Heartbeat(stepMs);
      // Writes reach the pty at once, but a read may see them a moment later: up to 20 ms for a
      // whole command.
      std::vector<std::string> sent = Sent();
      const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(20);
      while (sent.empty()) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (left.count() <= 0 || !m_pty.WaitForBytes(static_cast<int>(left.count()))) break;
        sent = Sent();
      }
      if (sent.empty() && m_pHandler->QueuedCommands().empty()) return;
      for (const std::string& command : sent) {
        auto reply = m_script.find(command);
        if (reply == m_script.end() && command.rfind("PV,15=L", 0) == 0) reply = m_script.find("PV,15=L");
        if (reply != m_script.end()) Deliver(reply->second);
      }
    }
  }

  void Request(LONG kind, LONG argument = 0) {
    PublishSharedRequest(std::make_shared<const CRequest>(kind, argument, 10000));
    CDeviceHandlerTestBench::Serve(*m_pHandler);
  }

  // Escape, start-up, the window that marks the device connected, and the search to tracking.
  void Connect() {
    Converse();
    ASSERT_EQ(m_pHandler->GetPhase(), 6);
    Request(CQYJSerialDeviceHandler::eRequestStart);
    Converse();
    ASSERT_EQ(m_pHandler->GetState(), eQYJStateAutoSearch);
    ASSERT_TRUE(m_pHandler->IsDeviceReady());
  }

  std::vector<CQYJSensorData> Valid() const {
    std::vector<CQYJSensorData> valid;
    for (const auto& p : m_positions)
      if (p.GetStatus() == eSensorDataValid) valid.push_back(p);
    return valid;
  }

  void Measure(int status, uint32_t h, uint32_t v, uint32_t d) {
    m_bench.m_clock.Advance(167);
    Deliver(Bytes(CQYJTrackingPacket::Encode(status, h, v, d)));
  }

  CTraceCapture m_trace;
  CDeviceHandlerTestBench m_bench;
  CPtyPair m_pty{kPortNumber};
  std::unique_ptr<CQYJSerialDeviceHandler> m_pHandler;
  std::map<std::string, std::string> m_script;
  std::string m_pending;
  std::vector<std::string> m_log;
  std::vector<CQYJSensorData> m_positions;
  bool m_bRecordingWanted = false;
  int m_nRecordingOff = 0;
};

TEST_F(QYJSerialHandlerTest, EscapesSetsUpTheRadioStartsTheInstrumentAndTracks) {
  // The first beat escapes the radio; its four-byte "0.6" makes it ready.
  Converse();
  EXPECT_EQ(m_log, std::vector<std::string>{"+++"});
  EXPECT_EQ(m_pHandler->GetPhase(), 6);
  EXPECT_EQ(m_pHandler->GetState(), eQYJStateReadyToStartQYJ);

  Request(CQYJSerialDeviceHandler::eRequestStart);
  Converse();
  const std::vector<std::string> startUp = {"+++",     "+++",     "ATS3=4\r", "ATS51=1",   "ATS52=1", "AT$$SYS=22",
                                            "ATS48=1", "AT$$C0",  "ATH",      "AT$$RATK5", "ATD1",    "PV,17=4",
                                            "RG,201",  "PV,20=4", "PV,8=2",   "PV,1=0",    "PV,15=G"};
  ASSERT_GE(m_log.size(), startUp.size());
  EXPECT_EQ(std::vector<std::string>(m_log.begin(), m_log.begin() + startUp.size()), startUp);
  // The reported window marked the device connected and started the search.
  EXPECT_TRUE(m_pHandler->IsDeviceReady());
  EXPECT_EQ(m_pHandler->GetCompensatorState(), 2);
  EXPECT_EQ(m_pHandler->GetRadioState(), eQYJRadioConfigured);
  const std::vector<std::string> search(m_log.begin() + startUp.size(), m_log.end());
  ASSERT_EQ(search.size(), 5u);
  EXPECT_EQ(search[0], "PV,0");
  // The instrument's own window became the full one and is sent as the search window.
  EXPECT_EQ(search[1], "PV,15=L0.00R400.00T10.00B190.00");
  EXPECT_EQ(std::vector<std::string>(search.begin() + 2, search.end()),
            (std::vector<std::string>{"RG,13", "PV,13=#1", "PV,30=6#CD"}));
  EXPECT_TRUE(m_trace.Contains("Command completed OK: response=159\r\n240\r\n"));

  // The station, then measurements: 69 is a valid one.
  Deliver("37=1000\r\n38=2000\r\n39=50\r\n3=1.5" + kEnd);
  Measure(69, 1570796, 1570796, 20000);
  ASSERT_EQ(Valid().size(), 1u);
  EXPECT_EQ(m_pHandler->GetState(), eQYJStateTrackingOK);
  EXPECT_NEAR(Valid()[0].m_target.x, 2000 + 20, 0.01);
  EXPECT_NEAR(Valid()[0].m_target.y, 1000, 0.01);
  EXPECT_NEAR(Valid()[0].m_target.z, 51.5, 0.01);
  Measure(69, 1570796, 1570796, 20000);
  EXPECT_EQ(Valid().back().m_dwMeasurementTime - Valid()[0].m_dwMeasurementTime,
            CQYJSerialDeviceHandler::kOutputIncrementMs);
}

TEST_F(QYJSerialHandlerTest, MeasurementPacketsByStatusAndEscaping) {
  Connect();
  Deliver("37=0\r\n38=0\r\n39=0\r\n3=0" + kEnd);
  m_positions.clear();
  // Horizontal digits 0040000 put a 0x04 byte inside the packet: it travels as 0xF4.
  const auto escaped = CQYJTrackingPacket::Encode(69, 40000, 1570796, 10000);
  ASSERT_EQ(escaped[3], 0xF4);
  m_bench.m_clock.Advance(167);
  Deliver(Bytes(escaped));
  ASSERT_EQ(Valid().size(), 1u);
  EXPECT_NEAR(std::atan2(Valid()[0].m_target.x, Valid()[0].m_target.y), 0.04, 1e-6);

  // A check byte that comes out as 0x04 is sent as 0xF4 and accepted.
  std::vector<uint8_t> checkEscaped;
  for (uint32_t d = 10000; d < 99999 && checkEscaped.empty(); ++d) {
    auto p = CQYJTrackingPacket::Encode(69, 1000000, 1570796, d);
    if (p[13] == 0xF4) checkEscaped = p;
  }
  ASSERT_FALSE(checkEscaped.empty());
  m_bench.m_clock.Advance(167);
  Deliver(Bytes(checkEscaped));
  EXPECT_EQ(Valid().size(), 2u);

  // A broken check byte is logged and dropped.
  auto broken = CQYJTrackingPacket::Encode(69, 1000000, 1570796, 10000);
  broken[13] ^= 0x01;
  m_bench.m_clock.Advance(167);
  Deliver(Bytes(broken));
  EXPECT_EQ(Valid().size(), 2u);
  EXPECT_TRUE(m_trace.Contains("QYJ packet bad checksum"));

  // 77 has the compensator bit: no position, back to ready, compensator faulty.
  Measure(77, 1000000, 1570796, 10000);
  EXPECT_EQ(Valid().size(), 2u);
  EXPECT_EQ(m_pHandler->GetState(), eQYJStateReadyToStartQYJ);
  EXPECT_EQ(m_pHandler->GetCompensatorState(), 3);
}

// The target from one measurement with the station's labels: 38 easting, 37 northing, 39
// elevation, 3 instrument height. Expected values worked from the reduction formulas with
// Hz 0.5 rad, V 1.4 rad and 50 m, no scale factor or prism constant.
TEST_F(QYJSerialHandlerTest, TheTargetIsReducedFromTheStationAndTheMeasurement) {
  Connect();
  Deliver("37=2000\r\n38=1000\r\n39=100\r\n3=1.5" + kEnd);
  m_positions.clear();
  Measure(69, 500000, 1400000, 50000);
  ASSERT_EQ(Valid().size(), 1u);
  EXPECT_NEAR(Valid()[0].m_target.x, 1023.6225071444508, 1e-6);
  EXPECT_NEAR(Valid()[0].m_target.y, 2043.240709283982, 1e-6);
  EXPECT_NEAR(Valid()[0].m_target.z, 109.99940334830404, 1e-6);
  EXPECT_EQ(m_pHandler->GetState(), eQYJStateTrackingOK) << "an instrument height: not the bench";
}

TEST_F(QYJSerialHandlerTest, SilentTrackingFallsBackToSearchAndEmptyPositions) {
  Connect();
  Measure(69, 1000000, 1570796, 10000);
  // No instrument height and no bench height: the bench state.
  ASSERT_EQ(m_pHandler->GetState(), eQYJStateBench);
  m_positions.clear();
  m_bench.Heartbeat(200);
  ASSERT_FALSE(m_positions.empty());
  EXPECT_EQ(m_positions.back().GetStatus(), eSensorDataNoData);
  EXPECT_EQ(m_positions.back().m_bFlag, 1);
  m_bench.Heartbeat(900);
  EXPECT_TRUE(m_trace.Contains("QYJ not tracking,"));
  EXPECT_TRUE(m_trace.Contains("eQYJStateAutoSearch"));
  EXPECT_EQ(m_pHandler->GetState(), eQYJStateAutoSearch);
}

TEST_F(QYJSerialHandlerTest, StatusLinesByCode) {
  struct Case {
    std::string line;
    int state;
    const char* logged;
  };
  const Case cases[] = {
      {"3.6", eQYJStateNoQYJRadio, "Radio status: No carrier"},
      {"7.6", eQYJStateNoQYJRadio, "Radio status: Channel busy, no connection"},
      {"14.6", eQYJStateNoQYJRadio, "Radio status: Invalid channel number"},
      {"10.6", eQYJStateAutoSearch, "Radio status: Battery low"},
      {"8", eQYJStateQYJBatteryLow, "VQZ status: Battery low"},
      {"161", eQYJStateAutoSearch, "VQZ status: Target lost"},
      {"158", eQYJStateAutoSearch, "VQZ status: Target not found"},
      {"233", eQYJStateReadyToStartQYJ, "VQZ status:Compensator calibration not possible"},
      {"99", eQYJStateAutoSearch, "VQZ status: 99"},
      {"1=X\r\nV,10=1", eQYJStateQYJBatteryLow, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    SetUp();
    Connect();
    m_trace.Clear();
    Deliver(c.line + kEnd);
    EXPECT_EQ(m_pHandler->GetState(), c.state);
    if (c.logged) {
      EXPECT_TRUE(m_trace.Contains(c.logged));
    }
  }
}

TEST_F(QYJSerialHandlerTest, RecordsTheIdentReplyAndEveryPacketUntilSwitchedOff) {
  host::testing::CTemporaryFolder card;
  SQYJSerialSettings settings;
  settings.m_strDataFolder = card.Path();
  m_nRecordingOff = 0;
  Make(settings);
  EXPECT_EQ(m_nRecordingOff, 1) << "recording starts off";
  const std::string ident = "2=STATION-A" + kEnd;
  Deliver(ident);
  m_bRecordingWanted = true;
  m_pHandler->OnDeviceCommand(9, 5);
  ASSERT_TRUE(m_pHandler->IsRecording());
  m_bench.m_clock.Advance(10);
  Deliver("240\r\n" + kEnd);
  m_bRecordingWanted = false;
  m_pHandler->OnDeviceCommand(8, 5);
  EXPECT_FALSE(m_pHandler->IsRecording());

  std::ifstream in(card.File("QYJRecord005.qyj"), std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::string> records;
  for (size_t at = 0; at + 6 <= bytes.size();) {
    const size_t length = static_cast<BYTE>(bytes[at + 4]) | (static_cast<BYTE>(bytes[at + 5]) << 8);
    records.push_back(bytes.substr(at + 6, length));
    at += 6 + length;
  }
  EXPECT_EQ(records, (std::vector<std::string>{ident, "240\r\n" + kEnd}));

  // Without the card: logged, and switched off again.
  Make(SQYJSerialSettings{});
  m_nRecordingOff = 0;
  m_bRecordingWanted = true;
  m_pHandler->OnDeviceCommand(9, 6);
  EXPECT_FALSE(m_pHandler->IsRecording());
  EXPECT_EQ(m_nRecordingOff, 1);
  EXPECT_TRUE(m_trace.Contains("Couldn't open QYJ record file because the storage card is not inserted"));
}

TEST_F(QYJSerialHandlerTest, ResearchBelowTargetNotFoundIsRefusedAtOnce) {
  Converse();
  Request(CQYJSerialDeviceHandler::eRequestResearch);
  ASSERT_FALSE(m_bench.m_responses.Get().empty());
  EXPECT_EQ(m_bench.m_responses.Get().back().second, eResponseFailed);
  EXPECT_TRUE(m_pHandler->QueuedCommands().empty());
}

TEST_F(QYJSerialHandlerTest, FailingRadioSetUpEndsInNoMachineRadioAndARestart) {
  // The radio answers the escape with its framed ident: taken, but the radio is not ready.
  m_script["+++"] = IdentFrame() + kEnd;
  m_script.erase("ATS51=1");
  Converse();
  EXPECT_EQ(m_pHandler->GetPhase(), 1);
  Request(CQYJSerialDeviceHandler::eRequestStart);
  Converse();
  EXPECT_EQ(std::count(m_log.begin(), m_log.end(), "ATS51=1"), 1);
  m_bench.Heartbeat(1001);
  Sent();
  EXPECT_EQ(std::count(m_log.begin(), m_log.end(), "ATS51=1"), 2);
  EXPECT_EQ(m_pHandler->GetState(), eQYJStateReadyToStartQYJ);
  m_bench.Heartbeat(1001);
  EXPECT_EQ(m_pHandler->GetState(), eQYJStateNoMachineRadio);
  EXPECT_EQ(m_pHandler->GetPhase(), 1);
  EXPECT_EQ(m_pHandler->GetRadioState(), eQYJRadioFailed);
  EXPECT_TRUE(m_pHandler->QueuedCommands().empty());
  EXPECT_TRUE(m_trace.Contains("Starting Manual restart procedure"));
  ASSERT_FALSE(m_bench.m_responses.Get().empty());
  EXPECT_EQ(m_bench.m_responses.Get().back().second, eResponseFailed);
}

TEST_F(QYJSerialHandlerTest, SilenceAfterThePhaseDeadlineEscapesAgain) {
  Converse();
  ASSERT_EQ(m_pHandler->GetPhase(), 6);
  m_bench.Heartbeat(5001);
  EXPECT_EQ(Sent(), std::vector<std::string>{"+++"});
  EXPECT_EQ(m_pHandler->GetPhase(), 1);
}

TEST_F(QYJSerialHandlerTest, SearchWindowAroundTheLastMeasurement) {
  SQYJSerialSettings settings;
  settings.m_dWindowWidth = 1;
  settings.m_dWindowHeight = 1;
  settings.m_full = CQYJSearchWindow::FromGon(0, 200, 0, 400);
  struct Case {
    double distance;
    double halfWidthDegrees;
    double halfHeightDegrees;
  };
  for (const Case c : {Case{20, 1.4321, 1.4321}, Case{200, 1.0, 0.5}}) {
    SCOPED_TRACE(c.distance);
    Make(settings);
    m_pHandler->SetLastMeasurementForTesting(kPi / 2, kPi / 2, c.distance);
    m_pHandler->SendSearchWindow(1, m_bench.m_clock.Now());
    const CQYJSearchWindow& w = m_pHandler->GetCurrentWindow();
    // The gon limits are rounded outward to 0.01 gon (0.009 degrees).
    EXPECT_NEAR((w.m_dRight - w.m_dLeft) / 2 * 180 / kPi, c.halfWidthDegrees, 0.01);
    EXPECT_NEAR((w.m_dBottom - w.m_dTop) / 2 * 180 / kPi, c.halfHeightDegrees, 0.01);
    const auto queued = m_pHandler->QueuedCommands();
    ASSERT_EQ(queued.size(), 1u);
    EXPECT_EQ(queued[0].rfind("PV,15=L", 0), 0u);
    // The same window again sends nothing.
    m_pHandler->SendSearchWindow(1, m_bench.m_clock.Now());
    EXPECT_EQ(m_pHandler->QueuedCommands().size(), 1u);
  }
  // Too close for the window's width: the full window.
  Make(settings);
  m_pHandler->SetLastMeasurementForTesting(kPi / 2, kPi / 2, 0.1);
  m_pHandler->SendSearchWindow(1, m_bench.m_clock.Now());
  EXPECT_TRUE(m_pHandler->GetCurrentWindow().IsEqualWithin(settings.m_full, 0.01));
  EXPECT_TRUE(m_trace.Contains("Using FullSearchWindow,SD,0.1,width,1,"));
}

// The serial station end to end: the position calculator of a machine on a tracking total station
// takes a played serial station in the CAN station's role, and its targets reach it with the
// calculators' positioning codes (13 tracking, 12 at the bench); a live one leaves it to the CAN
// station.
TEST_F(QYJSerialHandlerTest, TheMachinePositionCalculatorTakesTheSerialStationsTargets) {
  // On the fixture's I/O manager thread (its tick starts where the handler was made; the
  // fixture's clock drives it from here).
  CTotalStationDozer dozer;
  CMachineTestRegistry& registry = dozer.m_registry;
  const std::shared_ptr<CJ1939_ControlBoxHandlerStack>& stack = dozer.m_pStack;
  {
    // A live station (the settings as a machine reads them outside the played modes) leaves the
    // role to the CAN station.
    CDeviceHandlerList live;
    live.push_back(std::move(m_pHandler));
    auto calculator = CreateMachinePositionCalculator(23, nullptr, live, stack);
    ASSERT_NE(calculator, nullptr);
    EXPECT_FALSE(registry.Log().Contains("Machine positions from the serial total station"));
    bool can = false;
    for (const auto& handler : live) can = can || handler->GetName().find("QYJ155") != std::string::npos;
    EXPECT_TRUE(can);
  }
  SQYJSerialSettings played;
  played.m_bTakesPositioningRole = true;
  Make(played);
  CDeviceHandlerList list;
  list.push_back(std::move(m_pHandler));
  CPublishedMessages<CMachinePosition> positions;
  CPublishedMessages<CQYJSensorData> published;
  std::unique_ptr<CMachinePositionCalculator> calculator = CreateMachinePositionCalculator(23, nullptr, list, stack);
  ASSERT_NE(calculator, nullptr);
  EXPECT_TRUE(registry.Log().Contains("Machine positions from the serial total station"));
  for (const auto& handler : list) EXPECT_EQ(handler->GetName().find("QYJ155"), std::string::npos);
  // The fixture drives the handler again; the calculator keeps its connection.
  m_pHandler.reset(static_cast<CQYJSerialDeviceHandler*>(list.front().release()));
  list.erase(list.begin());

  Connect();
  Deliver("37=1000\r\n38=2000\r\n39=50\r\n3=1.5" + kEnd);
  m_positions.clear();
  // The target drives east at 1.5 m/s, 20 m from the instrument and on.
  for (int i = 0; i < 30; ++i) Measure(69, 1570796, 1570796, 20000 + 250 * i);
  EXPECT_TRUE(m_positions.empty());  // the calculator took them, not the hook
  EXPECT_EQ(m_pHandler->GetState(), eQYJStateTrackingOK);
  // The calculator republishes what it took, as from the CAN station.
  const auto taken = published.Messages();
  ASSERT_FALSE(taken.empty());
  EXPECT_EQ(taken.back().m_nStatusCode, 13);
  EXPECT_NEAR(taken.back().m_target.x, 2000 + 20 + 0.25 * 29, 0.01);
  std::vector<std::shared_ptr<const CMachinePosition>> valid;
  for (const auto& p : positions.All())
    if (p->m_nValid == 1) valid.push_back(p);
  ASSERT_GE(valid.size(), 2u);
  EXPECT_GT(valid.back()->LeftPosition.x, valid.front()->LeftPosition.x);
  EXPECT_NEAR(valid.back()->LeftPosition.y - valid.front()->LeftPosition.y, 0, 1e-3);
}

// A training start: the factory builds the handler on the simulated station (set up where the
// machine was put, the machine driving away from it); once started, the station's targets, the
// generator's first point as the station measures it, go to the position calculator.
TEST(QYJSerialTrainingStation, TheSimulatedStationsTargetsReachThePositionCalculator) {
  CTraceCapture trace;
  CDeviceHandlerTestBench bench;
  CTotalStationDozer dozer;

  // The machine is put at the start point and sets off at four speed steps.
  const C3DCoord start{1000, 2000, 50};
  const auto drive = [&start](training::CPositionGenerator& g) {
    g.OnJumpPosition(0, start);
    for (int i = 0; i < 4; ++i) g.OnTrainingKey(training::CPositionGenerator::eFaster);
  };
  int hookPositions = 0;
  SQYJSerialHooks hooks;
  hooks.position = [&hookPositions](const CQYJSensorData&) { ++hookPositions; };
  hooks.info = [](const CQYJInfo&, int) {};
  SQYJSerialSettings s;
  s.m_nSimulationMode = 1;
  s.m_bTakesPositioningRole = true;
  CDeviceHandlerList list = MakeQYJSerialHandlerFactory(
      [] { return true; }, [s] { return s; }, hooks,
      [&](int) -> std::unique_ptr<CGPSBytePort> {
        auto port = std::make_unique<CSimulatedTotalStationPort>(std::make_unique<training::CPositionGenerator>(
            training::CTrainingSteps{}, training::CTrainingGeometrySettings{}));
        port->OnJumpPosition(0, start);
        for (int i = 0; i < 4; ++i) port->OnTrainingKey(training::CPositionGenerator::eFaster);
        return port;
      })(23);
  ASSERT_EQ(list.size(), 1u);
  auto* handler = static_cast<CQYJSerialDeviceHandler*>(list.front().get());
  CPublishedMessages<CQYJSensorData> published;
  std::unique_ptr<CMachinePositionCalculator> calculator =
      CreateMachinePositionCalculator(23, nullptr, list, dozer.m_pStack);
  ASSERT_NE(calculator, nullptr);
  EXPECT_TRUE(dozer.m_registry.Log().Contains("Machine positions from the serial total station"));

  // The operator starts the instrument: in training it tracks at once.
  PublishSharedRequest(std::make_shared<const CRequest>(CQYJSerialDeviceHandler::eRequestStart, 0, 10000));
  CDeviceHandlerTestBench::Serve(*handler);
  bench.Heartbeat(10);
  EXPECT_EQ(handler->GetState(), eQYJStateTrackingOK);
  const int before = hookPositions;
  // One measurement every 166 ms of the tick; the receive thread reads it, the handler takes it.
  for (int i = 0; i < 12; ++i) {
    const DWORD measured = handler->GetOutputTime();
    bench.Heartbeat(167);
    ASSERT_TRUE(host::testing::Eventually([&] {
      handler->ProcessReceivedData(bench.m_clock.Now());
      return handler->GetOutputTime() != measured;
    })) << i;
  }
  EXPECT_EQ(hookPositions, before) << "the calculator takes them, not the hook";
  // The station reduced its last measurement to the point the machine had reached then.
  training::CPositionGenerator machine(training::CTrainingSteps{}, training::CTrainingGeometrySettings{});
  drive(machine);
  const int measurements = static_cast<int>(handler->GetOutputTime() / CQYJSerialDeviceHandler::kOutputIncrementMs);
  for (int i = 0; i < measurements; ++i) machine.Step(CSimulatedTotalStation::kMeasurementStepMs);
  const C3DCoord& target = machine.GetPoint1();
  ASSERT_GT(std::hypot(target.x - start.x, target.y - start.y), 1.0) << "the machine has left the station";
  const auto taken = published.Messages();
  ASSERT_FALSE(taken.empty());
  EXPECT_EQ(taken.back().m_nStatusCode, 13) << "tracking";
  EXPECT_NEAR(taken.back().m_target.x, target.x, 0.01);
  EXPECT_NEAR(taken.back().m_target.y, target.y, 0.01);
  EXPECT_NEAR(taken.back().m_target.z, target.z, 0.01);
  calculator.reset();
}

// The training start's station follows the machine as the training bus's does: a jump published
// on the bus sets the instrument up there (its station reply tells the point), and the
// operator's keys set the machine moving; once the port has gone a key reaches nothing.
TEST(QYJTrainingTotalStationPort, TakesTheJumpsFromTheBusAndTheTrainingKeys) {
  CDrivenTickClock clock(1000);
  auto port = std::make_unique<CTrainingTotalStationPort>(std::make_unique<training::CPositionGenerator>(
      training::CTrainingSteps{}, training::CTrainingGeometrySettings{}));
  BYTE buffer[256];
  const auto read = [&] {
    return std::string(reinterpret_cast<const char*>(buffer), port->Read(buffer, sizeof buffer));
  };
  (new CMessage<CTrainingModeJumpPosition>(
       std::make_shared<const CTrainingModeJumpPosition>(C3DCoord{100.4, 200.6, 10.2}, 0)))
      ->Publish();
  const std::string reply = read();
  EXPECT_NE(reply.find("37=201\r\n38=100\r\n39=10\r\n"), std::string::npos) << reply;
  const auto measure = [&] {
    clock.Advance(CSimulatedTotalStation::kMeasurementStepMs);
    return read();
  };
  const std::string standing = measure();
  ASSERT_EQ(standing.size(), 15u);
  EXPECT_EQ(measure(), standing) << "the machine stands where it was put";
  for (int i = 0; i < 4; ++i) CTrainingTotalStationPort::PassTrainingKey(training::CPositionGenerator::eFaster);
  std::string moving;
  for (int i = 0; i < 6; ++i) moving = measure();
  EXPECT_EQ(moving.size(), 15u);
  EXPECT_NE(moving, standing) << "the keys drive it";
  port.reset();
  CTrainingTotalStationPort::PassTrainingKey(training::CPositionGenerator::eFaster);
}

// The program's hooks follow the recording switch, and a handler made with them switches it off
// (recording always starts off).
TEST(QYJSerialSettingsHooks, RecordingFollowsGPSRecordingOn) {
  CMachineTestRegistry registry(23);
  const SQYJSerialHooks hooks = QYJSerialSettingsHooks();
  ASSERT_TRUE(hooks.recordingOn);
  ASSERT_TRUE(hooks.recordingOff);
  WriteBool(ESection::eGPS, regid::GPS::GPSRecordingOn, true);
  EXPECT_TRUE(hooks.recordingOn());
  CQYJSerialDeviceHandler handler(nullptr, SQYJSerialSettings{}, hooks, false);
  EXPECT_FALSE(ReadBool(ESection::eGPS, regid::GPS::GPSRecordingOn));
  EXPECT_FALSE(hooks.recordingOn());
}

// One total-station record: tick and length, both little-endian, then the bytes.
std::vector<BYTE> QYJRecordBytes(uint32_t tick, const std::string& bytes) {
  std::vector<BYTE> record = {static_cast<BYTE>(tick),         static_cast<BYTE>(tick >> 8),
                              static_cast<BYTE>(tick >> 16),   static_cast<BYTE>(tick >> 24),
                              static_cast<BYTE>(bytes.size()), static_cast<BYTE>(bytes.size() >> 8)};
  record.insert(record.end(), bytes.begin(), bytes.end());
  return record;
}

// The demonstration mode's port plays a recording: each record when its time since the first
// has passed on the program tick, and the whole again 200 ms after the last.
TEST(QYJPlaybackPort, RecordsFallDueOnTheTickAndPlayAgainAfterTheEnd) {
  CDrivenTickClock clock(5000);
  std::vector<BYTE> file = QYJRecordBytes(1000, "2=TRAIN\r\n\x04");
  const std::vector<BYTE> second = QYJRecordBytes(1100, "de");
  file.insert(file.end(), second.begin(), second.end());
  CQYJPlaybackPort port{CQYJPlayer(file)};
  BYTE buffer[256];
  const auto read = [&] {
    return std::string(reinterpret_cast<const char*>(buffer), port.Read(buffer, sizeof buffer));
  };
  EXPECT_EQ(read(), "2=TRAIN\r\n\x04");
  EXPECT_EQ(read(), "") << "the second is due 100 ms later";
  clock.Advance(100);
  EXPECT_EQ(read(), "de");
  EXPECT_EQ(read(), "");
  clock.Advance(199);
  EXPECT_EQ(read(), "");
  clock.Advance(1);
  EXPECT_EQ(read(), "2=TRAIN\r\n\x04") << "from the beginning again";
  port.Unblock();
  clock.Advance(1000);
  EXPECT_EQ(read(), "");
}

class QYJPlaybackRecordingTest : public host::testing::CTempRootTest {};

// Demonstration mode plays the newest total-station recording of the folder.
TEST_F(QYJPlaybackRecordingTest, TheNewestTotalStationRecordingIsPlayed) {
  MakeFolder("Data");
  EXPECT_EQ(FindQYJPlaybackRecording("\\Data"), "");
  WriteHost("Data/QYJRecord003.qyj", "x");
  WriteHost("Data/QYJRecord010.qyj", "x");
  WriteHost("Data/GPSRecord020.xjvq", "x");
  EXPECT_EQ(FindQYJPlaybackRecording("\\Data"), "\\Data\\QYJRecord010.qyj");
}

TEST(QYJSerialPositioningCode, TrackingStatesAsTheCalculatorsCodes) {
  struct Case {
    int state, compensator;
    bool noData;
    int code;
  } cases[] = {
      {eQYJStateTrackingOK, 2, false, 13},
      {eQYJStateBench, 2, false, 12},
      {eQYJStateTrackingOK, 3, false, 8},
      {eQYJStateTrackingOK, 2, true, 0},
      {eQYJStateAutoSearch, 2, false, 9},
      {eQYJStateTargetNotFound, 1, false, 9},
      {eQYJStateNoQYJRadio, 1, false, 2},
      {eQYJStateNoMachineRadio, 1, false, 1},
      {eQYJStateReadyToStartQYJ, 1, false, 6},
      {eQYJStateQYJBatteryLow, 2, false, 7},
      {eQYJStateNone, 1, false, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(QYJSerialPositioningCode(c.state, c.compensator, c.noData), c.code) << c.state << " " << c.compensator;
}

TEST_F(QYJSerialHandlerTest, FactoryBuildsTheHandlerOnlyWhenAsked) {
  const auto none = MakeQYJSerialHandlerFactory([] { return false; }, nullptr, {})(0);
  EXPECT_TRUE(none.empty());
  // The simulation modes read the simulated station, so without one there is no handler.
  SQYJSerialSettings training;
  training.m_nSimulationMode = 1;
  EXPECT_TRUE(MakeQYJSerialHandlerFactory([] { return true; }, [training] { return training; }, {})(0).empty());
  for (int mode : {1, 2, 3}) {
    SQYJSerialSettings simulated;
    simulated.m_nSimulationMode = mode;
    int madeFor = -1;
    const auto built = MakeQYJSerialHandlerFactory(
        [] { return true; }, [simulated] { return simulated; }, {},
        [&madeFor](int machineType) -> std::unique_ptr<CGPSBytePort> {
          madeFor = machineType;
          return std::make_unique<CSimulatedTotalStationPort>(std::make_unique<training::CPositionGenerator>(
              training::CTrainingSteps{}, training::CTrainingGeometrySettings{}));
        })(24);
    ASSERT_EQ(built.size(), 1u) << mode;
    EXPECT_NE(dynamic_cast<CQYJSerialDeviceHandler*>(built[0].get()), nullptr);
    EXPECT_EQ(madeFor, 24);
  }
  m_pHandler.reset();
  CPtyPair com1(1);
  ASSERT_TRUE(com1.Ok());
  const auto built = MakeQYJSerialHandlerFactory([] { return true; }, nullptr, {})(0);
  ASSERT_EQ(built.size(), 1u);
  EXPECT_NE(dynamic_cast<CQYJSerialDeviceHandler*>(built[0].get()), nullptr);
  EXPECT_TRUE(m_trace.Contains("QYJ comms port COM1: opened"));
}

TEST(SerialHandlerFactoryChain, AddedFactoryJoinsTheRegisteredOne) {
  const auto one = [](int) {
    std::vector<std::unique_ptr<CDeviceHandlerBase>> handlers;
    handlers.push_back(std::make_unique<CDeviceHandlerBase>(CDeviceHandlerConnectionInfo()));
    return handlers;
  };
  const CSerialHandlerFactory saved = SetSerialHandlerFactory(nullptr);
  AddSerialHandlerFactory(one);
  EXPECT_EQ(GetSerialHandlerFactory()(0).size(), 1u);
  AddSerialHandlerFactory(one);
  EXPECT_EQ(GetSerialHandlerFactory()(0).size(), 2u);
  SetSerialHandlerFactory(saved);
}

// A port with nothing to read that keeps the events handed to it.
class CQYJEventPort : public CSimulatedBytePort {
 public:
  size_t Read(BYTE*, size_t) override { return 0; }
  void OnEvent(int code, unsigned parameter) override { m_events.emplace_back(code, parameter); }
  std::vector<std::pair<int, unsigned>> m_events;
};

// Application event 80 restarts the instrument's connection, and every event reaches the port;
// the framework's notification 2 (the card is about to go) closes the recording.
TEST(QYJSerialHandlerEvents, Event80RestartsNotification2EndsRecordingAndEveryEventReachesThePort) {
  CTraceCapture trace;
  CDeviceHandlerTestBench bench;
  host::testing::CTemporaryFolder card;
  SQYJSerialSettings settings;
  settings.m_strDataFolder = card.Path();
  int recordingOff = 0;
  SQYJSerialHooks hooks;
  hooks.info = [](const CQYJInfo&, int) {};
  hooks.recordingOn = [] { return true; };
  hooks.recordingOff = [&] { ++recordingOff; };
  auto port = std::make_unique<CQYJEventPort>();
  CQYJEventPort* events = port.get();
  CQYJSerialDeviceHandler handler(std::move(port), settings, hooks, false);

  handler.OnApplicationEvent(9, 3);
  EXPECT_FALSE(trace.Contains("Starting Manual restart procedure"));
  handler.OnApplicationEvent(80);
  EXPECT_TRUE(trace.Contains("Starting Manual restart procedure"));
  EXPECT_EQ(events->m_events, (std::vector<std::pair<int, unsigned>>{{9, 3}, {80, 0}}));

  handler.OnDeviceCommand(8, 2);
  ASSERT_TRUE(handler.IsRecording());
  recordingOff = 0;
  handler.OnFrameworkNotification(1);
  EXPECT_TRUE(handler.IsRecording());
  handler.OnFrameworkNotification(2);
  EXPECT_FALSE(handler.IsRecording());
  EXPECT_EQ(recordingOff, 1) << "GPSRecordingOn written false and event 9 raised";
}

// Backsight state 4 is cleared once it has stood for BacksightTimeoutInSeconds; another state
// stays.
TEST(QYJSerialHandlerEvents, BacksightState4IsClearedAfterItsTimeOut) {
  CDeviceHandlerTestBench bench;
  SQYJSerialSettings settings;
  settings.m_dwBacksightTimeoutMs = 10 * 1000;
  SQYJSerialHooks hooks;
  hooks.info = [](const CQYJInfo&, int) {};
  for (const int state : {4, 3}) {
    SCOPED_TRACE(state);
    CQYJSerialDeviceHandler handler(std::make_unique<CQYJEventPort>(), settings, hooks, false);
    handler.SetBacksightState(state, bench.m_clock.Now());
    bench.Heartbeat(9500);
    EXPECT_EQ(handler.GetInfo().m_nBacksightState, state) << "9.5 s";
    bench.Heartbeat(600);
    EXPECT_EQ(handler.GetInfo().m_nBacksightState, state == 4 ? 0 : state) << "10.1 s";
  }
}

TEST(QYJSerialHandlerTeardown, StuckReceiveThreadIsUnblockedAndJoinedBeforeThePortGoes) {
  CTraceCapture trace;
  CDeviceHandlerTestBench bench;
  {
    CQYJSerialDeviceHandler handler(std::make_unique<port_testing::CStuckBytePort>(), SQYJSerialSettings{},
                                    SQYJSerialHooks{});
    ASSERT_TRUE(host::testing::Eventually([] { return port_testing::CStuckBytePort::IsReading(); }, 2000));
  }
  EXPECT_FALSE(port_testing::CStuckBytePort::IsReading());
  EXPECT_TRUE(trace.Contains("QYJSerialWorker Thread timed out on Die() request."));
}

// A packet built byte by byte (status 69, horizontal 0.5 rad, zenith 1.5 rad, 50 m) from a
// station at east 1000, north 2000, height 100 with a 1.5 m instrument: the position carries the
// instrument's curvature and refraction terms.
TEST_F(QYJSerialHandlerTest, TargetPositionFromAHandBuiltPacket) {
  Connect();
  Deliver("37=2000\r\n38=1000\r\n39=100\r\n3=1.5" + kEnd);
  m_positions.clear();
  m_bench.m_clock.Advance(167);
  Deliver(std::string("\x80\x06\x90\x50\x00\x00\x15\x00\x00\x00\x05\x00\x00\x56\x04", 15));
  const auto valid = Valid();
  ASSERT_EQ(valid.size(), 1u);
  EXPECT_NEAR(valid[0].m_target.x, 1023.911234688, 1e-6);
  EXPECT_NEAR(valid[0].m_target.y, 2043.769221508, 1e-6);
  EXPECT_NEAR(valid[0].m_target.z, 105.037248193, 1e-6);
}

// Label angles are gon.
TEST_F(QYJSerialHandlerTest, LabelAnglesInGon) {
  Connect();
  Deliver("21=100\r\n190=50" + kEnd);
  EXPECT_NEAR(m_pHandler->GetInfo().m_dWord21, kPi / 2, 1e-9);
  EXPECT_NEAR(m_pHandler->GetInfo().m_station.m_dWord190, kPi / 4, 1e-9);
}

// A far target with a narrow window: the half-width is held at 1 degree and the half-height at
// 0.5 degree, and the command lists left, right, top and bottom in gon.
TEST_F(QYJSerialHandlerTest, SearchWindowCommandAtItsLowerLimits) {
  SQYJSerialSettings settings;
  settings.m_dWindowWidth = 10;
  settings.m_dWindowHeight = 10;
  settings.m_full = CQYJSearchWindow::FromGon(0, 200, 0, 400);
  Make(settings);
  m_pHandler->SetLastMeasurementForTesting(1.0, 1.5, 1000);
  m_pHandler->SendSearchWindow(1, m_bench.m_clock.Now());
  const auto queued = m_pHandler->QueuedCommands();
  ASSERT_EQ(queued.size(), 1u);
  double l = 0, r = 0, t = 0, b = 0;
  ASSERT_EQ(std::sscanf(queued[0].c_str(), "PV,15=L%lfR%lfT%lfB%lf", &l, &r, &t, &b), 4) << queued[0];
  EXPECT_NEAR(l, 62.5509, 0.011);
  EXPECT_NEAR(r, 64.7731, 0.011);
  EXPECT_NEAR(t, 94.9374, 0.011);
  EXPECT_NEAR(b, 96.0485, 0.011);
}

// Radio set-up failing after the radio was ready (phase 6) blames the instrument's radio, and a
// later "ready" does not hide that.
TEST_F(QYJSerialHandlerTest, InstrumentRadioFailureIsNotHiddenByReady) {
  Converse();
  ASSERT_EQ(m_pHandler->GetPhase(), 6);
  ASSERT_EQ(m_pHandler->GetState(), eQYJStateReadyToStartQYJ);
  m_script.erase("ATD1");
  Request(CQYJSerialDeviceHandler::eRequestStart);
  Converse(100, 400);
  EXPECT_EQ(m_pHandler->GetRadioState(), eQYJRadioFailed);
  EXPECT_EQ(m_pHandler->GetState(), eQYJStateNoQYJRadio);
  m_pHandler->SetTrackingState(eQYJStateReadyToStartQYJ, m_bench.m_clock.Now());
  EXPECT_EQ(m_pHandler->GetState(), eQYJStateNoQYJRadio);
}

// The scale factor lengthens the slope distance and the bench height adjustment raises the
// target; with an adjustment the machine is not at the bench, so the state is tracking.
TEST_F(QYJSerialHandlerTest, ScaleFactorAndBenchHeightAdjustment) {
  SQYJSerialSettings settings;
  settings.m_dBenchHeightAdjustment = 0.25;
  Make(settings);
  Connect();
  Deliver("37=2000\r\n38=1000\r\n39=100\r\n43=1.0001" + kEnd);
  m_positions.clear();
  m_bench.m_clock.Advance(167);
  Deliver(std::string("\x80\x06\x90\x50\x00\x00\x15\x00\x00\x00\x05\x00\x00\x56\x04", 15));
  const auto valid = Valid();
  ASSERT_EQ(valid.size(), 1u);
  EXPECT_NEAR(valid[0].m_target.x, 1023.913625809, 1e-6);
  EXPECT_NEAR(valid[0].m_target.y, 2043.773598425, 1e-6);
  EXPECT_NEAR(valid[0].m_target.z, 103.787601913, 1e-6);
  EXPECT_EQ(m_pHandler->GetState(), eQYJStateTrackingOK);
}

// "Target not found" during a search request ends the search in target-not-found; a hang-up
// from the ready state completes as done.
TEST_F(QYJSerialHandlerTest, TargetNotFoundDuringASearchAndHangUpFromReady) {
  Connect();
  // The instrument takes the search but finds nothing.
  m_script["PV,13=#1"] = "0\r\n" + kEnd;
  Request(CQYJSerialDeviceHandler::eRequestSearchFull);
  Converse();
  ASSERT_FALSE(m_pHandler->QueuedCommands().empty());
  ASSERT_EQ(m_pHandler->QueuedCommands().front(), "PV,13=#1");
  m_trace.Clear();
  Deliver("158" + kEnd);
  EXPECT_EQ(m_pHandler->GetState(), eQYJStateTargetNotFound);
  EXPECT_TRUE(m_trace.Contains("eQYJStateTargetNotFound"));

  SetUp();
  Converse();
  ASSERT_EQ(m_pHandler->GetState(), eQYJStateReadyToStartQYJ);
  m_bench.m_responses.Clear();
  Request(CQYJSerialDeviceHandler::eRequestHangUp);
  Converse();
  ASSERT_FALSE(m_bench.m_responses.Get().empty());
  EXPECT_EQ(m_bench.m_responses.Get().back().second, eResponseDone);
}

}  // namespace
}  // namespace extras
