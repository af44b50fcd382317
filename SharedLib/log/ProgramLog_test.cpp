#include "SharedLib/log/ProgramLog.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <csignal>
#include <filesystem>

#include "SharedLib/bus/MessageBus.h"
#include "SharedLib/log/ProgramLogFiles.h"
#include "SharedLib/platform/Process.h"
#include "SharedLib/platform/UIThreadInterface.h"
#include "SharedLib/testing/TestModule.h"
#include "SharedLib/threads/ModuleLists.h"
#include "SharedLib/trace/Trace.h"
#include "host/comm/SerialPort.h"
#include "host/file/testing/TempRoot.h"
#include "host/kernel/HostLog.h"
#include "host/kernel/Process.h"

namespace {

// The unit's serial number as the log names files with it: the computer name, or NoSerial.
std::string Serial() { return GetControlBoxSerial().m_strSerial; }

TraceCategory* TestTrace() {
  static TraceCategory* category = RegisterTraceCategory("LogTest", 0);
  return category;
}

size_t CountOf(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
  return count;
}

// Sends a settings message and waits until the writer has applied it.
void ApplySettings(CProgramLogSettingsMessage* settings) {
  CTestEvent done;
  settings->m_hCompletionEvent = done.m_handle;
  (new CMessage<CProgramLogSettingsMessage>(settings))->Publish();
  ASSERT_TRUE(done.Wait());
}

class ProgramLogTest : public host::testing::CTempRootTest {
 protected:
  void SetUp() override {
    CTempRootTest::SetUp();
    MakeFolder("Logs");
  }
  void TearDown() override {
    StopProgramLog();
    CTempRootTest::TearDown();
  }

  // Names in the log folder, sorted byte-wise (exact case).
  std::vector<std::string> Files() const {
    std::vector<std::string> names;
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(Host("Logs"), ignored))
      names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  // Names made of the text, 14 digits and ".txt".
  std::vector<std::string> StampedLogs(const std::string& start) const {
    std::vector<std::string> found;
    for (const std::string& name : Files()) {
      if (name.size() != start.size() + 18 || name.compare(0, start.size(), start) != 0) continue;
      if (name.compare(start.size() + 14, 4, ".txt") != 0) continue;
      bool digits = true;
      for (size_t i = start.size(); i < start.size() + 14; ++i)
        digits = digits && std::isdigit(static_cast<unsigned char>(name[i]));
      if (digits) found.push_back(name);
    }
    return found;
  }
  std::vector<std::string> FilesStartingWith(const std::string& start) const {
    std::vector<std::string> found;
    for (const std::string& name : Files())
      if (name.compare(0, start.size(), start) == 0) found.push_back(name);
    return found;
  }
  std::string Log(const std::string& name) const { return ReadHost("Logs/" + name); }

