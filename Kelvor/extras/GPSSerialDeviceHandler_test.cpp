/*
 * Plays the receiver and the program around one handler and checks what comes out: frames on the
 * port, positions and events through the hooks, answers to requests, and trace lines. The
 * fixture's tests work over a pseudo-terminal, where Beat runs the state machine, Sent collects
 * the handler's frames and Deliver hands it bytes. The other handler tests feed framed reports
 * straight into the packetizer or use in-memory ports, two of them with the real receive thread.
 * The handler's time is the bench's clock, so long timeouts pass at once, while waits for bytes or
 * threads are bounded in real time. An ident or acknowledgement is delivered first and followed by
 * a heartbeat, and a test that needs a working receiver goes through that exchange before its
 * requests.
 */
#include "Kelvor/extras/GPSSerialDeviceHandler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "Kelvor/extras/testing/StuckBytePort.h"
#include "Kelvor/extras/testing/XJVQReportBuilder.h"
#include "SharedLib/app/RegistryAccessor.h"
#include "SharedLib/testing/PtyPair.h"
#include "SharedLib/testing/TraceCapture.h"
#include "devices/framework/StringDiagnosticResponse.h"
#include "devices/testing/DeviceHandlerTestBench.h"
#include "host/comm/SerialPort.h"
#include "host/testing/Eventually.h"
#include "settings/RegKey.h"
#include "settings/registry/Registry.h"
#include "settings/schema/CommonSections.h"
#include "settings/schema/SensorSections.h"
#include "settings/testing/SettingsTestSupport.h"

namespace extras {
namespace {

// The pseudo-terminal pair and the serial port under test are both made from this number; with two
// different numbers the scripted receiver and the handler would not share a line.
constexpr int kPortNumber = 41;
// An ident text that parses: the product gives type code 6 and kind 0, the version 3 and 20. The
// second 38400 is the rate the line is set to (the first is skipped), and it equals the rate the
// fixture opens the port with, so identifying leaves the line as it was. The closing semicolon is
// required; without it the text is refused.
const char kIdent[] = "PRODUCT,KJSERIES;PORT,1,38400,38400,8,1,N,F;VERSION,3.20,X;";

// Builds a packet and returns its wire form as a string, which may hold zero bytes. The data must
// fit the packet's data array, because the length is narrowed to a BYTE while the copy takes the
// whole string.
std::string Frame(BYTE type, const std::string& data) {
  CDataCollectorPacket packet(type, static_cast<BYTE>(data.size()));
  std::memcpy(packet.m_abData, data.data(), data.size());
  // Room for the largest data plus the frame's own bytes, so a full packet fits as well.
  BYTE frame[CDataCollectorPacket::kMaxData + CDataCollectorPacket::kFrameOverhead];
  const int n = packet.ToFrame(frame);
  return std::string(reinterpret_cast<const char*>(frame), static_cast<size_t>(n));
}

// Frames a page from the report builder. A new packet is made from the type and data alone, so
// nothing else set in the given packet reaches the wire.
std::string Frame(const CDataCollectorPacket& packet) {
  return Frame(packet.m_bType, std::string(reinterpret_cast<const char*>(packet.m_abData), packet.m_bLength));
}

// A receiver scripted by the test on the master side of a pseudo-terminal, and the handler on its
// slave side. The handler has no receive thread: the test reads the port for it (Deliver), and the
// program tick moves only by the bench.
class GPSSerialHandlerTest : public ::testing::Test {
 protected:
  // Two tests also call this directly to get a fresh handler. They reset m_pHandler first, so that
  // the old handler and the port it owns are gone before the same port number is opened again.
  void SetUp() override {
    ASSERT_TRUE(m_pty.Ok());
    auto port = std::make_unique<CGPSSerialLinePort>(kPortNumber, SGPSLineSettings{CBR_38400, NOPARITY});
    ASSERT_TRUE(port->IsOpen());
    // The pointer is taken before the port moves into the handler, which owns it from then on;
    // tests use it to read back the line settings.
    m_pPort = port.get();
    SGPSSerialHooks hooks;
    hooks.position = [this](const CGPSPositionData& p) { m_positions.push_back(p); };
    hooks.receiverKind = [this](int kind) { m_kinds.push_back(kind); };
    // With this answer the first report makes the handler send one status response, which a test
    // that looks at the frames sent after a report has to expect.
    hooks.announceFirstReport = [] { return true; };
    hooks.averagedPosition = [this](const std::string& name, const CGPSPositionData& p) {
      m_averaged.emplace_back(name, p);
    };
    // The handler keeps its own copy of the settings, so a test that changes m_settings has to
    // build the handler again. The last argument leaves the receive thread unstarted, which is
    // what lets PumpPort read the port.
    m_pHandler = std::make_unique<CGPSSerialDeviceHandler>(std::move(port), m_settings, hooks, false);
  }

  // The frames the handler sent since the last call (waiting for at least `atLeast` of them).
  std::vector<CDataCollectorPacket> Sent(size_t atLeast = 0) {
    // Reads what has arrived before looking at the count, so a call with 0 drains the line without
    // waiting. Otherwise it waits up to 2 s of real time and then returns what it has, which can
    // be fewer frames than asked for; callers that index the result check its size first. More
    // than `atLeast` frames can come back too.
    std::vector<CDataCollectorPacket> packets;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    for (;;) {
      const auto bytes = m_pty.ReceiveAvailable();
      m_sent.AddBytes(bytes.data(), bytes.size());
      CDataCollectorPacket packet;
      while (m_sent.FindValidPacket(&packet)) packets.push_back(packet);
      if (packets.size() >= atLeast) break;
      // Each wait gets only what is left of the 2 s, so bytes that trickle in cannot stretch the
      // total.
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
      if (left.count() <= 0 || !m_pty.WaitForBytes(static_cast<int>(left.count()))) break;
    }
    return packets;
  }
  // Keeps the sending order, so comparing the result with a list also checks which packet went
  // first.
  static std::vector<BYTE> Types(const std::vector<CDataCollectorPacket>& packets) {
    std::vector<BYTE> types;
    for (const auto& p : packets) types.push_back(p.m_bType);
    return types;
  }

