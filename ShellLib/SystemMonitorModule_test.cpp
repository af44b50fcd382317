#include "ShellLib/SystemMonitorModule.h"

#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <set>

#include "SharedLib/bus/MessageBus.h"
#include "SharedLib/bus/PoolAllocator.h"
#include "SharedLib/bus/QueuedMessageHandler.h"
#include "SharedLib/testing/TraceCapture.h"
#include "SharedLib/threads/ModuleLists.h"
#include "SharedLib/time/DrivenTickClock.h"
#include "SharedLib/time/VirtualTick.h"
#include "ShellLib/CpuLoad.h"
#include "devices/can/DebugCANFrame.h"
#include "host/file/testing/TempRoot.h"
#include "host/kernel/Wait.h"
#include "settings/KeyID.h"
#include "settings/testing/SettingsTestSupport.h"

namespace {

using CUIEventMessage = CSimpleMessage<ESimpleUIEvent, unsigned int>;

// A module that is only listed: its thread never runs.
class CListedModule : public CThreadedModule {
 public:
  CListedModule(std::string name, DWORD number)
      : CThreadedModule(nullptr), m_strName(std::move(name)), m_dwNumber(number) {}
  ~CListedModule() override { EndThreadBeforeDestruction(); }
  std::string GetThreadName() const override { return m_strName; }
  DWORD GetThreadNumber() const override { return m_dwNumber; }
  void ThreadBody() override {}

 private:
  std::string m_strName;
  DWORD m_dwNumber;
};

class CCountingHours : public COperatingHoursCounterInterface {
 public:
  CCountingHours(std::vector<int>* modes, int* saves) : m_pModes(modes), m_pSaves(saves) {}
  void Update(int mode) override { m_pModes->push_back(mode); }
  void Save() override { ++*m_pSaves; }

 private:
  std::vector<int>* m_pModes;
  int* m_pSaves;
};

// A monitor whose thread times, UI times and free memory the test sets. Modules it has no times
// for count as unreadable (itself among them).
class CTestMonitor : public CSystemMonitorModule {
 public:
  explicit CTestMonitor(std::unique_ptr<COperatingHoursCounterInterface> hours = nullptr)
      : CSystemMonitorModule(nullptr, "\\root", std::move(hours)) {}
  ~CTestMonitor() override { EndThreadBeforeDestruction(); }

  bool GetUIThreadTimes(DWORD*, DWORD* kernelDelta, DWORD*, DWORD* userDelta) override {
    if (!m_bUIReadable) return false;
    const DWORD turns = TurnsSince(&m_dwLastUIRead);
    *kernelDelta = m_dwUIKernel * turns;
    *userDelta = m_dwUIUser * turns;
    return true;
  }

  // Kernel and user ms that a module uses in each 500 ms of the program tick.
  std::map<const CThreadedModule*, std::pair<DWORD, DWORD>> m_times;
  bool m_bUIReadable = true;
  DWORD m_dwUIKernel = 0;
  DWORD m_dwUIUser = 0;
  std::deque<ULONGLONG> m_memory;  // one reading per turn; plenty once empty
  // The whole process's ms in each 500 ms; 0: the process's times cannot be read.
  DWORD m_dwProcess = 0;

 protected:
  bool ReadModuleTimes(CThreadedModule& module, DWORD* kernelDelta, DWORD* userDelta) override {
    auto it = m_times.find(&module);
    if (it == m_times.end()) return false;
    auto last = m_lastRead.try_emplace(&module, GetCurrentTickCount()).first;
    const DWORD turns = TurnsSince(&last->second);
    *kernelDelta = it->second.first * turns;
    *userDelta = it->second.second * turns;
    return true;
  }
  bool ReadProcessTimes(DWORD* totalDelta) override {
    if (m_dwProcess == 0) return false;
    *totalDelta = m_dwProcess * TurnsSince(&m_dwLastProcessRead);
    return true;
  }
  bool GetAvailableVirtualMemory(ULONGLONG* bytes) override {
    *bytes = m_memory.empty() ? (1ULL << 40) : m_memory.front();
    if (!m_memory.empty()) m_memory.pop_front();
    return true;
  }