  static void Trace(LONG level, const char* text) { WriteCategoryTrace(TestTrace(), level, "%s", text); }
};

const std::string kHeader = std::string(80, '*') + "\r\n";

TEST_F(ProgramLogTest, ARunCreatesTheLogWithItsHeaderAndTheNextRunContinuesIt) {
  ASSERT_TRUE(StartProgramLog("\\Logs"));
  Trace(eTraceInfo, "first run");
  host::Log(host::ELogLevel::Warning, "a host line");
  StopProgramLog();

  const auto logs = StampedLogs((std::string("LOG_") + Serial() + "_"));
  ASSERT_EQ(logs.size(), 1u);
  EXPECT_EQ(Files().size(), 1u);
  const std::string first = Log(logs[0]);
  EXPECT_EQ(first.rfind(kHeader, 0), 0u) << first;
  EXPECT_NE(first.find("- <HAL> ***** Program started"), std::string::npos);
  EXPECT_NE(first.find("- <LogTest> first run\r\n"), std::string::npos);
  EXPECT_NE(first.find("WARNING - <Host> a host line\r\n"), std::string::npos);

  ASSERT_TRUE(StartProgramLog("\\Logs"));
  Trace(eTraceError, "second run");
  StopProgramLog();
  EXPECT_EQ(Files(), logs);
  const std::string both = Log(logs[0]);
  EXPECT_EQ(both.rfind(first, 0), 0u);
  EXPECT_EQ(CountOf(both, kHeader), 2u);
  EXPECT_NE(both.find("ERROR - <LogTest> second run\r\n", first.size()), std::string::npos);
  EXPECT_EQ(GetPendingDroppableLogLines(), 0);
}

TEST_F(ProgramLogTest, OnlyTheFileBeingWrittenHasItsPrefixInCapitals) {
  WriteHost((std::string("Logs/Log_") + Serial() + "_20200101000000.txt"), "newest\r\n");
  WriteHost((std::string("Logs/LOG_") + Serial() + "_20100101000000.txt"), "older\r\n");
  WriteHost("Logs/LOG_5678JX_20190101000000.txt", "other unit\r\n");
  ASSERT_TRUE(StartProgramLog("\\Logs"));
  Trace(eTraceInfo, "continued");
  StopProgramLog();
  EXPECT_EQ(Files(), (std::vector<std::string>{(std::string("LOG_") + Serial() + "_20200101000000.txt"), "Log_5678JX_20190101000000.txt",
                                               (std::string("Log_") + Serial() + "_20100101000000.txt")}));
  const std::string text = Log((std::string("LOG_") + Serial() + "_20200101000000.txt"));
  EXPECT_EQ(text.rfind("newest\r\n" + kHeader, 0), 0u) << text;
  EXPECT_NE(text.find("continued"), std::string::npos);
  EXPECT_EQ(Log((std::string("Log_") + Serial() + "_20100101000000.txt")), "older\r\n");
}

TEST_F(ProgramLogTest, AFileOverTheSizeLimitRollsToOldAndTheNextStartsWithHeaderAndNote) {
  WriteHost((std::string("Logs/Log_") + Serial() + "_20000101000000.old"), "earlier archive");
  WriteHost("Logs/Log_5678JX_20000101000000.old", "another unit's archive");
  WriteHost((std::string("Logs/LOG_") + Serial() + "_20200101000000.txt"), std::string(100, 'x'));
  ASSERT_TRUE(StartProgramLog("\\Logs"));
  auto* exactly = new CProgramLogSettingsMessage;
  exactly->m_lSizeLimit = 100 + static_cast<LONG>(kHeader.size()) + 1000;  // not above: stays
  ApplySettings(exactly);
  Trace(eTraceInfo, "still the first file");
  auto* limit = new CProgramLogSettingsMessage;
  limit->m_lSizeLimit = 150;
  ApplySettings(limit);
  Trace(eTraceInfo, "in the new file");
  StopProgramLog();

  EXPECT_FALSE(Exists((std::string("Logs/Log_") + Serial() + "_20000101000000.old")));
  EXPECT_TRUE(Exists("Logs/Log_5678JX_20000101000000.old"));
  const std::string archive = Log((std::string("LOG_") + Serial() + "_20200101000000.old"));
  EXPECT_EQ(archive.rfind(std::string(100, 'x') + kHeader, 0), 0u);
  EXPECT_NE(archive.find("still the first file"), std::string::npos);
  const auto logs = StampedLogs((std::string("LOG_") + Serial() + "_"));
  ASSERT_EQ(logs.size(), 1u);
  const std::string fresh = Log(logs[0]);
  const std::string note =
      "File size limit (150) reached, renamed \"\\Logs\\LOG_" + Serial() + "_20200101000000.txt\" to "
      "\"\\Logs\\LOG_" + Serial() + "_20200101000000.old\"\r\n";
  EXPECT_EQ(fresh.rfind(kHeader + note, 0), 0u) << fresh;
  EXPECT_NE(fresh.find("in the new file"), std::string::npos);
  EXPECT_EQ(fresh.find("still the first file"), std::string::npos);
}

TEST_F(ProgramLogTest, AFloodDropsOnlyInfoAndWarningLinesAndReportsTheCount) {
  // Without a serial number the writer holds everything queued: a backlog that does not drain.
  ASSERT_TRUE(StartProgramLogWriter(new CProgramLogWriter("\\Logs", "Log", "")));
  for (int i = 0; i < 1000; ++i) {
    Trace(i % 2 ? eTraceInfo : eTraceWarning, "flood");
    if (i % 200 == 0) Trace(eTraceError, "kept");
    if (i % 250 == 0) Trace(eTraceDebug, "kept");
  }
  EXPECT_EQ(GetPendingDroppableLogLines(), 200);
  const LONG dropped = GetDroppedLogLines();
  EXPECT_GE(dropped, 800);
  auto* serial = new CProgramLogSettingsMessage;
  serial->m_strSerialNumber = "5234SM";
  ApplySettings(serial);
  StopProgramLog();

  const auto logs = StampedLogs("LOG_5234SM_");
  ASSERT_EQ(logs.size(), 1u);
  const std::string text = Log(logs[0]);
  EXPECT_EQ(CountOf(text, "ERROR - <LogTest> kept"), 5u);
  EXPECT_EQ(CountOf(text, "D <LogTest> kept"), 4u);
  EXPECT_LE(CountOf(text, "<LogTest> flood"), 200u);
  EXPECT_EQ(CountOf(text, "<LogTest> flood") + static_cast<size_t>(dropped), 1000u);
  EXPECT_EQ(CountOf(text, "WARNING - <HAL> " + std::to_string(dropped) + " messages were not logged\r\n"), 1u);
  EXPECT_EQ(GetPendingDroppableLogLines(), 0);
  EXPECT_EQ(GetDroppedLogLines(), 0);
}

TEST_F(ProgramLogTest, LinesWaitForAMissingCardAndAreWrittenOnceItIsBack) {
  ASSERT_TRUE(StartProgramLogWriter(new CProgramLogWriter("\\Card\\Logs", "Log", "5234SM")));
  Trace(eTraceError, "while the card is out");
  // The writer's tries at the missing card show nowhere: a moment of real time for it to fail
  // at least once, which is what the line must survive.
  Sleep(100);
  MakeFolder("Card/Logs");
  Trace(eTraceError, "card back");
  ASSERT_TRUE(Eventually([&] {
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(Host("Card/Logs"), ignored))
      if (ReadHost("Card/Logs/" + entry.path().filename().string()).find("card back") != std::string::npos) return true;
    return false;
  }));
  StopProgramLog();
  std::string text;
  for (const auto& entry : std::filesystem::directory_iterator(Host("Card/Logs")))
    text += ReadHost("Card/Logs/" + entry.path().filename().string());
  const size_t out = text.find("while the card is out");
  EXPECT_NE(out, std::string::npos);
  EXPECT_LT(out, text.find("card back"));
}