  // The receiver sends the bytes; the handler reads and handles them at the current tick.
  void Deliver(const std::string& bytes) {
    // The terminal may pass the bytes on in pieces, so the port is pumped until the whole count
    // has been read. The packetizer is drained only after that, which makes a report of several
    // pages arrive complete and at a single tick.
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

  // Moves the clock on by `ms` and runs a heartbeat at the new tick; with 0 the heartbeat runs at
  // the current tick.
  void Beat(DWORD ms = 0) { m_bench.Heartbeat(ms); }

  // Start to connected: ident request answered, configuration acknowledged.
  void Connect() {
    // The first heartbeat sends the APPFILE and the ident request, the second takes the ident and
    // sends the configuration, the third takes the ACK. The clock stands still throughout, so
    // timed tests count from the moment they call this. Reading the sent frames in between leaves
    // the line nearly empty for the test. A failed ASSERT here leaves this helper but not the
    // calling test.
    Beat();
    Sent(2);
    Deliver(Frame(CGPSSerialDeviceHandler::kIdentResponse, kIdent));
    Beat();
    ASSERT_EQ(m_pHandler->GetState(), CGPSSerialDeviceHandler::eConnected);
    Sent(1);
    Deliver(std::string(1, static_cast<char>(kPacketAck)));
    Beat();
  }

  // The trace, the bench and the pseudo-terminal are declared before the handler because members
  // are destroyed in reverse order: the handler and its port go while these three still exist.
  CTraceCapture m_trace;
  CDeviceHandlerTestBench m_bench;
  CPtyPair m_pty{kPortNumber};
  // Not owned: it points into the handler's port and is valid only while m_pHandler holds the
  // handler built by the last SetUp.
  CGPSSerialLinePort* m_pPort = nullptr;
  std::unique_ptr<CGPSSerialDeviceHandler> m_pHandler;
  // Cuts the handler's output into frames and lives as long as the fixture, so a frame of which
  // one Sent call saw only the start is completed by a later call.
  CPacketizer m_sent;
  std::vector<CGPSPositionData> m_positions;
  std::vector<int> m_kinds;
  std::vector<std::pair<std::string, CGPSPositionData>> m_averaged;
  SGPSSerialSettings m_settings;
};

// The framed pages of a report with a position, a PDOP record when asked, and the master's
// diagnostics record (L2 bad, RTK corrections, 9 satellites).
std::string ReportWithDiagnostics(uint32_t timeMs, double easting, bool pdop) {
  // The bytes of the diagnostics record can be followed into the line
  // LineRequestsAnswerFromTheNextReport expects: 1 to 5 come out as "1,2,3,4,5", 12 as the age
  // "1.2s", 2 as "RTK", and 9, 1, 0 as the three closing counts. The final byte 70 is the one
  // AttitudeReport also uses for link level 7.
  xjvq_testing::ReportBuilder report;
  report.PositionTime(timeMs, 9, 1, 5).Zone(easting, 2000, 50).Velocity();
  if (pdop) report.PDOP(2.5f);
  report.U8(0x40).Zeros(4).U8(0x80).U8(1).U8(2).U8(3).U8(4).U8(5).U8(12).U8(2).U8(9).U8(1).U8(0).U8(70).End(
      eXJVQMasterDiagnostics);
  // A report may take several pages; they go out back to back in the builder's order.
  std::string bytes;
  for (const auto& page : report.Pages()) bytes += Frame(page);
  return bytes;
}

// Walks through one whole start: the ident request, identification, configuration, its
// acknowledgement and the first report. It spells out the steps that Connect performs for the
// other tests, so a failure here explains failures there.
TEST_F(GPSSerialHandlerTest, IdentifiesConfiguresAndPublishesPositions) {
  Beat();
  const auto first = Sent(2);
  ASSERT_EQ(Types(first),
            (std::vector<BYTE>{CGPSSerialDeviceHandler::kAppFile, CGPSSerialDeviceHandler::kIdentRequest}));
  EXPECT_EQ(first[0].m_bLength, 13);
  EXPECT_EQ(m_pHandler->GetState(), CGPSSerialDeviceHandler::eWaitIdent);

  // Delivering the ident only stores it; the heartbeat that follows parses it, moves the state on
  // and sends the configuration.
  Deliver(Frame(CGPSSerialDeviceHandler::kIdentResponse, kIdent));
  Beat();
  EXPECT_EQ(m_pHandler->GetState(), CGPSSerialDeviceHandler::eConnected);
  EXPECT_EQ(m_pHandler->GetReceiverTypeCode(), 6);
  EXPECT_EQ(m_pHandler->GetVersionMajor(), 3);
  EXPECT_EQ(m_pHandler->GetVersionMinor(), 20);
  EXPECT_EQ(m_kinds, std::vector<int>{0});
  const auto configuration = Sent(1);
  ASSERT_FALSE(configuration.empty());
  for (const auto& p : configuration) EXPECT_EQ(p.m_bType, CGPSSerialDeviceHandler::kAppFile);
  Deliver(std::string(1, static_cast<char>(kPacketAck)));
  Beat();
  EXPECT_TRUE(m_trace.Contains("Configuration Successful - (GPSSerialRx)."));

  // The attitude record is what makes the report yield two positions: the receiver's own antenna
  // as kind 1 and the second antenna, worked out from the attitude, as kind 2.
  xjvq_testing::ReportBuilder report;
  report.PositionTime(5000, 9, 1, 5).Zone(1000, 2000, 50).Velocity().Attitude(5000, 3);
  std::string bytes;
  for (const auto& page : report.Pages()) bytes += Frame(page);
  Deliver(bytes);
  ASSERT_EQ(m_positions.size(), 2u);
  EXPECT_EQ(m_positions[0].GetKind(), 1);
  EXPECT_EQ(m_positions[0].m_nQuality, 6);
  EXPECT_DOUBLE_EQ(m_positions[0].m_position.x, 1000);
  EXPECT_EQ(m_positions[1].GetKind(), 2);
  // The second antenna's height is the first one's 50 plus the builder's 1.5 times sin(0.1), about
  // 0.14975, so roughly 50.14975. The tolerance allows for the rounding of the trigonometry.
  EXPECT_NEAR(m_positions[1].m_position.z, 50 + std::sin(0.1) * 1.5, 1e-9);
  // Two positions came out of the report, yet the output time moved by a single 200 ms step: it
  // counts reports, not positions.
  EXPECT_EQ(m_pHandler->GetOutputTime(), CGPSSerialDeviceHandler::kOutputIncrementMs);
  // The first report is announced to the receiver.
  EXPECT_EQ(Types(Sent(1)), std::vector<BYTE>{CGPSSerialDeviceHandler::kStatusResponse});
}

// The attitude mode of each calculation mode, from a working receiver and from one the framework
// does not count as operational (any attitude it reports becomes 0; none stays 1).
struct SAttitudeCase {
  // A negative value makes AttitudeReport leave the record out, which also cuts the delivered
  // positions from two to one.
  int m_nCalculationMode;  // -1: no attitude record
  int m_nAttitudeMode;
  int m_nNotOperationalMode;
};
// Calculation mode 2, for example, gives attitude mode 5 from a working receiver and 0 from one
// that is not operational. Mode 0 is the odd one: its record is present and a second position is
// delivered, but the attitude mode is 1, as without a record, and it stays 1 when the receiver is
// not operational.
const SAttitudeCase kAttitudeCases[] = {{1, 3, 0}, {2, 5, 0}, {3, 6, 0}, {4, 4, 0}, {0, 1, 1}, {-1, 1, 1}};

// The framed pages of a report with a position, an attitude record of the case's calculation mode
// and the master's diagnostics record (link level 7).
std::string AttitudeReport(uint32_t timeMs, const SAttitudeCase& c) {
  // The diagnostics record is 17 bytes long, 16 zeros and then 70, which the handler reports as
  // link level 7. The time goes into both the position and the attitude record, so the two belong
  // together.
  xjvq_testing::ReportBuilder report;
  report.PositionTime(timeMs).Zone(1000, 2000, 50).Velocity();
  if (c.m_nCalculationMode >= 0) report.Attitude(timeMs, static_cast<BYTE>(c.m_nCalculationMode));
  report.Zeros(16).U8(70).End(eXJVQMasterDiagnostics);
  std::string bytes;
  for (const auto& page : report.Pages()) bytes += Frame(page);
  return bytes;
}

// Each delivered position carries the attitude mode of its report's calculation mode (1 without
// an attitude record), the link level of the master's diagnostics and the report's GPS time.
TEST_F(GPSSerialHandlerTest, PositionsCarryTheAttitudeModeTheLinkLevelAndTheGPSTime) {
  Connect();
  // This is the report's own time; the bench clock does not move in the loop. Without the 1000 ms
  // step, the last case, which has no attitude record, could still be given the attitude of the
  // case before it and deliver two positions.
  uint32_t timeMs = 5000;
  for (const SAttitudeCase& c : kAttitudeCases) {
    SCOPED_TRACE(c.m_nCalculationMode);
    m_positions.clear();
    timeMs += 1000;  // beyond the hold of the previous attitude
    Deliver(AttitudeReport(timeMs, c));
    ASSERT_EQ(m_positions.size(), c.m_nCalculationMode >= 0 ? 2u : 1u);
    for (const CGPSPositionData& position : m_positions) {
      EXPECT_EQ(position.m_nAttitudeMode, c.m_nAttitudeMode);
      EXPECT_EQ(position.m_nLinkLevel, 7);
      EXPECT_EQ(position.m_dwGPSTimeOfWeekMs, timeMs);
      EXPECT_EQ(position.m_wGPSWeek, 1800);
    }
  }
}

// Accuracy figures older than 2999 ms: the position has no quality and the receiver's attitude
// becomes mode 0, while a report without an attitude keeps mode 1.
TEST_F(GPSSerialHandlerTest, StaleAccuracyFiguresMakeTheAttitudeModeZero) {
  // Three reports share one set of accuracy figures, sent with the first. The second comes when
  // those figures are too old, and the third also lacks an attitude, which separates the mode 0 of
  // a rejected attitude from the mode 1 of a missing one.
  Connect();
  const auto deliver = [this](uint32_t timeMs, bool accuracy, bool attitude) {
    m_positions.clear();
    xjvq_testing::ReportBuilder report;
    report.PositionTime(timeMs, 9, 1, 5).Zone(1000, 2000, 50).Velocity();
    if (attitude) report.Attitude(timeMs, 1);
    if (accuracy) report.U8(0xC0).U8(1).U8(2).U8(3).U8(0xFF).End(eXJVQAccuracyStats);
    std::string bytes;
    for (const auto& page : report.Pages()) bytes += Frame(page);
    Deliver(bytes);
  };
  deliver(5000, true, true);
  ASSERT_FALSE(m_positions.empty());
  EXPECT_EQ(m_positions[0].m_nQuality, 6);
  EXPECT_EQ(m_positions[0].m_nAttitudeMode, 3) << "fresh figures";
  // The figures were stored at the tick of the first report, so the next report finds them 3000 ms
  // old, one past the 2999 ms limit. Only the clock moves; no heartbeat runs in between.
  m_bench.m_clock.Advance(3000);
  deliver(8000, false, true);
  ASSERT_FALSE(m_positions.empty());
  for (const CGPSPositionData& position : m_positions) {
    EXPECT_EQ(position.m_nQuality, 0);
    EXPECT_EQ(position.m_nAttitudeMode, 0);
  }
  // The report time is 1000 ms after the last attitude, beyond its hold, so a single position is
  // expected.
  deliver(9000, false, false);
  ASSERT_EQ(m_positions.size(), 1u);
  EXPECT_EQ(m_positions[0].m_nAttitudeMode, 1);
}

// A receiver the framework does not count as working (never connected here): no quality, and
// every attitude it reports becomes mode 0; without an attitude record the mode stays 1.
TEST(GPSSerialHandlerNotOperational, TheAttitudeModeBecomesZero) {
  CDeviceHandlerTestBench bench;
  std::vector<CGPSPositionData> positions;
  SGPSSerialHooks hooks;
  hooks.position = [&positions](const CGPSPositionData& p) { positions.push_back(p); };
  // Without a port the frames are put into the packetizer directly and drained by
  // ProcessReceivedData. No heartbeat runs, so the handler never gets connected, yet its reports
  // still give positions, with quality 0.
  CGPSSerialDeviceHandler handler(nullptr, SGPSSerialSettings{}, hooks, false);
  uint32_t timeMs = 5000;
  for (const SAttitudeCase& c : kAttitudeCases) {
    SCOPED_TRACE(c.m_nCalculationMode);
    positions.clear();
    timeMs += 1000;  // beyond the hold of the previous attitude
    const std::string bytes = AttitudeReport(timeMs, c);
    handler.FeedForTesting(reinterpret_cast<const BYTE*>(bytes.data()), bytes.size());
    handler.ProcessReceivedData(bench.m_clock.Now());
    bench.m_clock.Advance(1000);
    ASSERT_EQ(positions.size(), c.m_nCalculationMode >= 0 ? 2u : 1u);
    for (const CGPSPositionData& position : positions) {
      EXPECT_EQ(position.m_nQuality, 0);
      EXPECT_EQ(position.m_nAttitudeMode, c.m_nNotOperationalMode);
    }
  }
}

// Leaves the ident request unanswered and follows the handler through the break, the wait for an
// answer, the long pause and the new start, checking the line's rate at each stop.
TEST_F(GPSSerialHandlerTest, SilentReceiverGetsTheBreakSequenceAndThePause) {
  using H = CGPSSerialDeviceHandler;
  Beat();
  EXPECT_EQ(Types(Sent(2)), (std::vector<BYTE>{H::kAppFile, H::kIdentRequest}));
  struct Step {
    DWORD advance;
    H::EState state;
    DWORD baud;
  };
  // The steps come in pairs, one tick short of a limit and then on it: 1999 + 1 is the 2000 ms
  // ident wait, 499 + 1 the break, 4999 + 1 the wait for its answer and 29999 + 1 the pause. The
  // line is at 9600 from the break until the answer is given up. The last step advances by 0
  // because leaving the pause and sending the request again take a heartbeat each.
  const Step steps[] = {
      {1999, H::eWaitIdent, CBR_38400},        {1, H::eBreakHeld, CBR_9600},
      {499, H::eBreakHeld, CBR_9600},          {1, H::eWaitBreakResponse, CBR_9600},
      {4999, H::eWaitBreakResponse, CBR_9600}, {1, H::eRestartDelay, CBR_38400},
      {29999, H::eRestartDelay, CBR_38400},    {1, H::eStart, CBR_38400},
      {0, H::eWaitIdent, CBR_38400},
  };
  for (const Step& step : steps) {
    Beat(step.advance);
    EXPECT_EQ(m_pHandler->GetState(), step.state) << m_bench.m_clock.Now();
    SGPSLineSettings line;
    m_pPort->GetLine(&line);
    EXPECT_EQ(line.m_dwBaudRate, step.baud) << m_bench.m_clock.Now();
  }
  EXPECT_TRUE(
      m_trace.Contains("No response to ident request after 2 seconds. Initiating break sequence. Baud:9600bps"));
  EXPECT_TRUE(m_trace.Contains("CGPSSerialDeviceHandler: No response to break sequence after 5 seconds."));
  // Sent returns whatever went out since the start, so the exact match also shows that no packet
  // was sent during the break and the pause.
  EXPECT_EQ(Types(Sent(2)), (std::vector<BYTE>{H::kAppFile, H::kIdentRequest}));
}

// The two fixed APPFILE packets: before the ident request, and after a break that the receiver
// answered (with the RcvrPortBaudRate code in it), which then settles for 2000 ms.
TEST_F(GPSSerialHandlerTest, TheFixedAppFilesAndTheSettleAfterABreakAnswer) {
  using H = CGPSSerialDeviceHandler;
  const auto bytes = [](const CDataCollectorPacket& p) {
    return std::vector<BYTE>(p.m_abData, p.m_abData + p.m_bLength);
  };
  Beat();
  const auto first = Sent(2);
  ASSERT_EQ(Types(first), (std::vector<BYTE>{H::kAppFile, H::kIdentRequest}));
  EXPECT_EQ(bytes(first[0]), (std::vector<BYTE>{0, 0, 0, 3, 0, 1, 0, 7, 4, 0, 0, 0, 0}));
  EXPECT_EQ(first[1].m_bLength, 0);
  // The 2000 ms ident wait and then the 500 ms break run out, which leads to the state where an
  // ident counts as the answer to a break. There it leads to the settling time and not straight to
  // the connected state.
  Beat(2000);
  ASSERT_EQ(m_pHandler->GetState(), H::eBreakHeld);
  Beat(500);
  ASSERT_EQ(m_pHandler->GetState(), H::eWaitBreakResponse);
  Deliver(Frame(H::kIdentResponse, kIdent));
  Beat();
  EXPECT_EQ(m_pHandler->GetState(), H::eSettle);
  const auto after = Sent(1);
  ASSERT_EQ(after.size(), 1u);
  EXPECT_EQ(after[0].m_bType, H::kAppFile);
  const BYTE code = static_cast<BYTE>(m_settings.m_nBaudRateCode);
  // The packet repeats the seven leading and six closing bytes of the first one and puts eight
  // bytes between them, 7 + 8 + 6 = 21. The baud rate code is the fourth of those eight, 5 with
  // the default settings.
  EXPECT_EQ(bytes(after[0]), (std::vector<BYTE>{0, 0, 0, 3, 0, 1, 0, 2, 6, 0, code, 0, 0, 0, 0, 7, 4, 0, 0, 0, 0}));
  // One tick short of the settling time nothing changes; the next tick ends it. The last check
  // tells only that the state was left, not which one follows.
  Beat(1999);
  EXPECT_EQ(m_pHandler->GetState(), H::eSettle);
  Beat(1);
  EXPECT_NE(m_pHandler->GetState(), H::eSettle);
}

// The static/kinematic and reset packets as the requests send them.
TEST_F(GPSSerialHandlerTest, StaticKinematicAndResetPacketBytes) {
  Connect();
  // Clears away what connecting left on the line, so that the first case finds its own packet
  // alone.
  Sent();
  const auto bytes = [](const CDataCollectorPacket& p) {
    return std::vector<BYTE>(p.m_abData, p.m_abData + p.m_bLength);
  };
  struct SCase {
    LONG kind, argument;
    BYTE type;
    std::vector<BYTE> data;
  };
  // The static/kinematic packet carries the argument plus one: 0 gives 1 and 1 gives 2. The resets
  // differ in their second byte only. The order counts: the soft reset is acknowledged inside the
  // loop and leaves the handler connected for the hard reset, which comes last because nothing
  // brings the connection back after it.
  const SCase cases[] = {
      {1, 0, CGPSSerialDeviceHandler::kStaticKinematic, {1, 0}},
      {1, 1, CGPSSerialDeviceHandler::kStaticKinematic, {2, 0}},
      {31, 0, CGPSSerialDeviceHandler::kReset, {0xFF, 0, 'R', 'E', 'S', 'E', 'T'}},
      {32, 0, CGPSSerialDeviceHandler::kReset, {0xFF, 3, 'R', 'E', 'S', 'E', 'T'}},
  };
  for (const SCase& c : cases) {
    // Gives every case a number of its own in a failure message: 10, 11, 310 and 320.
    SCOPED_TRACE(c.kind * 10 + c.argument);
    const auto request = std::make_shared<const CRequest>(c.kind, c.argument, 10000);
    PublishSharedRequest(request);
    CDeviceHandlerTestBench::Serve(*m_pHandler);
    // The loop goes on to the next request without waiting for this one's outcome, so its timeout
    // is cancelled as soon as it has been served.
    request->GetTimeoutMessage()->Cancel();
    const auto sent = Sent(1);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].m_bType, c.type);
    EXPECT_EQ(sent[0].m_bStatus, 0);
    EXPECT_EQ(bytes(sent[0]), c.data);
    if (c.kind == 31 || c.kind == 32) {
      EXPECT_EQ(m_pHandler->GetState(), CGPSSerialDeviceHandler::eResetSent);
    }
    // Until the ACK has been handled the state is eResetSent, and a request that comes while the
    // handler is not connected is answered as ignored. The next case depends on this step.
    if (c.kind == 31) {
      // The receiver's ACK ends the reset of kind 31 with the handler connected again.
      Deliver(std::string(1, static_cast<char>(kPacketAck)));
      Beat();
      EXPECT_EQ(m_pHandler->GetState(), CGPSSerialDeviceHandler::eConnected);
    }
  }
}

TEST_F(GPSSerialHandlerTest, IdentTextsThatCannotBeUsedRestart) {
  struct Case {
    const char* text;
    const char* logged;
  };
  // Each text spoils one thing: the closing semicolon, the product, the dot in the version, the
  // number of port values, the rate. The trace is cleared per case so that an earlier message
  // cannot satisfy a later check.
  const Case cases[] = {
      {"PRODUCT,KJSERIES;PORT,1,38400,38400,8,1,N,F;VERSION,3.20,X",
       "insufficient field delimiters (semicolons) found! Ignoring ID response packet"},
      {"PRODUCT,OTHER;PORT,1,38400,38400,8,1,N,F;VERSION,3.20,X;", "unknown GPS receiver type reported"},
      {"PRODUCT,KJ205;PORT,1,38400,38400,8,1,N,F;VERSION,320,X;", "error parsing version field in ID packet response"},
      {"PRODUCT,KJ205;PORT,1;VERSION,3.20,X;", "Error parsing port settings in break sequence response"},
      // A rate no RcvrPortBaudRate code lists is refused, not set.
      {"PRODUCT,KJ205;PORT,1,38400,300,8,1,N,F;VERSION,3.20,X;", "error parsing/changing baud rate"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    m_trace.Clear();
    EXPECT_FALSE(m_pHandler->ParseIdent(c.text));
    EXPECT_TRUE(m_trace.Contains(c.logged));
  }
  // None of the refused texts may have touched the line, so it still has the rate the port was
  // opened with.
  SGPSLineSettings line;
  m_pPort->GetLine(&line);
  EXPECT_EQ(line.m_dwBaudRate, CBR_38400);

  // The same kind of refusal through the connection: an answer that cannot be used leads to the
  // restart pause, not to the break sequence that silence gets.
  Beat();
  Sent(2);
  Deliver(Frame(CGPSSerialDeviceHandler::kIdentResponse, cases[1].text));
  Beat();
  EXPECT_EQ(m_pHandler->GetState(), CGPSSerialDeviceHandler::eRestartDelay);
}

TEST_F(GPSSerialHandlerTest, PortFieldSetsTheLine) {
  // The two rates differ on purpose: the line must end at 115200, the later value, and not at the
  // skipped 38400. ParseIdent sets the line by itself, without a heartbeat or a state change.
  EXPECT_TRUE(m_pHandler->ParseIdent("PRODUCT,KJ205;PORT,1,38400,115200,8,1,N,F;VERSION,3.20,X;"));
  SGPSLineSettings line;
  m_pPort->GetLine(&line);
  EXPECT_EQ(line.m_dwBaudRate, CBR_115200);
  EXPECT_EQ(line.m_bParity, NOPARITY);
  EXPECT_TRUE(m_trace.Contains("ParseAndSetPortSettings() Baud:115200bps, Parity N"));
  EXPECT_TRUE(m_pHandler->ParseIdent("PRODUCT,KJ205;PORT,1,38400,19200,8,1,E,F;VERSION,3.20,X;"));
  m_pPort->GetLine(&line);
  EXPECT_EQ(line.m_dwBaudRate, CBR_19200);
  EXPECT_EQ(line.m_bParity, EVENPARITY);
  EXPECT_EQ(m_pHandler->GetReceiverTypeCode(), 10);
}

TEST_F(GPSSerialHandlerTest, ConfigurationEndsFailedAfterThreeRetries) {
  struct Case {
    const char* name;
    bool nak;
  };
  // Both cases run on one fixture, so each replaces the handler first and clears the trace, whose
  // counts are compared exactly below.
  for (const Case c : {Case{"NAK", true}, Case{"silence", false}}) {
    SCOPED_TRACE(c.name);
    m_pHandler.reset();
    SetUp();
    m_trace.Clear();
    Beat();
    Sent(2);
    Deliver(Frame(CGPSSerialDeviceHandler::kIdentResponse, kIdent));
    Beat();
    int sends = 1;
    // The first three rounds each end in a retry and the fourth in the failure. That makes 1 + 3 =
    // 4 sends in total, which is why the last round does not raise the count.
    for (int round = 0; round < 4; ++round) {
      if (c.nak) {
        Deliver(std::string(1, static_cast<char>(kPacketNak)));
        Beat();
      } else {
        // One tick past the 10000 ms wait for the acknowledgement.
        Beat(CGPSSerialDeviceHandler::kConfigurationWaitMs + 1);
      }
      if (round < 3) ++sends;
    }
    EXPECT_EQ(m_trace.Count(c.nak ? "NAK appfile response received ... retrying"
                                  : "No appfile response after 10 "
                                    "seconds...retrying"),
              3u);
    EXPECT_EQ(m_trace.Count("Configuring the Serial Receiver connection."), static_cast<size_t>(sends));
    EXPECT_TRUE(m_trace.Contains("Configuration Failed - (GPSSerialRx)."));
  }
}

// No heartbeat has run, so the handler is still in its first state. The refusal is published by
// Serve itself, without waiting for a heartbeat, with status 5 and the text "ignored".
TEST_F(GPSSerialHandlerTest, RequestsWhileNotConnectedAreIgnored) {
  CPublishedMessages<CResponse> responses;
  auto request = std::make_shared<const CRequest>(CGPSSerialDeviceHandler::eRequestPositionLine, 0, 10000);
  PublishSharedRequest(request);
  CDeviceHandlerTestBench::Serve(*m_pHandler);
  ASSERT_EQ(responses.Count(), 1u);
  const auto* text = dynamic_cast<const CStringDiagnosticResponse*>(responses.WaitFor(1).get());
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->m_lStatus, 5);
  EXPECT_EQ(text->m_strText, "ignored");
}

TEST_F(GPSSerialHandlerTest, LineRequestsAnswerFromTheNextReport) {
  Connect();
  CPublishedMessages<CResponse> responses;
  struct Case {
    LONG kind;
    const char* status;
    const char* prefix;
  };
  const Case cases[] = {
      // 9 satellites of the position record, PDOP 2.5, the easting 1000 as the second coordinate.
      {CGPSSerialDeviceHandler::eRequestPositionLine, "waiting for next XJVQ", "GPSPOS:0000,000000000,09,"},
      {CGPSSerialDeviceHandler::eRequestDiagnosticsLine, "waiting for next diag XJVQ (GPSDIAG)", "GPSDIAG:L1OK,L2Bad,"},
  };
  // The collector keeps the answers of both cases, so the expected number is carried from one to
  // the next.
  size_t answered = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.prefix);
    PublishSharedRequest(std::make_shared<const CRequest>(c.kind, 0, 10000));
    CDeviceHandlerTestBench::Serve(*m_pHandler);
    EXPECT_TRUE(m_trace.Contains(c.status));
    // Shows that time alone does not answer the request: a heartbeat without a new report leaves
    // the count as it was.
    Beat();
    EXPECT_EQ(responses.Count(), answered);
    // The report supplies the content and the heartbeat after it completes the request, so the
    // answer is looked for only then.
    Deliver(ReportWithDiagnostics(5000, 1000, true));
    Beat();
    ASSERT_EQ(responses.Count(), ++answered);
    const auto* text = dynamic_cast<const CStringDiagnosticResponse*>(responses.WaitFor(answered).get());
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->m_lStatus, 30);
    EXPECT_EQ(text->m_strText.rfind(c.prefix, 0), 0u) << text->m_strText;
    if (c.kind == CGPSSerialDeviceHandler::eRequestPositionLine) {
      EXPECT_NE(text->m_strText.find(",2000,1000,50,2.5,"), std::string::npos) << text->m_strText;
    } else {
      // RSI present, link values 1, 2, 3 and the age 1.2 s, RTK, then the record's three counts.
      EXPECT_NE(text->m_strText.find("RSIOK,1,2,3,4,5,1.2s,RTK,9,1,0"), std::string::npos) << text->m_strText;
    }
  }
  // The position line waits up to 1300 ms for a report that carries the PDOP.
  PublishSharedRequest(std::make_shared<const CRequest>(CGPSSerialDeviceHandler::eRequestPositionLine, 0, 10000));
  // The reports delivered earlier did carry a PDOP, but they do not serve this request: the one at
  // 5200 has none and leaves it open. Once 1300 ms have passed, the one at 5400 is accepted
  // although it has none either.
  CDeviceHandlerTestBench::Serve(*m_pHandler);
  Deliver(ReportWithDiagnostics(5200, 1000, false));
  Beat();
  EXPECT_EQ(responses.Count(), answered);
  Beat(CGPSSerialDeviceHandler::kPositionLinePDOPWaitMs);
  Deliver(ReportWithDiagnostics(5400, 1000, false));
  Beat();
  EXPECT_EQ(responses.Count(), answered + 1);
}