 private:
  // Whole turns since *last, which moves on to now: a thread's time since its previous reading.
  static DWORD TurnsSince(DWORD* last) {
    const DWORD now = GetCurrentTickCount();
    const DWORD turns = (now - *last) / CSystemMonitorModule::kTurnMs;
    *last = now;
    return turns;
  }

  std::map<const CThreadedModule*, DWORD> m_lastRead;
  DWORD m_dwLastProcessRead = GetCurrentTickCount();
  DWORD m_dwLastUIRead = GetCurrentTickCount();
};

// Collects what the monitor publishes.
class CListener : public CQueuedMessageHandler {
 public:
  CListener() {
    SubscribeToMessage<CCpuLoad>(this);
    SubscribeToMessage<CDebugCANFrame_Internal>(this);
    SubscribeToMessage<CUIEventMessage>(this);
  }
  ~CListener() override {
    UnsubscribeFromMessage<CUIEventMessage>(this);
    UnsubscribeFromMessage<CDebugCANFrame_Internal>(this);
    UnsubscribeFromMessage<CCpuLoad>(this);
  }
  using CQueuedMessageHandler::ProcessMessage;
  void ProcessMessage(std::shared_ptr<const CCpuLoad> payload) override { m_loads.push_back(payload->GetLoad()); }
  void ProcessMessage(std::shared_ptr<const CDebugCANFrame_Internal> payload) override {
    m_frames.push_back(payload->GetFrame());
  }
  void ProcessMessage(std::shared_ptr<const CUIEventMessage> payload) override {
    m_events.push_back({static_cast<int>(payload->GetEvent()), payload->GetParam()});
  }
  void Drain() {
    while (ProcessNextMessage()) {
    }
  }

  std::vector<double> m_loads;
  std::vector<CCANFrame> m_frames;
  std::vector<std::pair<int, unsigned>> m_events;
};

class SystemMonitor : public ::testing::Test {
 protected:
  // Runs turns first..last, 500 ms apart, as the thread does.
  void RunTurns(CSystemMonitorModule& monitor, DWORD first, DWORD last) {
    for (DWORD turn = first; turn <= last; ++turn) {
      if (turn > 0) m_clock.Advance(CSystemMonitorModule::kTurnMs);
      monitor.RunTurn(turn);
    }
    m_listener.Drain();
  }

