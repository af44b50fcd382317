/*
 * Checks the numbering, both players and the playback port, first on byte vectors built in memory,
 * then on files below a temporary root, and at last with handlers behind the port. The helpers
 * make framed reports and tick records whose times are known, so a test can state at which elapsed
 * millisecond data must appear. In the handler tests, bytes go from the port through PumpPort or a
 * receive thread into the handler, ProcessReceivedData works them off, and hooks collect the
 * positions. Time there is moved by advancing the bench clock.
 */
#include "Kelvor/extras/StreamRecording.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "Kelvor/extras/GPSSerialDeviceHandler.h"
#include "Kelvor/extras/testing/XJVQReportBuilder.h"
#include "Kelvor/machine/testing/MachineTestRegistry.h"
#include "Kelvor/position/CalculatorFactory.h"
#include "Kelvor/position/testing/MeasuredDozerBlade.h"
#include "NavigationEngineLib/testing/FakeVerticalGuidanceMachine.h"
#include "SharedLib/position/MachinePosition.h"
#include "SharedLib/testing/PublishedMessages.h"
#include "SharedLib/testing/TraceCapture.h"
#include "devices/testing/DeviceHandlerTestBench.h"
#include "devices/testing/J1939DeviceHandlerTestBench.h"
#include "host/file/testing/TempRoot.h"
#include "host/testing/Eventually.h"
#include "settings/schema/MachineSections.h"