TEST_F(GPSSerialHandlerTest, DiagnosticsLinesAreLoggedOncePerPeriod) {
  // The period is read from the handler's own copy of the settings, so the handler is built again
  // after the change. The old one goes first to free the port.
  m_pHandler.reset();
  m_settings.m_dwDiagnosticsPeriodMs = 1000;
  SetUp();
  Connect();
  // The sixth report comes exactly 1000 ms after the first and is logged, so a full period counts
  // as elapsed when it is reached, not only when it is exceeded.
  for (int i = 0; i < 6; ++i) {
    Deliver(ReportWithDiagnostics(5000 + 200 * i, 1000, true));
    Beat(200);
  }
  // Reports at 0, 200 .. 1000 ms: the first and the one a period later.
  EXPECT_EQ(m_trace.Count("GPSDIAG:L1OK,L2Bad,"), 2u);
  EXPECT_EQ(m_trace.Count("GPSPOS:"), 2u);
}

TEST_F(GPSSerialHandlerTest, AveragedPositionOverTheRequestedSeconds) {
  CPublishedMessages<CResponse> responses;
  // Without a connection the request ends at once, with no position.
  PublishSharedRequest(std::make_shared<const CRequest>(CGPSSerialDeviceHandler::eRequestAveragedPosition, 1, 10000));
  CDeviceHandlerTestBench::Serve(*m_pHandler);
  // The heartbeat ends the averaging. With no positions gathered, the hook still gets a result,
  // its coordinates set to the absent value 1e308.
  Beat();
  ASSERT_EQ(m_averaged.size(), 1u);
  EXPECT_EQ(m_averaged[0].second.m_position.x, 1e308);
  m_averaged.clear();
  Connect();
  PublishSharedRequest(std::make_shared<const CRequest>(CGPSSerialDeviceHandler::eRequestAveragedPosition, 1, 10000));
  CDeviceHandlerTestBench::Serve(*m_pHandler);
  // The mean is (1000 + 1001 + 1005) / 3 = 1002. The three reports bear the same GPS time and are
  // still counted one by one.
  const double eastings[] = {1000, 1001, 1005};
  for (const double easting : eastings) {
    Deliver(ReportWithDiagnostics(5000, easting, true));
    Beat(300);
  }
  EXPECT_TRUE(m_averaged.empty());
  // The three rounds took 900 ms, short of the requested second; these 200 ms make 1100 and let
  // the average out.
  Beat(200);
  ASSERT_EQ(m_averaged.size(), 1u);
  EXPECT_EQ(m_averaged[0].first, "GPSSerialRx ave");
  EXPECT_DOUBLE_EQ(m_averaged[0].second.m_position.x, 1002);
  EXPECT_DOUBLE_EQ(m_averaged[0].second.m_position.y, 2000);
  // One answer for the request made without a connection and one for this one.
  EXPECT_EQ(responses.Count(), 2u);
}