TEST_F(ProgramLogTest, AFailedWriteOrAFlushWithoutTheCardKeepsTheLines) {
  // The writer's thread is never started, so the lines stay queued for the flushes below.
  auto* writer = new CProgramLogWriter("\\Card", "Log", "5234SM");
  Trace(eTraceInfo, "line one");
  Trace(eTraceInfo, "line two");
  EXPECT_FALSE(writer->FlushQueuedLogEntries());  // no card
  EXPECT_EQ(writer->GetQueueLength(), 2u);

  // A full disk: the write fails, the line is held, the next stays queued. The process's file
  // size limit stands in for the disk (writes past it fail with EFBIG).
  MakeFolder("Card");
  rlimit saved;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  signal(SIGXFSZ, SIG_IGN);
  rlimit full = saved;
  full.rlim_cur = 10;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &full), 0);
  const bool flushedOnFullDisk = writer->FlushQueuedLogEntries();
  setrlimit(RLIMIT_FSIZE, &saved);
  EXPECT_FALSE(flushedOnFullDisk);
  EXPECT_EQ(writer->GetHeldLineCount(), 1u);
  EXPECT_EQ(writer->GetQueueLength(), 1u);
  EXPECT_EQ(GetPendingDroppableLogLines(), 2);

  EXPECT_TRUE(writer->FlushQueuedLogEntries());
  EXPECT_EQ(writer->GetHeldLineCount(), 0u);
  std::string text;
  for (const auto& entry : std::filesystem::directory_iterator(Host("Card")))
    text += ReadHost("Card/" + entry.path().filename().string());
  EXPECT_EQ(text.find("- <LogTest> line one"), 19u) << "no fragment of the failed write is left: " << text;
  EXPECT_EQ(CountOf(text, "line one"), 1u);
  EXPECT_LT(text.find("line one"), text.find("line two"));
  delete writer;
  EXPECT_EQ(GetPendingDroppableLogLines(), 0);
}