  CDrivenTickClock m_clock;
  CTraceCapture m_trace;
  CListener m_listener;
};

TEST_F(SystemMonitor, DefaultsLogThreadUsageEveryFiveMinutesAndPublishNothing) {
  CTestMonitor monitor;
  CListedModule planView("PlanViewMap", 9);
  monitor.m_times[&planView] = {30, 20};  // 50 ms of each 500 ms turn: 10 %
  monitor.m_dwUIKernel = 15;
  monitor.m_dwUIUser = 10;    // 5 %
  monitor.m_dwProcess = 100;  // 20 %: 5 % in threads outside the measured set
  EXPECT_EQ(monitor.GetLogPeriod(), 600u);
  EXPECT_EQ(monitor.GetFramePeriod(), 0u);
  EXPECT_EQ(monitor.GetReportPeriod(), 0u);

  RunTurns(monitor, 0, 599);
  EXPECT_EQ(m_trace.Count("Thread (Kernel) usage"), 0u);
  RunTurns(monitor, 600, 1200);
  const std::vector<std::string> lines = m_trace.Lines();
  std::vector<std::string> usage;
  for (const std::string& line : lines)
    if (line.find("Thread (Kernel) usage") != std::string::npos) usage.push_back(line);
  ASSERT_EQ(usage.size(), 2u);
  EXPECT_NE(usage[0].find("- Thread (Kernel) usage at 300000 ms : PlanViewMap 10%, UI 5%, Other 5%, TOTAL 20%"),
            std::string::npos)
      << usage[0];
  EXPECT_NE(usage[1].find("usage at 600000 ms : PlanViewMap 10%, UI 5%, Other 5%, TOTAL 20%"), std::string::npos);
  EXPECT_TRUE(m_listener.m_loads.empty());
  EXPECT_TRUE(m_listener.m_frames.empty());
}

TEST_F(SystemMonitor, ReportingPublishesTheTotalLoadEveryTenTurns) {
  CTestMonitor monitor;
  CListedModule navigation("KelvorNavigationProcessor", 16);
  monitor.m_times[&navigation] = {100, 50};  // 30 %
  monitor.m_dwUIUser = 50;                   // 10 %
  monitor.SetPeriods(10, 0, 0);
  RunTurns(monitor, 0, 9);
  EXPECT_TRUE(m_listener.m_loads.empty());
  RunTurns(monitor, 10, 10);
  ASSERT_EQ(m_listener.m_loads.size(), 1u);
  EXPECT_DOUBLE_EQ(m_listener.m_loads[0], 40.0);
  EXPECT_TRUE(m_trace.Contains("- CPU load = 40%"));

  // A thread that cannot be read and a UI thread that cannot be read leave their share out.
  monitor.m_times.clear();
  monitor.m_bUIReadable = false;
  RunTurns(monitor, 11, 20);
  ASSERT_EQ(m_listener.m_loads.size(), 2u);
  EXPECT_DOUBLE_EQ(m_listener.m_loads[1], 0.0);
}

TEST_F(SystemMonitor, FrameSetAndLogLineCarryEveryThreadTheUIAndTheTotal) {
  CTestMonitor monitor;
  std::vector<std::unique_ptr<CListedModule>> modules;
  for (DWORD i = 0; i < 13; ++i) {
    modules.push_back(std::make_unique<CListedModule>("BackgroundAlignmentSearch" + std::to_string(i), 100 + i));
    monitor.m_times[modules.back().get()] = {5, 5};  // 10 ms a turn: 2 %
  }
  monitor.m_dwUIKernel = 20;  // 4 %
  // The process read below its threads (its reading is coarser): no share is left for others.
  monitor.m_dwProcess = 140;
  monitor.SetPeriods(0, 2, 2);
  RunTurns(monitor, 0, 2);

  // The log line has no length limit.
  ASSERT_EQ(m_trace.Count("Thread (Kernel) usage at 1000 ms : "), 1u);
  const std::string line = m_trace.Lines().back();
  EXPECT_GT(line.size(), 400u);
  EXPECT_NE(line.find("BackgroundAlignmentSearch12 2%, "), std::string::npos);
  EXPECT_NE(line.find("UI 4%, Other 0%, TOTAL 30%"), std::string::npos) << line;

  ASSERT_EQ(m_listener.m_frames.size(), 4u);
  const uint8_t lengths[] = {8, 8, 8, 6};
  std::multiset<uint8_t> ids;
  for (size_t f = 0; f < 4; ++f) {
    const CCANFrame& frame = m_listener.m_frames[f];
    EXPECT_EQ(frame.id, 0x18FFFF16u);
    EXPECT_EQ(frame.extended, 1);
    EXPECT_EQ(frame.channel, 0);
    EXPECT_EQ(frame.length, lengths[f]);
    for (int p = 0; p < frame.length / 2; ++p) ids.insert(frame.data[2 * p]);
  }
  for (DWORD i = 0; i < 13; ++i) EXPECT_EQ(ids.count(static_cast<uint8_t>(100 + i)), 1u);
  // The last frame ends with the UI thread (1) and the total (255): 13 x 2 % + 4 %.
  const CCANFrame& last = m_listener.m_frames[3];
  EXPECT_EQ(last.data[2], 1);
  EXPECT_EQ(last.data[3], 4);
  EXPECT_EQ(last.data[4], 255);
  EXPECT_EQ(last.data[5], 30);
}

TEST(CpuUsageFrames, PacksFourPairsAFrameModulo256) {
  const CpuUsagePairs pairs = {{2, 10}, {3, 300}, {258, 1}, {4, 0}, {255, 99}};
  const std::vector<CCANFrame> frames = BuildCpuUsageFrames(pairs);
  ASSERT_EQ(frames.size(), 2u);
  const uint8_t first[8] = {2, 10, 3, 44, 2, 1, 4, 0};
  EXPECT_EQ(std::vector<uint8_t>(frames[0].data, frames[0].data + 8), std::vector<uint8_t>(first, first + 8));
  EXPECT_EQ(frames[1].length, 2);
  EXPECT_EQ(frames[1].data[0], 255);
  EXPECT_EQ(frames[1].data[1], 99);
  EXPECT_TRUE(BuildCpuUsageFrames({}).empty());
}

TEST(CpuUsagePercent, RoundsHalfUpAndSurvivesNoElapsedTime) {
  EXPECT_EQ(CpuPercent(25, 1000), 3);  // 2.5 rounds up
  EXPECT_EQ(CpuPercent(24, 1000), 2);
  EXPECT_EQ(CpuPercent(1000, 1000), 100);
  EXPECT_EQ(CpuPercent(10, 0), 0);
}

TEST_F(SystemMonitor, LowMemoryEventIsRaisedOncePerShortage) {
  CTestMonitor monitor;
  monitor.m_memory = {400000, 307199, 100, 307199, 307200, 5000, 307200};
  std::vector<bool> flags;
  for (DWORD turn = 0; turn < 7; ++turn) {
    monitor.RunTurn(turn);
    flags.push_back(monitor.IsLowMemory());
  }
  m_listener.Drain();
  EXPECT_EQ(flags, (std::vector<bool>{false, true, true, true, false, true, false}));
  EXPECT_EQ(m_listener.m_events, (std::vector<std::pair<int, unsigned>>{{117, 0u}, {117, 0u}}));
}

TEST_F(SystemMonitor, OperatingHoursAreFedEveryTurnAndSavedAtTheEnd) {
  std::vector<int> modes;
  int saves = 0;
  {
    CTestMonitor monitor(std::make_unique<CCountingHours>(&modes, &saves));
    RunTurns(monitor, 0, 2);
    monitor.OnFastSystemShutdown(0);
    EXPECT_EQ(saves, 1);
  }
  EXPECT_EQ(modes, (std::vector<int>{2, 2, 2}));  // the shared monitor alone reports manual
  EXPECT_EQ(saves, 2);
}

TEST_F(SystemMonitor, ThreadTurnsEvery500msAndKeepsThePublishedLogLines) {
  CModuleLists lists;
  auto* monitor = new CTestMonitor();  // the lists own it
  monitor->SetPeriods(10, 0, 0);
  ASSERT_TRUE(lists.AddModule(monitor, CModuleLists::kNormalModules));
  lists.StartThreads();
  (new CMessage<CProgramLogEntry>(new CProgramLogEntry("published\r\n", true)))->Publish();

  // Half a second at a time until the thread has started its wait after turn 10. A step that
  // comes before the thread has read the tick for its wait is not counted by that wait, so the
  // clock moves on until the thread is seen waiting again.
  ASSERT_EQ(WaitForSingleObject(monitor->GetWaitingEvent(), 10000), WAIT_OBJECT_0);
  for (int waits = 0, steps = 0; waits < 11; ++steps) {
    ASSERT_LT(steps, 10000);
    m_clock.Advance(CSystemMonitorModule::kTurnMs);
    if (WaitForSingleObject(monitor->GetWaitingEvent(), 20) == WAIT_OBJECT_0) ++waits;
  }
  ASSERT_TRUE(monitor->Die(1000));
  m_listener.Drain();
  EXPECT_EQ(m_listener.m_loads.size(), 1u);
  ASSERT_EQ(monitor->GetProgramLogRing().GetCount(), 1u);
  EXPECT_EQ(monitor->GetProgramLogRing().At(0)->GetText(), "published\r\n");
}

class SystemMonitorLog : public host::testing::CTempRootTest {};

TEST_F(SystemMonitorLog, KeepsTheLast400LinesAndWritesThemOldestFirst) {
  CTestMonitor monitor;
  for (int i = 1; i <= 401; ++i)
    monitor.ProcessMessage(std::make_shared<const CProgramLogEntry>("line " + std::to_string(i) + "\r\n", true));
  ASSERT_EQ(monitor.GetProgramLogRing().GetCount(), 400u);
  EXPECT_EQ(monitor.GetProgramLogRing().At(0)->GetText(), "line 2\r\n");

  ASSERT_TRUE(monitor.WriteProgramLog("\\log.txt"));
  std::string expected;
  for (int i = 2; i <= 401; ++i) expected += "line " + std::to_string(i) + "\r\n";
  EXPECT_EQ(ReadHost("log.txt"), expected);
  EXPECT_FALSE(monitor.WriteProgramLog("\\missing\\log.txt"));
}

TEST(SystemMonitorPeriods, SecondsBecomeTurnsAndOversizedPeriodsAreClamped) {
  struct Case {
    DWORD seconds;
    DWORD turns;
  };
  const Case cases[] = {
      {0, 0},                      // off
      {1, 2},                      // every second turn
      {5, 10},                     // the reporting period
      {300, 600},                  // the default log period
      {0x7FFFFFFFu, 0xFFFFFFFEu},  // the largest that doubles exactly
      {0x80000000u, 0xFFFFFFFFu},  // would wrap to 0 (off): clamped
      {0xFFFFFFFFu, 0xFFFFFFFFu},
  };
  {
    CTestMonitor fresh;  // before the first call: no report, a log every 300 s, no frames
    EXPECT_EQ(fresh.GetReportPeriod(), 0u);
    EXPECT_EQ(fresh.GetLogPeriod(), 600u);
    EXPECT_EQ(fresh.GetFramePeriod(), 0u);
  }
  for (const Case& c : cases) {
    CTestMonitor monitor;
    monitor.SetCpuUsagePeriods(c.seconds, c.seconds, c.seconds);
    EXPECT_EQ(monitor.GetReportPeriod(), c.turns) << c.seconds;
    EXPECT_EQ(monitor.GetLogPeriod(), c.turns) << c.seconds;
    EXPECT_EQ(monitor.GetFramePeriod(), c.turns) << c.seconds;
  }
}

}  // namespace