// An average that the framework cuts short (a manual restart, another request taking its place)
// still goes out with the positions gathered so far.
TEST_F(GPSSerialHandlerTest, AveragedPositionCutShortByTheFrameworkIsStillPublished) {
  // Averaging is asked for over 10 s but cut off after 600 ms, so the two positions gathered, 1000
  // and 1004, give 1002. The hook must be called once, and the answer must not claim that the
  // request was done.
  Connect();
  struct Case {
    const char* name;
    bool restart;
  };
  for (const Case c : {Case{"manual restart", true}, Case{"displaced by another request", false}}) {
    SCOPED_TRACE(c.name);
    m_averaged.clear();
    // A new collector for each case, so the first answer it holds belongs to this case's averaging
    // request.
    CPublishedMessages<CResponse> responses;
    PublishSharedRequest(
        std::make_shared<const CRequest>(CGPSSerialDeviceHandler::eRequestAveragedPosition, 10, 10000));
    CDeviceHandlerTestBench::Serve(*m_pHandler);
    for (const double easting : {1000.0, 1004.0}) {
      Deliver(ReportWithDiagnostics(5000, easting, true));
      Beat(300);
    }
    ASSERT_TRUE(m_averaged.empty());
    if (c.restart) {
      m_pHandler->StartManualRestart();
    } else {
      // Serving a second request while the averaging one is current makes the framework answer the
      // first, which is the other way an average gets cut short.
      PublishSharedRequest(std::make_shared<const CRequest>(CGPSSerialDeviceHandler::eRequestPositionLine, 0, 10000));
      CDeviceHandlerTestBench::Serve(*m_pHandler);
    }
    ASSERT_EQ(m_averaged.size(), 1u);
    EXPECT_EQ(m_averaged[0].first, "GPSSerialRx ave");
    EXPECT_DOUBLE_EQ(m_averaged[0].second.m_position.x, 1002);
    const auto answer = responses.WaitFor(1);
    ASSERT_TRUE(answer);
    EXPECT_NE(answer->m_lStatus, eResponseDone);
    // The restart dropped the connection, and the second case needs it to gather positions.
    if (c.restart) Connect();
  }
}