TEST_F(ProgramLogTest, ASerialNumberChangeMovesTheLogToTheNewName) {
  ASSERT_TRUE(StartProgramLogWriter(new CProgramLogWriter("\\Logs", "Log", "1111AA")));
  Trace(eTraceInfo, "before");
  auto* serial = new CProgramLogSettingsMessage;
  serial->m_strSerialNumber = "2222BB";
  ApplySettings(serial);
  Trace(eTraceInfo, "after");
  StopProgramLog();
  EXPECT_TRUE(FilesStartingWith("LOG_1111AA_").empty());
  const auto logs = StampedLogs("LOG_2222BB_");
  ASSERT_EQ(logs.size(), 1u);
  const std::string text = Log(logs[0]);
  EXPECT_LT(text.find("before"), text.find("after"));
}

// The next run starts under the unit's serial number again and is renamed to the machine's: it
// continues the one file of the first run, and no file of its own is left beside it.
TEST_F(ProgramLogTest, ASecondRunRenamedToTheSameSerialContinuesTheOneFile) {
  for (const std::string run : {"first run", "second run"}) {
    ASSERT_TRUE(StartProgramLogWriter(new CProgramLogWriter("\\Logs", "Log", "1111AA")));
    Trace(eTraceInfo, (run + " before").c_str());
    auto* serial = new CProgramLogSettingsMessage;
    serial->m_strSerialNumber = "2222BB";
    ApplySettings(serial);
    Trace(eTraceInfo, (run + " after").c_str());
    StopProgramLog();
  }
  EXPECT_TRUE(FilesStartingWith("LOG_1111AA_").empty());
  EXPECT_TRUE(FilesStartingWith("Log_1111AA_").empty()) << "the second run's file is left beside the log";
  const auto logs = StampedLogs("LOG_2222BB_");
  ASSERT_EQ(logs.size(), 1u);
  const std::string text = Log(logs[0]);
  EXPECT_EQ(CountOf(text, "first run before"), 1u);
  EXPECT_LT(text.find("first run after"), text.find("second run before"));
  EXPECT_LT(text.find("second run before"), text.find("second run after"));
}

TEST_F(ProgramLogTest, LinesReachTheSerialOutputAtOnceAndAPortThatWillNotOpenIsLogged) {
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  host::SetSerialPortDevice(57, ptsname(master));
  host::SetSerialPortDevice(58, Host("no-such-device"));
  ASSERT_TRUE(StartProgramLogWriter(new CProgramLogWriter("\\Logs", "Log", "5234SM")));
  auto* port = new CProgramLogSettingsMessage;
  port->m_lSerialOutputPort = 57;
  port->m_bChangeSerialOutput = true;
  ApplySettings(port);
  Trace(eTraceError, "to the port");
  std::string received;
  EXPECT_TRUE(Eventually([&] {
    pollfd ready{master, POLLIN, 0};
    char buffer[256];
    if (poll(&ready, 1, 10) > 0) {
      const ssize_t n = read(master, buffer, sizeof buffer);
      if (n > 0) received.append(buffer, static_cast<size_t>(n));
    }
    return received.find("ERROR - <LogTest> to the port") != std::string::npos;
  }));
  auto* missing = new CProgramLogSettingsMessage;
  missing->m_lSerialOutputPort = 58;
  missing->m_bChangeSerialOutput = true;
  ApplySettings(missing);
  StopProgramLog();
  host::SetSerialPortDevice(57, "");
  host::SetSerialPortDevice(58, "");
  close(master);
  const auto logs = StampedLogs("LOG_5234SM_");
  ASSERT_EQ(logs.size(), 1u);
  EXPECT_NE(Log(logs[0]).find("ERROR - <HAL> Failed to open serial output on COM58:\r\n"), std::string::npos);
}