namespace {

// A monitor over a store of its own.
class CStoreMonitor : public CTestMonitor {
 public:
  store::CAppSettings m_store;

 protected:
  store::CAppSettings& GetSettingsStore() override { return m_store; }
};

// Every 20 turns the values superseded before the revision noted 20 turns earlier are freed: a
// read as of an older revision then gives the value that applied at the noted one.
TEST_F(SystemMonitor, SupersededSettingsAreFreedTwentyTurnsAfterTheirRevisionWasNoted) {
  CStoreMonitor monitor;
  store::CKeyID<int> key;
  key.Initialise(monitor.m_store, "Machine.Reclaimed", store::MakeIntegerKeyAttributes(0, 0, 9));
  key.SetValue(1, nullptr);
  const LONG first = monitor.m_store.GetRevision();
  RunTurns(monitor, 0, 0);  // notes `first`
  key.SetValue(2, nullptr);
  key.SetValue(3, nullptr);
  RunTurns(monitor, 1, 20);  // frees what no read as of `first` needs: nothing; notes the newest
  EXPECT_EQ(key.GetValue(first), 1);
  RunTurns(monitor, 21, 39);
  EXPECT_EQ(key.GetValue(first), 1);
  RunTurns(monitor, 40, 40);
  EXPECT_EQ(key.GetValue(first), 3);
  EXPECT_EQ(key.GetValue(), 3);
}

}  // namespace