TEST_F(GPSSerialHandlerTest, SilenceWhileConnectedReconnectsWithoutTheAppFile) {
  Connect();
  // One tick past the 10000 ms of silence. The state in the message, 6, is eConnected. The exact
  // match on the next line shows that the ident request goes out alone, while a first start sends
  // the APPFILE ahead of it.
  Beat(CGPSSerialDeviceHandler::kNoDataReconnectMs + 1);
  EXPECT_TRUE(m_trace.Contains("No data received for 10 seconds - attempting to reconnect State=6"));
  EXPECT_EQ(Types(Sent(1)), std::vector<BYTE>{CGPSSerialDeviceHandler::kIdentRequest});
}

TEST(GPSSerialHandlerSummaries, StatusSummaryEvery2000MsAndDataLinkWithItsRecord) {
  struct Case {
    const char* name;
    bool two;
    BYTE satellites[2];
    uint16_t pdop[2];
    uint16_t lastSensor;
  };
  // PDOP 2.5; the attitude record carries 7 satellites and PDOP 1.7; accuracy values 1, 2, 3, 1023.
  const Case cases[] = {{"one receiver", false, {9, 9}, {25, 25}, 1023},
                        {"two receivers", true, {9, 7}, {25, 17}, 4095}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CDeviceHandlerTestBench bench;
    std::vector<SGPSReceiverStatusSummary> summaries;
    std::vector<int> links;
    SGPSSerialHooks hooks;
    hooks.statusSummary = [&](const SGPSReceiverStatusSummary& s) { summaries.push_back(s); };
    hooks.dataLink = [&](int quality, int) { links.push_back(quality); };
    SGPSSerialSettings settings;
    settings.m_bTwoReceivers = c.two;
    CGPSSerialDeviceHandler handler(nullptr, settings, hooks, false);
    for (int i = 0; i < 12; ++i) {
      xjvq_testing::ReportBuilder report;
      report.PositionTime(5000 + 200 * i, 9).Zone(1, 2, 3).Velocity().PDOP(2.5f).Attitude(5000 + 200 * i);
      report.U8(0xC0).U8(1).U8(2).U8(3).U8(0xFF).End(eXJVQAccuracyStats);
      // A data-link record in every other report.
      if (i % 2 == 0) report.Zeros(17).End(eXJVQMasterDiagnostics);
      // Only the first page is fed, so the records above have to fit on one page; a report that
      // grew beyond it would be cut off.
      const std::string bytes = Frame(report.Pages()[0]);
      handler.FeedForTesting(reinterpret_cast<const BYTE*>(bytes.data()), bytes.size());
      handler.ProcessReceivedData(bench.m_clock.Now());
      bench.m_clock.Advance(200);
    }
    // Reports over 2200 ms: summaries at 0 and 2000 ms; data-link records at 0, 400 .. 2000 ms,
    // published at most every 450 ms: 0, 800, 1600.
    ASSERT_EQ(summaries.size(), 2u);
    EXPECT_EQ(links.size(), 3u);
    // The second summary is the one checked, published at 2000 ms from reports that had been
    // arriving steadily.
    const SGPSReceiverStatusSummary& s = summaries[1];
    EXPECT_EQ(s.m_abSatellites[0], c.satellites[0]);
    EXPECT_EQ(s.m_abSatellites[1], c.satellites[1]);
    EXPECT_EQ(s.m_awPDOPx10[0], c.pdop[0]);
    EXPECT_EQ(s.m_awPDOPx10[1], c.pdop[1]);
    EXPECT_EQ(s.m_awSensorValues[0], 1);
    EXPECT_EQ(s.m_awSensorValues[3], c.lastSensor);
  }
}