// A writer whose thread ends before it reports ready.
class CWriterWithoutThread : public CProgramLogWriter {
 public:
  CWriterWithoutThread() : CProgramLogWriter("\\Logs", "Log", "5234SM") {}
  void OnThreadStart() override { ExitThread(1); }
};

TEST_F(ProgramLogTest, StartingDoesNotWaitForeverForAWriterThreadThatNeverBecameReady) {
  const TraceSink before = GetTraceSink();
  EXPECT_FALSE(StartProgramLogWriter(new CWriterWithoutThread));
  EXPECT_EQ(GetProgramLogWriter(), nullptr);
  EXPECT_EQ(GetTraceSink(), before);
}

class CFakeUIThread : public CShutdownManagerUIThread {
 public:
  DWORD GetUIThreadId() const override { return 0x7FFFFFF0; }
  void RequestSuspend() override { m_suspended.Set(); }
  HANDLE GetSuspendedEvent() const override { return m_suspended.m_handle; }
  void FinalFastExitStep() override { m_bFinalStep = true; }
  CTestEvent m_suspended;
  bool m_bFinalStep = false;
};

struct CRecordedExit {
  std::string m_strProgram;
  std::string m_strCommandLine;
  int m_iLaunches = 0;
  int m_iExitCode = -1;
};

TEST_F(ProgramLogTest, TheFastExitSuspendsTheModulesWritesTheLogAndRestartsWithNoSplashOnce) {
  CModuleLists lists;
  auto module = std::make_shared<CTestModule>(lists.GetStartEvent(), "Worker");
  ASSERT_TRUE(lists.AddModule(module, CModuleLists::kNormalModules));
  lists.StartAllThreads();
  ASSERT_TRUE(StartProgramLog("\\Logs"));
  CFakeUIThread ui;
  RegisterUIThreadInterface(&ui);

  CRecordedExit recorded;
  const FastExitActions actions{
      [](const std::string& program, const std::string& commandLine, void* context) -> BOOL {
        auto* record = static_cast<CRecordedExit*>(context);
        record->m_strProgram = program;
        record->m_strCommandLine = commandLine;
        ++record->m_iLaunches;
        return TRUE;
      },
      [](UINT code, void* context) { static_cast<CRecordedExit*>(context)->m_iExitCode = static_cast<int>(code); },
      &recorded};
  RunFastSystemShutdown(true, actions);
  CThreadedModule::UnlockModuleSet();
  RegisterUIThreadInterface(nullptr);

  EXPECT_TRUE(IsSignalled(module->GetFinishedEvent()));
  EXPECT_TRUE(ui.m_bFinalStep);
  EXPECT_EQ(recorded.m_iExitCode, 0);
  EXPECT_EQ(recorded.m_iLaunches, 1);
  EXPECT_EQ(recorded.m_strCommandLine, std::string(GetCommandLine()) + " /nosplash");
  EXPECT_FALSE(recorded.m_strProgram.empty());

  const auto logs = StampedLogs((std::string("LOG_") + Serial() + "_"));
  ASSERT_EQ(logs.size(), 1u);
  EXPECT_NE(Log(logs[0]).find("- <HAL> ***** Program fast-exited ("), std::string::npos);

  StopProgramLog();
  lists.DeleteModules(CModuleLists::kNormalModules);
}