namespace extras {
namespace {

std::vector<BYTE> Frame(const CDataCollectorPacket& packet) {
  BYTE frame[CDataCollectorPacket::kMaxData + CDataCollectorPacket::kFrameOverhead];
  const int n = packet.ToFrame(frame);
  return std::vector<BYTE>(frame, frame + n);
}

// The framed pages of one report at that GPS time, with an easting to tell the reports apart.
std::vector<BYTE> ReportFrames(uint32_t timeMs, double easting, BYTE transmission = 1) {
  xjvq_testing::ReportBuilder report;
  // PositionTime has to come first: the player looks for the report time in the record that heads
  // the first page. Reports that differ just in easting and time have the same layout, so they
  // come out equally long.
  report.PositionTime(timeMs).Zone(easting, 2000, 50).Velocity();
  std::vector<BYTE> bytes;
  for (const auto& page : report.Pages(transmission)) {
    const auto frame = Frame(page);
    bytes.insert(bytes.end(), frame.begin(), frame.end());
  }
  return bytes;
}

// The data folder below a temporary system root.
class StreamFilesTest : public host::testing::CTempRootTest {
 protected:
  void SetUp() override {
    CTempRootTest::SetUp();
    MakeFolder("Data");
  }
  const std::string m_strData = "\\Data";
};

TEST_F(StreamFilesTest, RecordNumberIsOneAboveTheHighestOfAnyKindAndNoneWhenTheSetIsFull) {
  struct Case {
    std::vector<const char*> files;
    int next;
  };
  // In the third case GPSRecordabc matches a pattern but has no number, and GPSRecord040.txt has
  // the wrong extension, so 12 is the highest and 13 comes next. 998 still leaves 999 free as the
  // last usable number.
  const Case cases[] = {
      {{}, 0},
      {{"GPSRecord004.xjvq", "CANRecord007.can"}, 8},
      {{"QYJRecord012.qyj", "GPSRecordabc.xjvq", "GPSRecord040.txt", "notes.txt"}, 13},
      {{"CANRecord998.can"}, 999},
      // 999 taken: a further recording would overwrite it.
      {{"GPSRecord001.xjvq", "GPSRecord999.xjvq"}, kNoRecordNumber},
  };
  for (const Case& c : cases) {
    CTraceCapture trace;
    // Folder and trace start afresh for each case; a file left from the case before could raise
    // the number, and an old message would satisfy the trace check.
    std::filesystem::remove_all(Host("Data"));
    MakeFolder("Data");
    for (const char* name : c.files) WriteHost(std::string("Data/") + name);
    EXPECT_EQ(NextRecordNumber(m_strData), c.next) << (c.files.empty() ? "empty" : c.files.back());
    EXPECT_EQ(trace.Contains("record number 999 is taken"), c.next == kNoRecordNumber);
  }
  EXPECT_EQ(GPSRecordFileName(m_strData, 7), "\\Data\\GPSRecord007.xjvq");
  EXPECT_EQ(QYJRecordFileName(m_strData, 42), "\\Data\\QYJRecord042.qyj");
}

TEST(XJVQPlayer, HandsOutPacketsByTheirReportTime) {
  std::vector<BYTE> file = ReportFrames(5000, 1);
  const auto later = ReportFrames(6000, 2);
  file.insert(file.end(), later.begin(), later.end());
  // A checksum spoilt on the card is framed anew.
  file[file.size() - 2] ^= 0xFF;
  CXJVQPlayer player(file);
  BYTE out[300];
  const int first = player.NextPacket(0, out, sizeof out);
  EXPECT_EQ(first, static_cast<int>(later.size()));
  EXPECT_EQ(std::vector<BYTE>(out, out + first), std::vector<BYTE>(file.begin(), file.begin() + first));
  // The reports lie 1000 ms apart, so 999 must yield nothing and leave the packet in place for the
  // call at 1000.
  EXPECT_EQ(player.NextPacket(999, out, sizeof out), 0);
  EXPECT_EQ(player.NextPacket(1000, out, sizeof out), static_cast<int>(later.size()));
  EXPECT_EQ(std::vector<BYTE>(out, out + later.size()), later);
  EXPECT_TRUE(player.IsAtEnd());
  player.Rewind();
  EXPECT_EQ(player.NextPacket(0, out, sizeof out), first);
}

TEST(XJVQPlayer, LaterPagesGoWithTheirReport) {
  xjvq_testing::ReportBuilder report;
  // 300 filler bytes cannot fit one page, whose length field is a single byte, so the report runs
  // over into pages that do not carry the report time at their head.
  report.PositionTime(5000).Zone(1, 2, 3).Velocity().Zeros(300);
  report.U8(0).End(99);
  std::vector<BYTE> file;
  for (const auto& page : report.Pages()) {
    const auto frame = Frame(page);
    file.insert(file.end(), frame.begin(), frame.end());
  }
  ASSERT_GT(report.Pages().size(), 1u);
  CXJVQPlayer player(file);
  BYTE out[300];
  size_t handed = 0;
  while (const int n = player.NextPacket(0, out, sizeof out)) handed += static_cast<size_t>(n);
  // Elapsed stays 0 throughout, so the sum reaches the file size only if the follow-on pages take
  // the first page's time. A page held back would return 0 and end the loop early.
  EXPECT_EQ(handed, file.size());
}

TEST(XJVQPlayer, CutOrShortPacketsEndTheFile) {
  const auto whole = ReportFrames(5000, 1);
  struct Case {
    const char* name;
    std::vector<BYTE> tail;
  };
  std::vector<BYTE> cut(whole.begin(), whole.end() - 1);
  std::vector<BYTE> header(whole.begin(), whole.begin() + 3);
  // A complete frame with 9 data bytes, so it is the minimum of 10 that stops it and not the end
  // of the file. The 3-byte header ends before the length byte, which the player then takes as 0.
  CDataCollectorPacket tiny(kXJVQPacketType, 9);
  const Case cases[] = {{"cut by the end", cut}, {"header only", header}, {"length below 10", Frame(tiny)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<BYTE> file = whole;
    file.insert(file.end(), c.tail.begin(), c.tail.end());
    CXJVQPlayer player(file);
    BYTE out[300];
    EXPECT_EQ(player.NextPacket(0, out, sizeof out), static_cast<int>(whole.size()));
    // An elapsed time of 100000 rules out a packet that is merely not due yet, so this 0 comes
    // from the damaged tail. The player must also stand at its end, or a caller would go on
    // waiting for the tail.
    EXPECT_EQ(player.NextPacket(100000, out, sizeof out), 0);
    EXPECT_TRUE(player.IsAtEnd());
  }
}

TEST(XJVQPlayer, PacketLargerThanTheBufferIsSkipped) {
  CTraceCapture trace;
  auto file = ReportFrames(5000, 1);
  const size_t size = file.size();
  // Same report time as the first, so it is due at elapsed 0 even though the first was dropped.
  // The easting of 2 shows which of the two came out.
  const auto second = ReportFrames(5000, 2);
  file.insert(file.end(), second.begin(), second.end());
  CXJVQPlayer player(file);
  std::vector<BYTE> out(size + 8, 0xAA);
  // The buffer is declared one byte too short. The byte at size - 1 lies just past that limit and
  // must keep its 0xAA.
  EXPECT_EQ(player.NextPacket(0, out.data(), size - 1), 0);
  EXPECT_TRUE(trace.Contains("CXJVQPlayer: Output buffer too small"));
  EXPECT_EQ(out[size - 1], 0xAA);
  EXPECT_EQ(player.NextPacket(0, out.data(), out.size()), static_cast<int>(size));
  EXPECT_EQ(std::vector<BYTE>(out.begin(), out.begin() + size), second);
}

std::vector<BYTE> QYJRecord(uint32_t tick, const std::vector<BYTE>& bytes) {
  // Low byte first: a tick of 10000 is stored as 10 27 00 00 and a count of 300 as 2C 01.
  std::vector<BYTE> record = {static_cast<BYTE>(tick),         static_cast<BYTE>(tick >> 8),
                              static_cast<BYTE>(tick >> 16),   static_cast<BYTE>(tick >> 24),
                              static_cast<BYTE>(bytes.size()), static_cast<BYTE>(bytes.size() >> 8)};
  record.insert(record.end(), bytes.begin(), bytes.end());
  return record;
}

TEST(QYJPlayer, RecordsByTickAndNeverPastTheBufferOrTheFile) {
  CTraceCapture trace;
  std::vector<BYTE> file = QYJRecord(10000, {'2', '=', 'A', 0x04});
  const auto big = QYJRecord(10100, std::vector<BYTE>(300, 0x55));
  const auto next = QYJRecord(10200, {0x80, 0x04});
  file.insert(file.end(), big.begin(), big.end());
  file.insert(file.end(), next.begin(), next.end());
  CQYJPlayer player(file);
  // Four guard bytes follow the 256 that the player is told of; they keep 0xAA unless it writes
  // too far.
  BYTE out[256 + 4];
  std::memset(out, 0xAA, sizeof out);
  EXPECT_EQ(player.NextRecord(0, out, 256), 4);
  EXPECT_EQ(out[0], '2');
  // Ticks 10000, 10100 and 10200 fall due at 0, 100 and 200, counted from the first record. The
  // dropped one at 100 is used up all the same, so the call at 200 reaches the last.
  EXPECT_EQ(player.NextRecord(99, out, 256), 0);
  // 300 bytes do not fit 256: skipped, nothing written past the buffer.
  EXPECT_EQ(player.NextRecord(100, out, 256), 0);
  EXPECT_TRUE(trace.Contains("CQYJPlayer: Output buffer too small"));
  for (int i = 256; i < 260; ++i) EXPECT_EQ(out[i], 0xAA);
  EXPECT_EQ(player.NextRecord(200, out, 256), 2);
  EXPECT_TRUE(player.IsAtEnd());

  // A record whose bytes reach past the end of the file (by up to its 6-byte header) ends it.
  for (size_t missing = 1; missing <= 6; ++missing) {
    std::vector<BYTE> cut = QYJRecord(0, {1, 2, 3, 4, 5, 6, 7, 8});
    // The record is 14 bytes long, 6 of header and 8 of data. Cutting 1 to 6 leaves 13 to 8, so
    // the header and its length stay readable and the check against the remaining bytes has to
    // catch it.
    cut.resize(cut.size() - missing);
    CQYJPlayer short_player(cut);
    EXPECT_EQ(short_player.NextRecord(1000, out, 256), 0) << missing;
    EXPECT_TRUE(short_player.IsAtEnd());
  }
}

// Recording by the serial GNSS handler, played back through a playback port into another.
class StreamRecordingTest : public StreamFilesTest {
 protected:
  // The hooks keep the positions pointer and this fixture's address, so the vector must outlive
  // the handler; the tests declare it before the handler.
  std::unique_ptr<CGPSSerialDeviceHandler> MakeHandler(std::unique_ptr<CGPSBytePort> port,
                                                       std::vector<CGPSPositionData>* positions) {
    SGPSSerialSettings settings;
    settings.m_strDataFolder = m_strData;
    SGPSSerialHooks hooks;
    hooks.position = [positions](const CGPSPositionData& p) { positions->push_back(p); };
    hooks.writeRecordingOn = [this](bool on) { m_written.push_back(on); };
    hooks.applicationEvent = [this](int event, unsigned) { m_events.push_back(event); };
    hooks.storageCardPresent = [this] { return m_bCard; };
    return std::make_unique<CGPSSerialDeviceHandler>(std::move(port), settings, hooks, false);
  }

  CTraceCapture m_trace;
  CDeviceHandlerTestBench m_bench;
  bool m_bCard = true;
  std::vector<bool> m_written;
  std::vector<int> m_events;
};

TEST_F(StreamRecordingTest, RecordedReportsPlayBackAsTheSamePositions) {
  std::vector<CGPSPositionData> live;
  // The port holds an empty player and delivers nothing, so the live positions come from
  // FeedForTesting alone.
  auto recorder = MakeHandler(std::make_unique<CGPSPlaybackPort>(CXJVQPlayer()), &live);
  EXPECT_EQ(m_written, std::vector<bool>{false});
  recorder->OnDeviceCommand(8, m_bench.m_clock.Now(), 5);
  EXPECT_TRUE(recorder->IsRecording());
  std::vector<BYTE> sent;
  const double eastings[] = {100.25, 101.5, 102.75};
  for (int i = 0; i < 3; ++i) {
    const auto frames = ReportFrames(200000 + 200 * i, eastings[i], static_cast<BYTE>(i));
    sent.insert(sent.end(), frames.begin(), frames.end());
    recorder->FeedForTesting(frames.data(), frames.size());
    recorder->ProcessReceivedData(m_bench.m_clock.Now());
  }
  // Other packets are not recorded.
  const auto ident = Frame(CDataCollectorPacket(CGPSSerialDeviceHandler::kIdentResponse, 0));
  // Fed while the recording still runs, so the later comparison of the file with the sent bytes
  // fails if this packet is written too.
  recorder->FeedForTesting(ident.data(), ident.size());
  recorder->ProcessReceivedData(m_bench.m_clock.Now());
  recorder->OnDeviceCommand(9, m_bench.m_clock.Now());
  EXPECT_FALSE(recorder->IsRecording());
  ASSERT_EQ(live.size(), 3u);

  std::vector<BYTE> file;
  ASSERT_TRUE(ReadWholeFile(GPSRecordFileName(m_strData, 5), &file));
  EXPECT_EQ(file, sent);
  EXPECT_EQ(NextRecordNumber(m_strData), 6);

  CXJVQPlayer player;
  ASSERT_TRUE(player.Load(GPSRecordFileName(m_strData, 5)));
  std::vector<CGPSPositionData> played;
  auto playback = MakeHandler(std::make_unique<CGPSPlaybackPort>(std::move(player)), &played);
  // The reports lie 200 ms apart. The steps add up to 0, 199, 200 and 400 ms after the port was
  // built, when one, one, two and three reports have fallen due. The port takes its start tick on
  // construction, so the clock must not move between there and the loop.
  const DWORD steps[] = {0, 199, 1, 200};
  const size_t expected[] = {1, 1, 2, 3};
  for (size_t i = 0; i < 4; ++i) {
    m_bench.m_clock.Advance(steps[i]);
    playback->PumpPort();
    playback->ProcessReceivedData(m_bench.m_clock.Now());
    EXPECT_EQ(played.size(), expected[i]) << i;
  }
  ASSERT_EQ(played.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(played[i].m_position.x, live[i].m_position.x);
    EXPECT_EQ(played[i].m_position.y, live[i].m_position.y);
    EXPECT_EQ(played[i].m_position.z, live[i].m_position.z);
  }
  // The file ended: it starts again a report period later.
  m_bench.m_clock.Advance(CGPSPlaybackPort::kRestartPauseMs - 1);
  playback->PumpPort();
  m_bench.m_clock.Advance(1);
  playback->PumpPort();
  playback->ProcessReceivedData(m_bench.m_clock.Now());
  ASSERT_EQ(played.size(), 4u);
  EXPECT_EQ(played[3].m_position.x, eastings[0]);
}

// At start-up, playback builds the receiver's handler on the latest recording of the folder, and
// its reports arrive as positions on the program tick; no recording, or one that cannot be read,
// builds none.
TEST_F(StreamRecordingTest, PlaybackStartUpFeedsTheLatestRecordingToTheHandler) {
  EXPECT_EQ(FindGPSPlaybackRecording(m_strData), "");
  std::vector<CGPSPositionData> played;
  std::mutex lock;
  SGPSSerialHooks hooks;
  hooks.position = [&](const CGPSPositionData& p) {
    std::lock_guard<std::mutex> guard(lock);
    played.push_back(p);
  };
  std::string recording;
  // The factory asks the callback for the path on each call, so changing the variable is enough to
  // try the next case: first an empty path, then a file that does not exist.
  const CSerialHandlerFactory factory = MakeGPSPlaybackHandlerFactory([&] { return recording; }, {}, hooks);
  EXPECT_TRUE(factory(25).empty());
  recording = "\\Data\\GPSRecord404.xjvq";
  EXPECT_TRUE(factory(25).empty());
  EXPECT_TRUE(m_trace.Contains("Failed to load GPS playback file: \\Data\\GPSRecord404.xjvq"));

  const auto older = ReportFrames(100000, 7.5);
  std::vector<BYTE> latest = ReportFrames(200000, 301.25, 1);
  const auto second = ReportFrames(200200, 302.5, 2);
  latest.insert(latest.end(), second.begin(), second.end());
  // Record 10 must win over record 2, and its easting of 301.25 against 7.5 shows which was
  // loaded. CANRecord011 has a higher number but is another kind, so it must not count.
  WriteHost("Data/GPSRecord002.xjvq", std::string(older.begin(), older.end()));
  WriteHost("Data/GPSRecord010.xjvq", std::string(latest.begin(), latest.end()));
  WriteHost("Data/CANRecord011.can", "x");
  recording = FindGPSPlaybackRecording(m_strData);
  EXPECT_EQ(recording, "\\Data\\GPSRecord010.xjvq");
  auto handlers = factory(25);
  ASSERT_EQ(handlers.size(), 1u);
  auto* handler = dynamic_cast<CGPSSerialDeviceHandler*>(handlers[0].get());
  ASSERT_NE(handler, nullptr);
  // Its receive thread reads the port; the reports fall due as the tick moves.
  const auto count = [&] {
    std::lock_guard<std::mutex> guard(lock);
    return played.size();
  };
  const auto drainUntil = [&](size_t n) {
    // Polls because the receive thread decides when the bytes arrive; a single call could come
    // before them.
    host::testing::Eventually([&] {
      handler->ProcessReceivedData(m_bench.m_clock.Now());
      return count() >= n;
    });
  };
  drainUntil(1);
  ASSERT_EQ(count(), 1u);
  EXPECT_EQ(played[0].m_position.x, 301.25);
  m_bench.m_clock.Advance(200);
  drainUntil(2);
  ASSERT_EQ(count(), 2u);
  EXPECT_EQ(played[1].m_position.x, 302.5);
}

TEST_F(StreamRecordingTest, RecordingThatCannotRunIsSwitchedOff) {
  struct Case {
    const char* name;
    bool card;
    unsigned number;
    const char* logged;
  };
  const Case cases[] = {
      {"no card", false, 1, "Couldn't open GPS record file because the storage card is not inserted"},
      {"number past 999", true, 1000, "GPS record number 1000 is out of range"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    m_bCard = c.card;
    std::vector<CGPSPositionData> positions;
    auto handler = MakeHandler(std::make_unique<CGPSPlaybackPort>(CXJVQPlayer()), &positions);
    // Drops the off write made when the handler was built, so that what follows comes from the
    // refused command.
    m_written.clear();
    m_events.clear();
    handler->OnDeviceCommand(8, m_bench.m_clock.Now(), c.number);
    EXPECT_FALSE(handler->IsRecording());
    EXPECT_EQ(m_written, std::vector<bool>{false});
    EXPECT_EQ(m_events, std::vector<int>{9});
    EXPECT_TRUE(m_trace.Contains(c.logged));
  }
  // The framework's notification 2 switches a running recording off.
  m_bCard = true;
  std::vector<CGPSPositionData> positions;
  auto handler = MakeHandler(std::make_unique<CGPSPlaybackPort>(CXJVQPlayer()), &positions);
  handler->OnDeviceCommand(8, m_bench.m_clock.Now(), 3);
  ASSERT_TRUE(handler->IsRecording());
  m_written.clear();
  handler->OnFrameworkNotification(2);
  EXPECT_FALSE(handler->IsRecording());
  EXPECT_EQ(m_written, std::vector<bool>{false});
}

// Demonstration end to end: a GNSS recording played back through the serial handler drives the
// machine's real position calculator, which takes the serial receiver in the CAN receivers' role;
// when the reports stop, the positions go absent instead of staying on the last one.
TEST_F(StreamFilesTest, PlayedBackRecordingDrivesTheMachinePositionCalculator) {
  testing_can::CJ1939DeviceHandlerTestBench can;
  CDrivenTickClock& clock = can.m_handlers.m_clock;
  CMachineTestRegistry registry(23);
  registry.SetByte(ESection::eMachineApplication, regid::MachineApplication::MastSensorType, 1);
  // A 3D system guided by a 3D method: positioning records start the calculator's cycles.
  CRegisteredVerticalGuidanceFakes guidance;
  guidance.Machine().m_b3DSystem = true;
  WriteMeasuredDozerBlade();
  // A dozer on two antennas: each report moves the master 1.25 m east; the attitude record puts
  // the second antenna 1.5 m from it.
  std::string file;
  // Eastings run 500, 501.25 and 502.5 at 300000, 300200 and 300400 ms, so one report falls due
  // per 200 ms step of the clock.
  for (int i = 0; i < 3; ++i) {
    xjvq_testing::ReportBuilder report;
    const uint32_t time = 300000 + 200 * i;
    report.PositionTime(time).Zone(500 + 1.25 * i, 2000, 50).Velocity().Attitude(time);
    for (const auto& page : report.Pages(static_cast<BYTE>(i))) {
      const auto frame = Frame(page);
      file.append(frame.begin(), frame.end());
    }
  }
  WriteHost("Data/GPSRecord003.xjvq", file);
  CXJVQPlayer player;
  ASSERT_TRUE(player.Load(FindGPSPlaybackRecording(m_strData)));

  CDeviceHandlerList list;
  std::vector<CGPSPositionData> antennas;
  SGPSSerialHooks hooks;
  hooks.position = [&antennas](const CGPSPositionData& p) { antennas.push_back(p); };
  auto* handler = AppendHandler(
      list, std::make_unique<CGPSSerialDeviceHandler>(std::make_unique<CGPSPlaybackPort>(std::move(player)),
                                                      SGPSSerialSettings{}, hooks, false));
  // The bench owns the control box, so the shared pointer gets a deleter that does nothing; the
  // default one would delete an object that is part of the bench.
  std::shared_ptr<CJ1939_ControlBoxHandlerStack> stack(&can.m_controlBox, [](CJ1939_ControlBoxHandlerStack*) {});
  CPublishedMessages<CMachinePosition> positions;
  std::unique_ptr<CMachinePositionCalculator> calculator = CreateMachinePositionCalculator(23, nullptr, list, stack);
  ASSERT_NE(calculator, nullptr);
  EXPECT_TRUE(registry.Log().Contains("Machine positions from the serial GNSS receiver GPSSerialRx"));
  // No CAN receiver beside it.
  EXPECT_EQ(FindSerialPositionSource(list, CSerialPositionSource::EKind::eGNSSReceiver), handler);
  for (const auto& h : list) EXPECT_EQ(h->GetName().find("GNSS"), std::string::npos) << h->GetName();

  std::vector<std::shared_ptr<const CMachinePosition>> valid;
  for (int i = 0; i < 3; ++i) {
    ASSERT_GT(handler->PumpPort(), 0u) << i;
    handler->ProcessReceivedData(clock.Now());
    for (const auto& p : positions.All())
      if (p->m_nValid == 1 && (valid.empty() || valid.back() != p)) valid.push_back(p);
    clock.Advance(200);
  }
  // Positions of good quality (a played-back receiver needs no identification), both antennas.
  ASSERT_EQ(antennas.size(), 6u);
  EXPECT_EQ(antennas[0].GetStatus(), eSensorDataValid);
  EXPECT_GT(antennas[0].m_nQuality, 0);
  ASSERT_GE(valid.size(), 2u);
  const CMachinePosition& first = *valid.front();
  const CMachinePosition& last = *valid.back();
  // The 3 m blade hangs below the recorded antennas and moved with them.
  const C3DCoord blade = last.RightPosition - last.LeftPosition;
  EXPECT_NEAR(std::sqrt(blade.x * blade.x + blade.y * blade.y + blade.z * blade.z), 3.0, 1e-6);
  EXPECT_LT(last.LeftPosition.z, 50.0);
  // Both blade ends must move by the same amount as the antennas: two valid positions one report
  // apart give 1.25 m in x. The second coordinate is 2000 in each report, so y stays.
  for (const C3DCoord& move : {last.LeftPosition - first.LeftPosition, last.RightPosition - first.RightPosition}) {
    EXPECT_NEAR(move.x, 1.25 * static_cast<double>(valid.size() - 1), 1e-6);
    EXPECT_NEAR(move.y, 0, 1e-6);
  }

  // Silence: after 1000 ms without a report both antennas go absent, and no valid position follows.
  const size_t before = positions.Count();
  // With the 200 ms of the last round this makes 1300 ms since the third report. The port is not
  // pumped here: after its pause it would play the file from the start and end the silence.
  clock.Advance(1100);
  handler->CheckConnection(clock.Now());
  ASSERT_EQ(antennas.size(), 8u);
  EXPECT_EQ(antennas[6].m_position.x, kNoValue);
  EXPECT_EQ(antennas[7].GetComponentId(), 2);
  const auto after = positions.All();
  for (size_t i = before; i < after.size(); ++i) EXPECT_NE(after[i]->m_nValid, 1);
}

}  // namespace
}  // namespace extras