TEST(GPSSerialSettingsFromTheStore, ReadWithTheDiagnosticsPeriodInMilliseconds) {
  CTemporaryHive hive;
  CRegistry registry;
  registry.BuildSections(24, false);
  registry.ValidateEntries(false);
  // The settings are read through this global pointer, which refers to a local object. It is
  // therefore set back to null at the end, before the registry goes out of scope.
  SetApplicationRegistry(&registry);
  const SGPSSerialSettings defaults = ReadGPSSerialSettings(25, "\\Data");
  EXPECT_EQ(defaults.m_nBaudRateCode, 5);
  EXPECT_EQ(defaults.m_dwAccuracyMaxAgeMs, 1500u);
  EXPECT_EQ(defaults.m_dwDiagnosticsPeriodMs, 0u);
  EXPECT_EQ(defaults.m_nMachineType, 25);
  EXPECT_EQ(defaults.m_strDataFolder, "\\Data");
  registry.GetCommonApplicationRegKey()->SetByte(regid::CommonApplication::RcvrPortBaudRate, 7, eLogNever);
  registry.GetGPSRegKey()->SetULong(regid::GPS::GPSAccuracyErrorStatsMaxMillisecAge, 900, eLogNever);
  registry.GetGPSRegKey()->SetLong(regid::GPS::GPSDiagnosticsLoggingFrequencyInSeconds, 30, eLogNever);
  // 30 seconds come back as 30000 ms; the other two values are passed on as stored.
  SGPSSerialSettings read = ReadGPSSerialSettings(0, "");
  EXPECT_EQ(read.m_nBaudRateCode, 7);
  EXPECT_EQ(read.m_dwAccuracyMaxAgeMs, 900u);
  EXPECT_EQ(read.m_dwDiagnosticsPeriodMs, 30000u);
  // The largest period in seconds does not wrap the tick.
  registry.GetGPSRegKey()->SetLong(regid::GPS::GPSDiagnosticsLoggingFrequencyInSeconds, 2147483647, eLogNever);
  // 2147483647 s times 1000 does not fit in a DWORD, so the result is held at 0x7FFFFFFF.
  EXPECT_EQ(ReadGPSSerialSettings(0, "").m_dwDiagnosticsPeriodMs, 0x7FFFFFFFu);
  SetApplicationRegistry(nullptr);
}

// A port that hands out the bytes given to it once.
class CQueuedPort : public CGPSBytePort {
 public:
  // Simulated unless told otherwise, so a handler on this port needs no ident exchange. There is
  // no line behind it either: both line calls fail.
  explicit CQueuedPort(EGPSPortKind kind = EGPSPortKind::eSimulated) : m_kind(kind) {}
  bool IsOpen() const override { return true; }
  EGPSPortKind GetKind() const override { return m_kind; }
  // Takes at most `capacity` bytes from the front and returns 0 at once when the queue is empty.
  // As it does not block, Unblock has nothing to do.
  size_t Read(BYTE* buffer, size_t capacity) override {
    std::lock_guard<std::mutex> guard(m_lock);
    const size_t n = std::min(capacity, m_bytes.size());
    std::memcpy(buffer, m_bytes.data(), n);
    m_bytes.erase(0, n);
    return n;
  }
  // Accepts the whole count and drops the bytes, so the handler sees its sends succeed.
  bool Write(const BYTE*, size_t count, size_t* written) override {
    *written = count;
    return true;
  }
  bool GetLine(SGPSLineSettings*) const override { return false; }
  bool SetLine(const SGPSLineSettings&) override { return false; }
  void Unblock() override {}
  void Give(const std::string& bytes) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_bytes += bytes;
  }

 private:
  const EGPSPortKind m_kind;
  // Guards m_bytes, which the test fills through Give while the handler's receive thread may be
  // reading.
  std::mutex m_lock;
  std::string m_bytes;
};

// A port that also keeps the frames the handler wrote.
class CWrittenPort : public CQueuedPort {
 public:
  // The bytes go through a packetizer, so the test gets whole packets back however the handler
  // splits its writes.
  bool Write(const BYTE* data, size_t count, size_t* written) override {
    m_written.AddBytes(data, count);
    *written = count;
    return true;
  }
  // Takes the frames out as it returns them; a second call gives only what was written since.
  // There is no lock, so it suits handlers without a receive thread.
  std::vector<CDataCollectorPacket> Frames() {
    std::vector<CDataCollectorPacket> frames;
    CDataCollectorPacket packet;
    while (m_written.FindValidPacket(&packet)) frames.push_back(packet);
    return frames;
  }
  CPacketizer m_written;
};

