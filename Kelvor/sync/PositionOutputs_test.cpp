#include "Kelvor/sync/PositionOutputs.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <string>

#include "SharedLib/bus/Message.h"
#include "SharedLib/position/MachinePositionStatus.h"
#include "SharedLib/testing/PtyPair.h"
#include "SharedLib/testing/TraceCapture.h"
#include "SharedLib/time/DrivenTickClock.h"
#include "host/kernel/Event.h"

namespace {

using namespace positionoutput;

constexpr int64_t kNoon = 1798545600000;  // 2026-12-29 12:00:00 UTC

std::string Text(const std::vector<BYTE>& bytes) { return std::string(bytes.begin(), bytes.end()); }

// What gpsdecode makes of the bytes: its JSON reports and its debug lines ("bad checksum" for a
// sentence whose checksum is wrong, "<= GPS:" for each sentence it took).
std::string Gpsdecode(const std::string& bytes) {
  char input[] = "/tmp/nmea-output-XXXXXX";
  const int fd = mkstemp(input);
  if (fd < 0) return {};
  std::FILE* file = fdopen(fd, "w");
  std::fwrite(bytes.data(), 1, bytes.size(), file);
  std::fclose(file);
  std::string command = std::string("gpsdecode -j -D 5 < ") + input + " 2>&1";
  std::string output;
  if (std::FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[512];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
    pclose(pipe);
  }
  std::remove(input);
  return output;
}

bool HaveGpsdecode() { return std::system("command -v gpsdecode >/dev/null 2>&1") == 0; }

size_t Count(const std::string& text, const std::string& what) {
  size_t count = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
  return count;
}

std::shared_ptr<CMachinePosition> Excavator(C3DCoord bucket, C3DCoord pivot, int horizontal = 4) {
  auto position = std::make_shared<CExcavatorMachinePosition>(GetCurrentTickCount());
  position->CentrePosition = bucket;
  position->BoomPivotPosition = pivot;
  position->m_bGNSSDetailsPresent = 1;
  position->m_nLeftPositionType = 6;
  auto status = std::make_shared<CMachinePositionStatus>();
  status->SetAccuracy(horizontal, 5);
  position->SetStatus(status);
  return position;
}

TEST(PositionOutputTime, RoundedBeforeItIsSplit) {
  struct Case {
    int64_t ms;
    SUtcTime centis, seconds;
  } cases[] = {
      {kNoon + 7250, {2026, 12, 29, 12, 0, 7, 25}, {2026, 12, 29, 12, 0, 7, 0}},
      // 59.999 s is the next minute's 00.00, never "60.00"; whole seconds drop the fraction.
      {kNoon + 59999, {2026, 12, 29, 12, 1, 0, 0}, {2026, 12, 29, 12, 0, 59, 0}},
      // The last instant of the year rounds into the next one.
      {kNoon + (2 * 86400 + 12 * 3600) * 1000LL - 3, {2027, 1, 1, 0, 0, 0, 0}, {2026, 12, 31, 23, 59, 59, 0}},
      {951825600000, {2000, 2, 29, 12, 0, 0, 0}, {2000, 2, 29, 12, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    for (const auto& [got, want] :
         {std::pair{SplitToCentiseconds(c.ms), c.centis}, std::pair{SplitToSeconds(c.ms), c.seconds}}) {
      EXPECT_EQ(
          (std::vector<int>{got.year, got.month, got.day, got.hour, got.minute, got.second, got.centisecond}),
          (std::vector<int>{want.year, want.month, want.day, want.hour, want.minute, want.second, want.centisecond}))
          << c.ms;
    }
  }
}

TEST(NMEALines, FieldsHeadingsAndQuality) {
  const SUtcTime time = SplitToCentiseconds(kNoon + 7250);
  std::vector<std::string> lines = MakeNMEALines({100, 205, 28.5}, {100, 200, 30}, 3, SGNSSFigures{9, 12}, time);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].substr(0, lines[0].find('*')),
            "$PQZJ,QLG,120007.25,122926,+200.000,N,+100.000,E,3,09,1.2,+30.000,M");
  EXPECT_EQ(lines[1].substr(0, lines[1].find('*')), "$GPHDT,0.000,T");  // bucket due north
  EXPECT_EQ(lines[2], "+5.000, ,+1.500\r\n");                           // no checksum
  for (const std::string& line : lines) EXPECT_EQ(line.substr(line.size() - 2), "\r\n");

  // Due west; without GNSS figures the count and the dilution read 0.
  lines = MakeNMEALines({90, 200, 30}, {100, 200, 30}, 0, std::nullopt, time);
  EXPECT_NE(lines[0].find(",E,0,00,0.0,+30.000,M*"), std::string::npos) << lines[0];
  EXPECT_EQ(lines[1].substr(0, lines[1].find('*')), "$GPHDT,270.000,T");
  // A point without a value sends nothing at all.
  EXPECT_TRUE(MakeNMEALines({kNoValue, 200, 30}, {100, 200, 30}, 0, std::nullopt, time).empty());
  EXPECT_TRUE(MakeNMEALines({90, 200, 30}, {100, 200, kNoValue}, 0, std::nullopt, time).empty());

  const std::pair<int, int> qualities[] = {{0, 0}, {1, 0}, {2, 0}, {3, 1}, {4, 4}, {5, 2}, {6, 3}, {7, 1}, {12, 1}};
  for (const auto& [type, quality] : qualities) EXPECT_EQ(SolutionQuality(true, type), quality) << type;
  EXPECT_EQ(SolutionQuality(false, 6), 0);

  // Negative coordinates keep their sign; the whole line with its checksum.
  lines = MakeNMEALines({0, 0, 0}, {-2.25, -1.5, -0.001}, 0, std::nullopt, SUtcTime{2031, 12, 31, 23, 59, 59, 99});
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "$PQZJ,QLG,235959.99,123131,-1.500,N,-2.250,E,0,00,0.0,-0.001,M*3C\r\n");
}