TEST_F(ProgramLogTest, AModuleThatDoesNotStopInTimeIsSuspendedAndNamedInTheLog) {
  CModuleLists lists;
  std::atomic<bool> release{false};
  auto stubborn = std::make_shared<CTestModule>(lists.GetStartEvent(), "Stubborn", [&release](CTestModule&) {
    while (!release.load()) Sleep(5);  // ignores its stop request, busy as a hung module is
  });
  ASSERT_TRUE(lists.AddModule(stubborn, CModuleLists::kNormalModules));
  lists.StartAllThreads();
  ASSERT_TRUE(stubborn->m_bodyStarted.Wait());
  ASSERT_TRUE(StartProgramLog("\\Logs"));

  int exits = 0;
  RunFastSystemShutdown(false,
                        FastExitActions{[](const std::string&, const std::string&, void*) -> BOOL { return FALSE; },
                                        [](UINT, void* context) { ++*static_cast<int*>(context); }, &exits});
  CThreadedModule::UnlockModuleSet();
  EXPECT_EQ(exits, 1);
  const auto logs = StampedLogs((std::string("LOG_") + Serial() + "_"));
  ASSERT_EQ(logs.size(), 1u);
  const std::string text = Log(logs[0]);
  EXPECT_NE(text.find("ERROR - <HAL> Stubborn failed to suspend in time. Suspending anyway.\r\n"), std::string::npos)
      << text;
  EXPECT_NE(text.find("***** Program fast-exited"), std::string::npos);

  StopProgramLog();
  release.store(true);
  lists.DeleteModules(CModuleLists::kNormalModules);
}

TEST(ProgramLogNames, RestartCommandLineGetsNoSplashOnce) {
  EXPECT_EQ(BuildRestartCommandLine("kelvor.exe"), "kelvor.exe /nosplash");
  EXPECT_EQ(BuildRestartCommandLine("kelvor.exe /nosplash"), "kelvor.exe /nosplash");
  EXPECT_EQ(BuildRestartCommandLine(BuildRestartCommandLine("k /data x")), "k /data x /nosplash");
}

TEST(ProgramLogNames, SerialNumbersDecode) {
  const struct {
    const char* serial;
    DWORD number;
  } cases[] = {
      {"5234SM", 14523},  // the SM series below 6 counts ten more
      {"5236SM", 6523},  {"5239JX", 9523}, {"5238JX", 18523}, {"5238SW", 18523}, {"1234", 4123},
      {"123", 0},        {"NoSerial", 0},  {"0010JX", 10001},  // leading zeros: the first three give 1, the fourth 0
                                                               // counts ten more
  };
  for (const auto& c : cases) EXPECT_EQ(DecodeSerialNumber(c.serial), c.number) << c.serial;
}

TEST(ProgramLogNames, FileNamesTakeThePrefixInCapitalsAndLoseForbiddenCharacters) {
  SYSTEMTIME utc{};
  utc.wYear = 2010;
  utc.wMonth = 3;
  utc.wDay = 15;
  utc.wHour = 8;
  utc.wMinute = 30;
  EXPECT_EQ(BuildLogFileName("Log", "5234SM", utc), "LOG_5234SM_20100315083000.txt");
  EXPECT_EQ(BuildLogFileName("Log", "a<b>:\"/\\|*?c", utc), "LOG_abc_20100315083000.txt");
}

}  // namespace

#include "SharedLib/numeric/LowPassFilter.h"
#include "SharedLib/tables/MappedIdTable.h"
#include "SharedLib/testing/TraceCapture.h"

namespace {

TEST(ProgramLogSources, TextAndNumberWarningsAreTraceLinesOfTheDefaultCategory) {
  CTraceCapture capture;
  CMappedIdTable table;
  EXPECT_EQ(ResolveMappedId(table, 7), 7u);
  LowPassFilter filter{};
  InitialiseLowPassFilter(&filter, 60.0, 100.0);
  const auto lines = capture.Lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(lines[0].find(" WARNING - Mapped id table without a default function asked for id 7\r\n"),
            std::string::npos)
      << lines[0];
  EXPECT_NE(lines[1].find(" WARNING - Low-pass filter cutoff 60 Hz is not below half the rate 100 Hz"),
            std::string::npos)
      << lines[1];
}

}  // namespace