// The first report is announced (0xA6: 0xFF, 3, then the value 0) only when the program says its
// second-receiver state and device list allow it, and at most once; a later report never is.
TEST(GPSSerialHandlerFirstReport, AnnouncedOnlyWhenTheProgramAllowsIt) {
  struct Case {
    const char* name;
    std::function<bool()> announce;
    size_t notices;
  };
  const Case cases[] = {{"no answer from the program", nullptr, 0},
                        {"second receiver busy or device mode 1", [] { return false; }, 0},
                        {"second-receiver state 0, device mode 0 or 2", [] { return true; }, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CDeviceHandlerTestBench bench;
    SGPSSerialHooks hooks;
    hooks.announceFirstReport = c.announce;
    auto port = std::make_unique<CWrittenPort>();
    // Taken before the port moves into the handler, and used only while that handler exists.
    CWrittenPort* written = port.get();
    CGPSSerialDeviceHandler handler(std::move(port), {}, hooks, false);
    // Two reports are sent so that the allowed case can show its limit: the program would answer
    // yes again, yet one notice is expected.
    for (uint32_t time : {5000u, 5200u}) {
      xjvq_testing::ReportBuilder report;
      report.PositionTime(time).Zone(1, 2, 3).Velocity();
      const std::string bytes = Frame(report.Pages()[0]);
      handler.FeedForTesting(reinterpret_cast<const BYTE*>(bytes.data()), bytes.size());
      handler.ProcessReceivedData(bench.m_clock.Now());
    }
    // Picks out the notices by type, so other packets the handler may write do not disturb the
    // count.
    std::vector<CDataCollectorPacket> notices;
    for (const auto& frame : written->Frames())
      if (frame.m_bType == CGPSSerialDeviceHandler::kStatusResponse) notices.push_back(frame);
    ASSERT_EQ(notices.size(), c.notices);
    if (c.notices == 0) continue;
    EXPECT_EQ(std::vector<BYTE>(notices[0].m_abData, notices[0].m_abData + notices[0].m_bLength),
              (std::vector<BYTE>{0xFF, 3, 0, 0}));
  }
}

TEST(GPSSerialHandlerTrainingFrames, SimulatedSensorValuesOnlyFromASimulatedPortOfAnExcavator) {
  struct Case {
    const char* name;
    EGPSPortKind kind;
    int machineType;
    size_t frames;
  };
  // Both conditions are needed: only a simulated port together with machine type 25 gives frames;
  // changing either one gives none.
  const Case cases[] = {{"simulated excavator", EGPSPortKind::eSimulated, 25, 4},
                        {"simulated dozer", EGPSPortKind::eSimulated, 23, 0},
                        {"GPS server", EGPSPortKind::eNetwork, 25, 0},
                        {"serial line", EGPSPortKind::eSerialLine, 25, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CDeviceHandlerTestBench bench;
    std::vector<std::pair<DWORD, std::vector<BYTE>>> frames;
    SGPSSerialHooks hooks;
    hooks.trainingFrame = [&](DWORD id, const BYTE data[4]) {
      frames.emplace_back(id, std::vector<BYTE>(data, data + 4));
    };
    SGPSSerialSettings settings;
    settings.m_nMachineType = c.machineType;
    CGPSSerialDeviceHandler handler(std::make_unique<CQueuedPort>(c.kind), settings, hooks, false);
    xjvq_testing::ReportBuilder report;
    // Each 16-bit value becomes one frame with its low byte first. 0x0102 ends up as 0x02, 0x01 in
    // the last two bytes, whereas 0x0708 in the fourth frame sits one place earlier, followed by a
    // zero.
    report.PositionTime(5000).Zone(1, 2, 3).Velocity().U16(0x0102).U16(0x0304).U16(0x0506).U16(0x0708).End(
        eXJVQSimulatedSensors);
    const std::string bytes = Frame(report.Pages()[0]);
    handler.FeedForTesting(reinterpret_cast<const BYTE*>(bytes.data()), bytes.size());
    handler.ProcessReceivedData(bench.m_clock.Now());
    ASSERT_EQ(frames.size(), c.frames);
    if (c.frames == 0) continue;
    EXPECT_EQ(frames[0].first, 0x1555555Du);
    EXPECT_EQ(frames[0].second, (std::vector<BYTE>{4, 0, 0x02, 0x01}));
    EXPECT_EQ(frames[3].first, 0x155555C3u);
    EXPECT_EQ(frames[3].second, (std::vector<BYTE>{4, 0x08, 0x07, 0}));
  }
}

// A port that also keeps the events handed to it.
class CEventPort : public CQueuedPort {
 public:
  // Notes the events in the order they arrive; the test compares the complete list, so one that is
  // lost or doubled would show.
  void OnEvent(int code, unsigned parameter) override { m_events.emplace_back(code, parameter); }
  std::vector<std::pair<int, unsigned>> m_events;
};

TEST(GPSSerialHandlerEvents, Event62StartsWatchingTheUpgradeAndEveryEventReachesThePort) {
  CTraceCapture trace;
  CDeviceHandlerTestBench bench;
  std::vector<std::pair<int, unsigned>> raised;
  SGPSSerialHooks hooks;
  hooks.applicationEvent = [&](int code, unsigned value) { raised.emplace_back(code, value); };
  auto port = std::make_unique<CEventPort>();
  CEventPort* events = port.get();
  CGPSSerialDeviceHandler handler(std::move(port), {}, hooks, false);
  // An event other than 62 is passed to the port but must not start the watch.
  handler.OnApplicationEvent(5, 7);
  EXPECT_FALSE(handler.IsMonitoringUpgrade());
  handler.OnApplicationEvent(62);
  EXPECT_TRUE(handler.IsMonitoringUpgrade());
  EXPECT_EQ(events->m_events, (std::vector<std::pair<int, unsigned>>{{5, 7}, {62, 0}}));
  // The upgrade's progress is now expected; its end stops the watch.
  raised.clear();
  // The lengths are given explicitly because the second string holds a zero byte, at which an
  // ordinary literal would end. Sub-type 1 is raised as event 65 with its value 0x28; sub-type 3
  // is raised as 63 and ends the watch.
  const std::string progress = Frame(CGPSSerialDeviceHandler::kSlaveUpgradeStatus, std::string("\x01\x28", 2)) +
                               Frame(CGPSSerialDeviceHandler::kSlaveUpgradeStatus, std::string("\x03\x00", 2));
  handler.FeedForTesting(reinterpret_cast<const BYTE*>(progress.data()), progress.size());
  handler.ProcessReceivedData(bench.m_clock.Now());
  EXPECT_FALSE(trace.Contains("while not monitoring upgrade"));
  EXPECT_EQ(raised, (std::vector<std::pair<int, unsigned>>{{65, 0x28}, {63, 0}}));
  EXPECT_FALSE(handler.IsMonitoringUpgrade());
}

TEST(GPSSerialHandlerWake, TheReceiveThreadsEventDrainsOnTheIOManagerThreadWithoutAHeartbeat) {
  CDeviceHandlerTestBench bench;
  auto port = std::make_unique<CQueuedPort>();
  CQueuedPort* queued = port.get();
  // Counted in the hook and read by the test after the wait has ended; a count of 0 there means
  // that the watchdog, not a position, ended the wait.
  std::atomic<int> positions{0};
  SGPSSerialHooks hooks;
  hooks.position = [&](const CGPSPositionData&) {
    ++positions;
    // Ends the endless wait below as soon as the position has arrived.
    bench.m_thread.Interrupt();
  };
  // Taken before the handler exists, so the count can be checked both while it lives and after it
  // has withdrawn its entries.
  const size_t before = bench.m_thread.GetProxyWaitSet().GetCount();
  {
    // Built with the default last argument, so the receive thread runs and picks up the queued
    // bytes by itself.
    CGPSSerialDeviceHandler handler(std::move(port), SGPSSerialSettings{}, hooks);
    // The handler itself (the framework's message queue) and its receive thread's event.
    EXPECT_EQ(bench.m_thread.GetProxyWaitSet().GetCount(), before + 2);
    xjvq_testing::ReportBuilder report;
    report.PositionTime(5000).Zone(1000, 2000, 50).Velocity();
    queued->Give(Frame(report.Pages()[0]));
    // A safety net: the wait ends after 10 s of real time even if nothing wakes it.
    std::mutex lock;
    std::condition_variable ended;
    bool done = false;
    // Waits on a condition and does not simply sleep, so that a passing test need not sit out the
    // 10 s.
    std::thread watchdog([&] {
      std::unique_lock<std::mutex> held(lock);
      ended.wait_for(held, std::chrono::seconds(10), [&] { return done; });
      bench.m_thread.Interrupt();
    });
    // The test calls neither ProcessReceivedData nor a heartbeat, so a position can come about
    // only through the receive thread's event in the wait set.
    bench.m_thread.WaitAndProcessMessages(INFINITE);
    {
      // The flag is set under the lock and the thread is notified and joined afterwards, before
      // the checks. A thread object destroyed while still joinable would end the program.
      std::lock_guard<std::mutex> held(lock);
      done = true;
    }
    ended.notify_all();
    watchdog.join();
    EXPECT_EQ(positions.load(), 1);
  }
  EXPECT_EQ(bench.m_thread.GetProxyWaitSet().GetCount(), before);
}

TEST(GPSSerialHandlerTeardown, StuckReceiveThreadIsUnblockedAndJoinedBeforeThePortGoes) {
  CTraceCapture trace;
  CDeviceHandlerTestBench bench;
  {
    // The inner block makes the handler's destruction happen before the checks that follow it.
    CGPSSerialDeviceHandler handler(std::make_unique<port_testing::CStuckBytePort>(), SGPSSerialSettings{},
                                    SGPSSerialHooks{});
    // Teardown must meet a read that is already stuck; if the block ended earlier, the thread
    // might stop in time and the timeout would go untested.
    ASSERT_TRUE(host::testing::Eventually([] { return port_testing::CStuckBytePort::IsReading(); }, 2000));
  }
  // The port is gone by now, which is why the question goes to the class and not to an object.
  // False means that the stuck read has returned.
  EXPECT_FALSE(port_testing::CStuckBytePort::IsReading());
  EXPECT_TRUE(trace.Contains("CGPSSerialDeviceHandler: GPSSerialWorker Thread timed out on Die() request."));
}

// Built with an explicit length, so zero bytes inside the data are kept and compared.
std::string DataOf(const CDataCollectorPacket& packet) {
  return std::string(reinterpret_cast<const char*>(packet.m_abData), packet.m_bLength);
}

// A start sends the 13-byte APPFILE and then the ident request; the static and kinematic
// request and both resets send their fixed data.
TEST_F(GPSSerialHandlerTest, FixedPacketsOfTheStartAndTheRequests) {
  // Connects by hand and not through Connect, because Connect would discard the two start packets
  // that are checked here.
  Beat();
  const auto start = Sent(2);
  ASSERT_EQ(start.size(), 2u);
  EXPECT_EQ(start[0].m_bType, CGPSSerialDeviceHandler::kAppFile);
  EXPECT_EQ(DataOf(start[0]), std::string("\x00\x00\x00\x03\x00\x01\x00\x07\x04\x00\x00\x00\x00", 13));
  EXPECT_EQ(start[1].m_bType, CGPSSerialDeviceHandler::kIdentRequest);
  EXPECT_EQ(start[1].m_bLength, 0);
  Deliver(Frame(CGPSSerialDeviceHandler::kIdentResponse, kIdent));
  Beat();
  Sent(1);
  Deliver(std::string(1, static_cast<char>(kPacketAck)));
  Beat();

  struct Case {
    LONG kind;
    LONG argument;
    BYTE type;
    std::string data;
  };
  // Explicit lengths keep the zero bytes. In the reset strings the escape ends before the R, which
  // is no hexadecimal digit, so the text stays intact and the total is 2 + 5 = 7 bytes.
  for (const Case& c : {Case{1, 0, CGPSSerialDeviceHandler::kStaticKinematic, std::string("\x01\x00", 2)},
                        Case{1, 1, CGPSSerialDeviceHandler::kStaticKinematic, std::string("\x02\x00", 2)},
                        Case{31, 0, CGPSSerialDeviceHandler::kReset, std::string("\xFF\x00RESET", 7)},
                        Case{32, 0, CGPSSerialDeviceHandler::kReset, std::string("\xFF\x03RESET", 7)}}) {
    SCOPED_TRACE(c.kind * 10 + c.argument);
    PublishSharedRequest(std::make_shared<const CRequest>(c.kind, c.argument, 30000));
    CDeviceHandlerTestBench::Serve(*m_pHandler);
    const auto sent = Sent(1);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].m_bType, c.type);
    EXPECT_EQ(DataOf(sent[0]), c.data);
    // Both resets are acknowledged here before the loop moves on, so the hard reset finds the
    // connection restored after the soft one.
    if (c.kind >= 31) {
      Deliver(std::string(1, static_cast<char>(kPacketAck)));
      Beat();
    }
    // Lets go of the request just checked, so the next one is served on its own and not as the
    // successor of an open request.
    m_pHandler->ClearCurrentRequest();
  }
}