TEST(NMEALines, AnIndependentDecoderTakesEveryChecksum) {
  if (!HaveGpsdecode()) GTEST_SKIP() << "gpsdecode (gpsd-clients) is not installed";
  std::string bytes;
  for (const auto& line :
       MakeNMEALines({90, 200, 30}, {100, 200, 30}, 4, SGNSSFigures{11, 9}, SplitToCentiseconds(kNoon + 59999)))
    bytes += line;
  const std::string decoded = Gpsdecode(bytes);
  EXPECT_EQ(Count(decoded, "bad checksum"), 0u) << decoded;
  EXPECT_EQ(Count(decoded, "<= GPS: $"), 2u) << decoded;
  EXPECT_NE(decoded.find("\"heading\":270.000"), std::string::npos) << decoded;
  // And a wrong checksum is noticed, so the decoder does check.
  std::string broken = bytes;
  broken[broken.find('*') + 1] ^= 1;
  EXPECT_EQ(Count(Gpsdecode(broken), "bad checksum"), 1u);
}

TEST(SnowGroomerRecord, OffsetFromTheFacetOrTheVerticalErrors) {
  const SGuidanceFacet level{{0, 0, 10}, {0, 0, 1}, 0.5, 0.7};
  EXPECT_NEAR(SnowGroomerVerticalOffset(level, {3, 4, 10.25}), -0.25, 1e-12);  // above the facet
  EXPECT_NEAR(SnowGroomerVerticalOffset(level, {3, 4, 9.75}), 0.25, 1e-12);    // below it
  const SGuidanceFacet downward{{0, 0, 10}, {0, 0, -1}, kNoValue, kNoValue};
  EXPECT_NEAR(SnowGroomerVerticalOffset(downward, {3, 4, 9.75}), 0.25, 1e-12);
  // A tilted facet: the normal turned downwards is (-0.6, 0, -0.8) whichever way it came.
  for (const C3DCoord& normal : {C3DCoord{0.6, 0, 0.8}, C3DCoord{-0.6, 0, -0.8}})
    EXPECT_NEAR(SnowGroomerVerticalOffset({{0, 0, 10}, normal, 0.5, 0.7}, {1, 2, 13}), -3.0, 1e-12);
  EXPECT_NEAR(SnowGroomerVerticalOffset({{0, 0, 10}, {kNoValue, kNoValue, kNoValue}, 0.5, 0.7}, {3, 4, 9}), 0.6, 1e-12);
  EXPECT_NEAR(SnowGroomerVerticalOffset({{kNoValue, 0, 10}, {0, 0, 1}, 0.5, 0.7}, {3, 4, 9}), 0.6, 1e-12);
  EXPECT_EQ(SnowGroomerVerticalOffset({{kNoValue, 0, 10}, {0, 0, 1}, 0.5, kNoValue}, {3, 4, 9}), kNoValue);

  EXPECT_EQ(MakeSnowGroomerRecord({100.5, 200.25, 30}, -0.25, SplitToSeconds(kNoon + 7999)),
            "12:00:07 200.250 100.500 30.000 -0.250");
}

// The modules on a pseudo-terminal standing for COM 7, their clock driven by the test.
class PositionOutputModules : public ::testing::Test {
 protected:
  PositionOutputModules() {
    m_sources.m_position = [this] { return m_position.load(); };
    m_sources.m_gnss = [] { return SGNSSFigures{10, 15}; };
    m_sources.m_guidance = [] { return SGuidanceFacet{{0, 0, 10}, {0, 0, 1}, 0, 0}; };
    m_sources.m_utcMilliseconds = [] { return kNoon; };
  }
  ~PositionOutputModules() override { CloseHandle(m_hStart); }

  // Lets the module run one round: it is waiting again afterwards.
  void Round(CThreadedModule& module, DWORD advance = 0) {
    if (advance) m_clock.Advance(advance);
    ASSERT_EQ(WaitForSingleObject(module.GetWaitingEvent(), 10000), WAIT_OBJECT_0);
  }