// Ident texts: the product gives the type code and what the program is told, the version field
// the major and minor numbers.
TEST_F(GPSSerialHandlerTest, IdentProductsAndVersions) {
  struct Case {
    const char* text;
    bool ok;
    int type;
    int major;
    int minor;
  };
  // The minor number is the digits after the dot read as a whole number: 12.5 gives 5, just as
  // 3.20 gives 20. The second text has a version field with no number in it and is refused.
  for (const Case& c : {Case{"PRODUCT,KJ205;PORT,1,38400,38400,8,1,N,F;VERSION,12.5,X;", true, 10, 12, 5},
                        Case{"PRODUCT,KJSERIES;PORT,1,38400,38400,8,1,N,F;VERSION;", false, 0, 0, 0}}) {
    SCOPED_TRACE(c.text);
    const bool ok = m_pHandler->ParseIdent(c.text);
    EXPECT_EQ(ok, c.ok);
    if (!c.ok) continue;
    EXPECT_EQ(m_pHandler->GetReceiverTypeCode(), c.type);
    EXPECT_EQ(m_pHandler->GetVersionMajor(), c.major);
    EXPECT_EQ(m_pHandler->GetVersionMinor(), c.minor);
  }
  // Identified through the connection, each product tells the program its kind.
  m_kinds.clear();
  Beat();
  Sent(2);
  Deliver(Frame(CGPSSerialDeviceHandler::kIdentResponse, "PRODUCT,KJ205;PORT,1,38400,38400,8,1,N,F;VERSION,1.0,X;"));
  Beat();
  EXPECT_EQ(m_kinds, std::vector<int>{2});
}

// An odd-parity port field sets the line to odd parity; the break sequence's APPFILE carries
// the configured baud rate code, and the line goes back to that code's rate without parity.
TEST_F(GPSSerialHandlerTest, ParityLettersAndTheBreakSequenceAppFile) {
  SGPSLineSettings line;
  // The 0 stands in the skipped place and has no effect on the rate. Odd parity is set here first
  // so that its removal at the end of the test can be seen.
  ASSERT_TRUE(m_pHandler->ParseAndSetPortSettings("PORT,1,0,38400,8,1,O,F"));
  ASSERT_TRUE(m_pPort->GetLine(&line));
  EXPECT_EQ(line.m_bParity, ODDPARITY);

  Beat();
  Sent(2);
  Beat(2001);
  ASSERT_EQ(m_pHandler->GetState(), CGPSSerialDeviceHandler::eBreakHeld);
  Beat(501);
  ASSERT_EQ(m_pHandler->GetState(), CGPSSerialDeviceHandler::eWaitBreakResponse);
  // The answer names 9600 and even parity, unlike the settings, so the checks below can tell which
  // of the two the line finally follows.
  Deliver(Frame(CGPSSerialDeviceHandler::kIdentResponse, "PRODUCT,KJSERIES;PORT,1,0,9600,8,1,E,F;VERSION,3.20,X;"));
  Beat();
  EXPECT_EQ(m_pHandler->GetState(), CGPSSerialDeviceHandler::eSettle);
  const auto sent = Sent(1);
  ASSERT_FALSE(sent.empty());
  EXPECT_EQ(sent.back().m_bType, CGPSSerialDeviceHandler::kAppFile);
  // The eleventh byte, 5, is the default baud rate code, the same code that puts the line at 38400
  // below.
  EXPECT_EQ(DataOf(sent.back()),
            std::string("\x00\x00\x00\x03\x00\x01\x00\x02\x06\x00\x05\x00\x00\x00\x00\x07\x04\x00\x00\x00\x00", 21));
  ASSERT_TRUE(m_pPort->GetLine(&line));
  EXPECT_EQ(line.m_dwBaudRate, 38400u);
  EXPECT_EQ(line.m_bParity, NOPARITY);
}

// An empty position has every coordinate absent and moves the output time on by 200 ms.
TEST_F(GPSSerialHandlerTest, EmptyPositionsStepTheOutputTime) {
  // The difference is measured so that the starting value does not matter. Both calls use the same
  // tick, so the 400 ms come from two fixed steps of 200 and not from the clock.
  const DWORD before = m_pHandler->GetOutputTime();
  m_pHandler->PublishEmptyPosition(m_bench.m_clock.Now());
  m_pHandler->PublishEmptyPosition(m_bench.m_clock.Now());
  EXPECT_EQ(m_pHandler->GetOutputTime() - before, 400u);
  ASSERT_FALSE(m_positions.empty());
  EXPECT_EQ(m_positions.back().m_position.x, 1e308);
  EXPECT_EQ(m_positions.back().m_position.z, 1e308);
}

// The receiver's own upgrade notice starts the watch and raises event 62; sub-type 2 raises 66
// with its value, 4 raises 64 and ends the watch; an unknown sub-type is logged, and progress
// while not watching is logged but still raised.
TEST(GPSSerialHandlerEvents, SlaveUpgradeNoticeAndTheOtherProgressSubTypes) {
  CTraceCapture trace;
  CDeviceHandlerTestBench bench;
  std::vector<std::pair<int, unsigned>> raised;
  SGPSSerialHooks hooks;
  hooks.applicationEvent = [&](int code, unsigned value) { raised.emplace_back(code, value); };
  // Building the handler already raises event 9, which is checked and then cleared so that the
  // later lists hold only what the packets cause.
  CGPSSerialDeviceHandler handler(std::make_unique<CEventPort>(), {}, hooks, false);
  EXPECT_EQ(raised, (std::vector<std::pair<int, unsigned>>{{9, 0}})) << "recording starts off";
  raised.clear();
  auto feed = [&](const std::string& bytes) {
    handler.FeedForTesting(reinterpret_cast<const BYTE*>(bytes.data()), bytes.size());
    handler.ProcessReceivedData(bench.m_clock.Now());
  };
  feed(Frame(CGPSSerialDeviceHandler::kSlaveUpgradeStatus, std::string("\x02\x11", 2)));
  EXPECT_TRUE(trace.Contains("Slave f/w upgrade status message received while not monitoring upgrade."));
  EXPECT_EQ(raised, (std::vector<std::pair<int, unsigned>>{{66, 0x11}}));
  raised.clear();
  // A packet without data is enough to start the watch; it is raised as event 62 with parameter 0.
  feed(Frame(CGPSSerialDeviceHandler::kSlaveUpgradeStarted, std::string()));
  EXPECT_TRUE(handler.IsMonitoringUpgrade());
  // Sub-type 7 is only logged. The list at the end, with 62 and 64 and nothing between them,
  // confirms that no event was raised for it.
  feed(Frame(CGPSSerialDeviceHandler::kSlaveUpgradeStatus, std::string("\x07\x00", 2)));
  EXPECT_TRUE(trace.Contains("Unknown type of Rx Slave f/w upgrade status info received"));
  feed(Frame(CGPSSerialDeviceHandler::kSlaveUpgradeStatus, std::string("\x04\x00", 2)));
  EXPECT_FALSE(handler.IsMonitoringUpgrade());
  EXPECT_EQ(raised, (std::vector<std::pair<int, unsigned>>{{62, 0}, {64, 0}}));
}

}  // namespace
}  // namespace extras