  CDrivenTickClock m_clock;
  CPtyPair m_pty{7};
  HANDLE m_hStart = CreateEvent(nullptr, TRUE, TRUE, nullptr);
  std::atomic<std::shared_ptr<const CMachinePosition>> m_position;
  SSources m_sources;
};

// The three lines at each baud rate; a new position ends the wait, a position older than two
// periods and a position of lower accuracy send nothing.
TEST_F(PositionOutputModules, NMEAOutputFollowsThePositionsAndStopsWhenTheyAge) {
  ASSERT_TRUE(m_pty.Ok());
  for (DWORD baud : {4800u, 9600u, 19200u}) {
    SCOPED_TRACE(baud);
    m_position = Excavator({100, 205, 28.5}, {100, 200, 30});
    CNMEAInterfaceThread module(m_hStart, m_sources, {7, baud, 0, 0}, 500);
    ASSERT_TRUE(module.Start());
    Round(module);
    const std::string sent = Text(m_pty.ReceiveAvailable());
    EXPECT_EQ(Count(sent, "\r\n"), 3u) << sent;
    EXPECT_EQ(sent.find("$PQZJ,QLG,120000.00,122926,+200.000,N,+100.000,E,3,10,1.5,+30.000,M*"), 0u) << sent;
    if (HaveGpsdecode()) {
      const std::string decoded = Gpsdecode(sent);
      EXPECT_EQ(Count(decoded, "bad checksum"), 0u) << decoded;
      EXPECT_NE(decoded.find("\"heading\":0.000"), std::string::npos) << decoded;
    }

    // A new position ends the wait at once, with the clock standing still.
    m_position = Excavator({90, 200, 30}, {100, 200, 30});
    (new CMessage<CMachinePosition>(std::make_shared<const CMachinePosition>(GetCurrentTickCount())))->Publish();
    Round(module);
    EXPECT_NE(Text(m_pty.ReceiveAvailable()).find("$PQZJ"), std::string::npos);

    // The period's output repeats the position while it is fresh, then stops.
    Round(module, 500);
    EXPECT_NE(Text(m_pty.ReceiveAvailable()).find("$GPHDT,270.000,T"), std::string::npos);
    Round(module, 600);  // 1100 ms old: more than two periods
    EXPECT_TRUE(m_pty.ReceiveAvailable().empty());
    m_position = Excavator({90, 200, 30}, {100, 200, 30}, 3);
    Round(module, 500);
    EXPECT_TRUE(m_pty.ReceiveAvailable().empty());
    module.Die(10000);
  }
}

// Interval 0 writes one record per new position however often the loop comes round; a port that
// another part of the program holds is not opened and says so.
TEST_F(PositionOutputModules, SnowGroomerRecordsOncePerPositionAndLeavesAHeldPortAlone) {
  ASSERT_TRUE(m_pty.Ok());
  m_position = Excavator({100, 200, 10.25}, {0, 0, 0});
  {
    CSnowMobileInterfaceThread module(m_hStart, m_sources, {7, 38400}, 0);
    ASSERT_TRUE(module.Start());
    Round(module);
    EXPECT_EQ(Text(m_pty.Receive(38)), "12:00:00 200.000 100.000 10.250 -0.250\r\n");
    for (int i = 0; i < 3; ++i) Round(module, CSnowMobileInterfaceThread::kNewPositionPollMs);
    EXPECT_TRUE(m_pty.ReceiveAvailable().empty());
    m_position = Excavator({100, 200, 9.75}, {0, 0, 0});
    Round(module, CSnowMobileInterfaceThread::kNewPositionPollMs);
    EXPECT_EQ(Text(m_pty.Receive(38)), "12:00:00 200.000 100.000 9.750 0.250\r\n");
    module.Die(10000);
  }

  CQM_CommPort holder;
  ASSERT_TRUE(holder.Open(7, 0));
  CTraceCapture trace;
  CSnowMobileInterfaceThread module(m_hStart, m_sources, {7, 38400}, 1000);
  ASSERT_TRUE(module.Start());
  ASSERT_EQ(WaitForSingleObject(module.GetFinishedEvent(), 10000), WAIT_OBJECT_0);
  EXPECT_TRUE(trace.Contains("SnowmobileInterfaceThread - COM7 is held by another part of the program"));
  EXPECT_TRUE(trace.Contains("SnowmobileInterfaceThread - failed to open comm port"));
  EXPECT_TRUE(m_pty.ReceiveAvailable().empty());

  // A machine without the port has no snow groomer equipment: said once in the run, not as an
  // error, however often the module is made again.
  trace.Clear();
  for (int made = 0; made < 2; ++made) {
    CSnowMobileInterfaceThread absent(m_hStart, m_sources, {43, 38400}, 1000);
    ASSERT_TRUE(absent.Start());
    ASSERT_EQ(WaitForSingleObject(absent.GetFinishedEvent(), 10000), WAIT_OBJECT_0);
  }
  EXPECT_EQ(trace.Count("SnowmobileInterfaceThread - COM43 is not on this machine - no output"), 1u);
  EXPECT_FALSE(trace.Contains("ERROR"));
}

}  // namespace
